// Names of any bytes as XML text: valid UTF-8 kept, other bytes read as
// Windows-1252, forbidden characters dropped, "<", "&" and "]]>" made safe.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "run/formats/xml_text.h"

namespace norvel {
namespace {

// Each row pairs input bytes with the exact bytes the conversion should return. `what` is streamed
// after the comparison, so a failing row names itself.
struct Case {
    const char* what;
    std::string bytes;
    std::string expected;
};

// Printable form of bytes for failure messages.
std::string shown(const std::string& bytes) {
    // Each byte outside the kept range is printed as "\x" plus two digits: the high nibble (c >>
    // 4) and the low nibble (c & 0xF). For example, 0xC3 prints as "\xc3".
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // Printable ASCII is copied as it is, except the backslash. Escaping the backslash means a
        // literal "\x" in the input can never look like an escaped byte in the message.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

// Built as named sequences so the expected outputs below read as concatenations. kReplacement is
// also expected input that must survive unchanged.
const std::string kEuro = "\xe2\x82\xac";                // U+20AC
const std::string kReplacement = "\xef\xbf\xbd";         // U+FFFD
const std::string kUUmlaut = "\xc3\xbc";                 // U+00FC

// The rows on broken UTF-8 expect the same treatment in each case: the lead byte of a bad sequence
// is converted on its own as a single byte, and scanning resumes at the byte after it. This covers
// a cut-short sequence, an overlong form, a surrogate and a value above U+10FFFF.
TEST(XmlText, CharactersKeepUtf8AndReadOtherBytesAsWindows1252) {
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII with markup characters", "A <b> & \"c\" 'd' ]]>", "A <b> & \"c\" 'd' ]]>"},
        {"two-byte UTF-8", "M" + kUUmlaut + "nchen", "M" + kUUmlaut + "nchen"},
        {"three- and four-byte UTF-8", kEuro + "\xf0\x9f\x98\x80", kEuro + "\xf0\x9f\x98\x80"},
        {"largest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"replacement character kept", kReplacement, kReplacement},
        {"C1 control in UTF-8 kept", "\xc2\x85", "\xc2\x85"},
        {"DEL kept", "a\x7f" "b", "a\x7f" "b"},
        {"Windows-1252 letter", "M\xfcnchen", "M" + kUUmlaut + "nchen"},
        {"Windows-1252 0xA0 and 0xFF", "\xa0\xff", "\xc2\xa0\xc3\xbf"},
        {"Windows-1252 0x80 is the euro sign", "\x80", kEuro},
        {"Windows-1252 0x8A, 0x92, 0x9F", "\x8a\x92\x9f", "\xc5\xa0\xe2\x80\x99\xc5\xb8"},
        {"every byte from 0x80 to 0x9F",
         "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f"
         "\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f",
         "\xe2\x82\xac\xef\xbf\xbd\xe2\x80\x9a\xc6\x92\xe2\x80\x9e\xe2\x80\xa6\xe2\x80\xa0"
         "\xe2\x80\xa1\xcb\x86\xe2\x80\xb0\xc5\xa0\xe2\x80\xb9\xc5\x92\xef\xbf\xbd\xc5\xbd"
         "\xef\xbf\xbd\xef\xbf\xbd\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d\xe2\x80\xa2"
         "\xe2\x80\x93\xe2\x80\x94\xcb\x9c\xe2\x84\xa2\xc5\xa1\xe2\x80\xba\xc5\x93\xef\xbf\xbd"
         "\xc5\xbe\xc5\xb8"},
        {"the five undefined bytes", "\x81\x8d\x8f\x90\x9d",
         kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
        {"UTF-8 and Windows-1252 in one text", "Z" + kUUmlaut + "rich M\xfcnchen",
         "Z" + kUUmlaut + "rich M" + kUUmlaut + "nchen"},
        {"lead byte at the end", "ab\xc3", "ab\xc3\x83"},
        {"sequence cut short", "\xe2\x82" "x", "\xc3\xa2\xe2\x80\x9ax"},
        {"overlong form", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"encoded surrogate", "\xed\xa0\x80", "\xc3\xad\xc2\xa0" + kEuro},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\xc3\xb4" + kReplacement + kEuro + kEuro},
        {"lone continuation byte", "a\xbf", "a\xc2\xbf"},
        {"forbidden control bytes dropped",
         std::string("a\x00" "b\x01\x08\x0b\x0c\x0e\x1a\x1f" "c", 11), "abc"},
        {"tab, line feed and carriage return kept", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"U+FFFE and U+FFFF dropped", "a\xef\xbf\xbe" "b\xef\xbf\xbf" "c", "abc"},
    };
    // EXPECT rather than ASSERT, so every failing row is reported in one run and not only the
    // first.
    for (const Case& c : cases) {
        EXPECT_EQ(shown(xmlCharacters(c.bytes)), shown(c.expected)) << c.what;
    }
}

// Checked here on its own terms: UTF-8 in its shortest form, without
// surrogates or anything above U+10FFFF, of characters that XML 1.0 allows.
bool isXmlUtf8(const std::string& text) {
    // `i` moves by the length of each decoded sequence. It must land exactly on the end of the
    // text for the text to pass.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::uint32_t code = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            code = lead, length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1Fu, length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0Fu, length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07u, length = 4;
        } else {
            return false;
        }
        // A sequence that the end of the text cuts off fails here, before any continuation byte is
        // read past the end.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Every continuation byte must have the form 10xxxxxx. A new lead byte or an ASCII
            // byte in that position fails.
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation adds six bits. For kEuro: the lead 0xE2 gives 0x2, then 0x82 gives
            // 0x82, then 0xAC gives 0x82 << 6 | 0x2C = 0x20AC.
            code = code << 6 | (next & 0x3Fu);
        }
        // Rejects three- and four-byte forms that a shorter form could hold, plus values above
        // U+10FFFF. Surrogates pass this check and are rejected by `allowed` instead.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))) {
            return false;
        }
        // `code >= 0x10000` needs no upper bound, because values above 0x10FFFF were already
        // rejected. The ranges leave out controls other than tab, LF and CR, the surrogates D800
        // to DFFF, and FFFE and FFFF.
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
        if (!allowed) return false;
        i += length;
    }
    return true;
}

