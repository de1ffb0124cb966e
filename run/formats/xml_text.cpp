/*
 * Turns raw text bytes into text fit for XML: well-formed UTF-8 sequences are kept byte for byte,
 * any other byte is read as Windows-1252 and re-encoded as UTF-8, and code points XML forbids are
 * dropped. xmlElementText and xmlCdataText both start from that cleaned text, then escape it for
 * element content or split it around "]]>" for a CDATA section.
 */
#include "run/formats/xml_text.h"

#include <cstddef>

namespace norvel {

namespace {

// U+FFFD passes allowedInXml, so a byte the table marks undefined shows as the replacement
// character instead of vanishing.
constexpr char32_t kUndefined = 0xFFFD;  // the replacement character

// Windows-1252 bytes 0x80 to 0x9F. Every other byte is the code point of
// its value.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, kUndefined, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kUndefined, 0x017D, kUndefined,
    kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kUndefined, 0x017E, 0x0178,
};

char32_t windows1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kWindows1252High[byte - 0x80];
    return byte;
}

bool inRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence that starts the bytes (no
// overlong form, no surrogate, nothing above U+10FFFF), or 0 when there is
// none; its code point in `code`.
std::size_t utf8Sequence(std::string_view bytes, char32_t& code) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t length = 0;
    // The narrowed second-byte ranges reject overlong forms after E0 and F0, surrogates after ED
    // (ED A0 80 would be U+D800) and code points above U+10FFFF after F4; leads C0, C1 and F5 to
    // FF never start a sequence.
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the bytes counts as none, so its lead byte falls back to
    // Windows-1252.
    if (bytes.size() < length || !inRange(at(1), low, high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!inRange(at(i), 0x80, 0xBF)) return 0;
    }
    // The mask keeps the lead's payload bits (0x1F, 0x0F, 0x07 for lengths 2 to 4); C3 A9 gives
    // 0x03 << 6 | 0x29 = U+00E9.
    code = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (at(i) & 0x3F);
    return length;
}

bool allowedInXml(char32_t code) {
    if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
    return code != 0xFFFE && code != 0xFFFF;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string xmlCharacters(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t code = 0;
        std::size_t length = utf8Sequence(bytes, code);
        if (length == 0) {
            // A lone byte 0xE9 becomes U+00E9 and is written as C3 A9; a code XML forbids, such as
            // from a byte 0x01, is dropped.
            code = windows1252(static_cast<unsigned char>(bytes.front()));
            length = 1;
            if (allowedInXml(code)) appendUtf8(out, code);
        } else if (allowedInXml(code)) {
            out.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return out;
}

std::string xmlElementText(std::string_view bytes) {
    const std::string text = xmlCharacters(bytes);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>' && i >= 2 && text[i - 1] == ']' && text[i - 2] == ']') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string xmlCdataText(std::string_view bytes) {
    const std::string text = xmlCharacters(bytes);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t end = text.find("]]>"); end != std::string::npos;
         end = text.find("]]>", from)) {
        // Each "]]>" is cut after its "]]", closing the section and opening a new one before the
        // ">": "x]]>y" becomes "x]]]]><![CDATA[>y". The outer markers are not added here.
        out.append(text, from, end + 2 - from);
        out += "]]><![CDATA[";
        from = end + 2;
    }
    out.append(text, from);
    return out;
}

}  // namespace norvel
