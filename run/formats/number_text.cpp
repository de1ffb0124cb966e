// Number text: formatNumber without its leading blanks.
#include "run/formats/number_text.h"

namespace norvel {

namespace {

// Empty or all-blank text comes back empty, since npos makes the erase take the whole string.
std::string withoutLeadingBlanks(std::string text) {
    const auto first = text.find_first_not_of(' ');
    text.erase(0, first == std::string::npos ? text.size() : first);
    return text;
}

}  // namespace

std::string numberText(const Number& n) { return withoutLeadingBlanks(formatNumber(n)); }

std::string numberText(const Number& n, int width, int decimals) {
    return withoutLeadingBlanks(formatNumber(n, width, decimals));
}

// A lone "0" passes but "007" or "-" fails; with decimals 2, "12.50" passes while "12.5" and
// "12.500" fail on the count of fraction digits.
bool isOwnNumberText(std::string_view text, int decimals) {
    if (decimals < 0) return false;
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++at;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t wholeStart = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    const std::size_t wholeDigits = at - wholeStart;
    if (wholeDigits == 0 || (wholeDigits > 1 && text[wholeStart] == '0')) return false;
    bool allZero = wholeDigits == 1 && text[wholeStart] == '0';
    if (decimals > 0) {
        if (at >= text.size() || text[at] != '.') return false;
        const std::size_t fractionStart = ++at;
        while (at < text.size() && isDigit(text[at])) {
            if (text[at] != '0') allZero = false;
            ++at;
        }
        if (at - fractionStart != static_cast<std::size_t>(decimals)) return false;
    }
    // The sign is not counted, so "-123456789012.345" with decimals 3 has 15 digits and passes,
    // while "-0.00" fails as a negative zero; with decimals 0 any point makes the text fail here.
    return at == text.size() && wholeDigits + static_cast<std::size_t>(decimals) <= 15 &&
           !(negative && allZero);
}

namespace {

// The stored text without its blanks when it is the number text of its
// value; otherwise the value, read by `value()`, written anew.
template <typename Value>
void appendStored(std::string& out, std::string_view stored, const FieldRef& field, Value value) {
    // Blanks are trimmed from both ends; all-blank stored text becomes empty, which
    // isOwnNumberText rejects, so the value is then formatted anew.
    const std::size_t first = stored.find_first_not_of(' ');
    stored = first == std::string_view::npos
                 ? std::string_view{}
                 : stored.substr(first, stored.find_last_not_of(' ') - first + 1);
    if (isOwnNumberText(stored, field.decimals)) {
        out.append(stored);
        return;
    }
    // value() runs only on this path, so stored text already in its own form is never read as a
    // number.
    out.append(numberText(value()));
}

}  // namespace

void appendStoredNumberText(std::string& out, const WorkArea& area, const FieldRef& field) {
    // A field not marked numeric has no stored text to reuse and is always formatted from its read
    // value.
    if (!field.numeric) {
        out.append(numberText(area.number(field)));
        return;
    }
    appendStored(out, area.text(field), field, [&] { return area.number(field); });
}

void appendStoredNumberText(std::string& out, const Table& table, long record,
                            const FieldRef& field) {
    // No numeric check here: the cell's text goes straight to the stored-text test.
    appendStored(out, table.text(record, field), field,
                 [&] { return table.number(record, field); });
}

std::string storedNumberText(const WorkArea& area, const FieldRef& field) {
    std::string text;
    appendStoredNumberText(text, area, field);
    return text;
}

}  // namespace norvel