// Whatever the bytes, the result is text that the conversion keeps as it
// is: well-formed UTF-8 of characters that XML allows.
TEST(XmlText, EveryOneAndTwoByteTextGivesTextThatStaysAsItIs) {
    // `second == -1` stands for the one-byte text, so 256 × 257 inputs are checked in all.
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            std::string bytes(1, static_cast<char>(first));
            if (second >= 0) bytes += static_cast<char>(second);
            const std::string text = xmlCharacters(bytes);
            // ASSERT stops at the first failing input, so one fault does not flood the output with
            // thousands of lines.
            ASSERT_TRUE(isXmlUtf8(text)) << shown(bytes) << " gives " << shown(text);
            // A second pass must change nothing. Its input is valid UTF-8 with no characters left
            // to drop, so every byte should be kept.
            ASSERT_EQ(xmlCharacters(text), text) << shown(bytes);
        }
    }
}

// Only "<" and "&" are always escaped. ">" is escaped only where it closes "]]>", and quotes are
// left as they are. The control-byte row shows that the "]]>" check runs on the text after
// forbidden bytes are dropped.
TEST(XmlText, ElementTextEscapesWhatMarkupWouldRead) {
    const Case cases[] = {
        {"plain name unchanged", "New York", "New York"},
        {"quotes and a lone greater-than unchanged", "a > \"b\" 'c'", "a > \"b\" 'c'"},
        {"less-than", "A<B", "A&lt;B"},
        {"ampersand", "A&B", "A&amp;B"},
        {"the > of ]]>", "x]]>y", "x]]&gt;y"},
        {"three brackets", "]]]>", "]]]&gt;"},
        {"brackets apart", "] ]> ]>", "] ]> ]>"},
        {"]]> formed by dropping a control byte", "]]\x01>", "]]&gt;"},
        {"Windows-1252 and markup", "M\xfc<", "M" + kUUmlaut + "&lt;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(xmlElementText(c.bytes)), shown(c.expected)) << c.what;
    }
}

TEST(XmlText, CdataTextSplitsEveryEndMarker) {
    // Ends the section after "]]" and opens a new one before ">", so no section ever contains the
    // end marker.
    const std::string split = "]]]]><![CDATA[>";
    const Case cases[] = {
        {"markup characters unchanged", "<a> & b", "<a> & b"},
        {"brackets without >", "a]]", "a]]"},
        {"one end marker", "a]]>b", "a" + split + "b"},
        {"two end markers in a row", "]]>]]>", split + split},
        {"three brackets", "]]]>", "]" + split},
        {"end marker formed by dropping a control byte", std::string("]]\x00>", 4), split},
        {"Windows-1252 and an end marker", "M\xfc]]>", "M" + kUUmlaut + split},
    };
    // In the three-bracket row, only the last two brackets belong to the marker, so the first one
    // stays outside the split.
    for (const Case& c : cases) {
        EXPECT_EQ(shown(xmlCdataText(c.bytes)), shown(c.expected)) << c.what;
    }
}

}  // namespace
}  // namespace norvel
