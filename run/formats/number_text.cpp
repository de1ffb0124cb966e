// Number text: formatNumber without its leading blanks.
#include "run/formats/number_text.h"

namespace norvel {

namespace {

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

}  // namespace norvel
