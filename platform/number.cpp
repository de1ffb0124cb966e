// Number arithmetic with the decimals each result carries, rounding half
// away from zero on the decimal text of a value, and the text forms.
#include "platform/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace norvel {

namespace {

constexpr int kMaxWidth = 500;
// More decimals than a double can hold digits for add only zeros; the cap
// keeps a number text bounded whatever decimals a value was given.
constexpr int kMaxDecimals = 500;

int clampDecimals(int decimals) { return std::clamp(decimals, 0, kMaxDecimals); }

// A computed result that is not a finite number is given as 0, the same
// answer as for a division by zero, so that no infinity or NaN reaches a
// table or a text.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

Number computed(double value, int decimals) {
    return Number{finiteOrZero(value), kNoWidth, decimals};
}

// A finite value as exact decimal text split at the point, rounded half away
// from zero to `decimals` digits after it. The digits are those of the
// shortest text that reads back as the same double.
struct DecimalText {
    bool negative = false;
    std::string whole;     // at least one digit, no leading zeros but one "0"
    std::string fraction;  // exactly `decimals` digits

    bool isZero() const {
        auto zero = [](char c) { return c == '0'; };
        return std::all_of(whole.begin(), whole.end(), zero) &&
               std::all_of(fraction.begin(), fraction.end(), zero);
    }
};

// Adds one unit in the last place of the digits whole+fraction.
void incrementLastDigit(DecimalText& text) {
    std::string digits = text.whole + text.fraction;
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
        ++digits[i];
    } else {
        digits.insert(digits.begin(), '1');
    }
    const std::size_t wholeLength = digits.size() - text.fraction.size();
    text.whole = digits.substr(0, wholeLength);
    text.fraction = digits.substr(wholeLength);
}

DecimalText decimalText(double value, int decimals) {
    // Scientific form: [-]d[.ddd]e[+-]xx, the shortest digits of the value.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));

    DecimalText out;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        out.negative = true;
        ++pos;
    }
    const std::size_t e = text.find('e');
    std::string digits;
    for (std::size_t i = pos; i < e; ++i) {
        if (text[i] != '.') digits += text[i];
    }
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);

    // pointAt: how many of the digits stand before the decimal point.
    const int pointAt = exponent + 1;
    std::string fraction;
    if (pointAt <= 0) {
        out.whole = "0";
        fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (pointAt >= static_cast<int>(digits.size())) {
        out.whole = digits + std::string(pointAt - digits.size(), '0');
    } else {
        out.whole = digits.substr(0, static_cast<std::size_t>(pointAt));
        fraction = digits.substr(static_cast<std::size_t>(pointAt));
    }

    const auto kept = static_cast<std::size_t>(decimals);
    if (fraction.size() <= kept) {
        out.fraction = fraction + std::string(kept - fraction.size(), '0');
        return out;
    }
    const bool roundUp = fraction[kept] >= '5';
    out.fraction = fraction.substr(0, kept);
    if (roundUp) incrementLastDigit(out);
    return out;
}

std::string fixedText(const DecimalText& text) {
    std::string out;
    if (text.negative && !text.isZero()) out += '-';
    out += text.whole;
    if (!text.fraction.empty()) {
        out += '.';
        out += text.fraction;
    }
    return out;
}

// The fixed-point text of a finite value rounded to `decimals` digits.
// Whole numbers, by far the most common values in tables, need no rounding
// and take a short way.
std::string roundedText(double value, int decimals) {
    constexpr double kExactWhole = 9007199254740992.0;  // 2^53
    if (std::fabs(value) < kExactWhole && value == std::trunc(value)) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits,
                                       static_cast<long long>(value)).ptr;
        std::string out(digits, end);
        if (decimals > 0) {
            out += '.';
            out.append(static_cast<std::size_t>(decimals), '0');
        }
        return out;
    }
    return fixedText(decimalText(value, decimals));
}

std::string rightAligned(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

// The text of a value that is not a finite number: it fits no width.
std::string notANumberText(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

int ownWidth(const Number& n) { return n.width < 0 ? 10 : std::min(n.width, kMaxWidth); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a text of sign, at most 15 digits and a point: the digits
// as a whole number are exact in a double, and so is every power of ten up
// to 10^22, so one division gives the correctly rounded value, the same as
// a full decimal conversion, at a fraction of its cost.
double exactlyRead(std::string_view number, int decimals) {
    constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double whole = 0;
    for (char c : number) {
        if (isDigit(c)) whole = whole * 10 + (c - '0');
    }
    const double value = whole / kPowersOfTen[decimals];
    return number.starts_with('-') ? -value : value;
}

// Counts the digits at pos and moves past them.
std::size_t takeDigits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    return pos - start;
}

}  // namespace

Number wholeNumber(double value) { return computed(value, 0); }

Number operator+(const Number& a, const Number& b) {
    return computed(a.value + b.value, std::max(a.decimals, b.decimals));
}

Number operator-(const Number& a, const Number& b) {
    return computed(a.value - b.value, std::max(a.decimals, b.decimals));
}

Number operator*(const Number& a, const Number& b) {
    return computed(a.value * b.value, a.decimals + b.decimals);
}

Number operator-(const Number& a) { return computed(-a.value, a.decimals); }

Number absolute(const Number& a) { return computed(std::fabs(a.value), a.decimals); }

Number divide(const Number& a, const Number& b, int decimalsSetting) {
    if (b.value == 0.0) return computed(0.0, decimalsSetting);
    return computed(a.value / b.value, decimalsSetting);
}

Number power(const Number& base, const Number& exponent, int decimalsSetting) {
    return computed(std::pow(base.value, exponent.value), decimalsSetting);
}

Number naturalLog(const Number& a, int decimalsSetting) {
    if (!(a.value > 0.0)) return computed(0.0, decimalsSetting);
    return computed(std::log(a.value), decimalsSetting);
}

Number squareRoot(const Number& a, int decimalsSetting) {
    if (!(a.value >= 0.0)) return computed(0.0, decimalsSetting);
    return computed(std::sqrt(a.value), decimalsSetting);
}

double roundHalfAway(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const std::string text = roundedText(value, clampDecimals(decimals));
    double rounded = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return rounded;
}

std::string formatNumber(const Number& n) {
    const int width = ownWidth(n);
    if (!std::isfinite(n.value)) return notANumberText(width);
    return rightAligned(roundedText(n.value, clampDecimals(n.decimals)), width);
}

std::string formatNumber(const Number& n, int width, int decimals) {
    if (width < 0) return formatNumber(Number{n.value, n.width, decimals});
    width = std::min(width, kMaxWidth);
    if (!std::isfinite(n.value)) return notANumberText(width);
    std::string text = roundedText(n.value, clampDecimals(decimals));
    if (static_cast<int>(text.size()) > width) return notANumberText(width);
    return rightAligned(std::move(text), width);
}

Number parseNumber(std::string_view text, NumberForm form) {
    const bool scientific = form == NumberForm::Scientific;
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (scientific && text[pos] == '\t'))) ++pos;

    std::string number;  // the accepted text, in the form from_chars reads
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        if (text[pos] == '-') number += '-';
        ++pos;
    }
    std::size_t start = pos;
    std::size_t digits = takeDigits(text, pos);
    number.append(text.substr(start, pos - start));
    int decimals = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        start = pos;
        const std::size_t after = takeDigits(text, pos);
        number += '.';
        number.append(text.substr(start, after));
        digits += after;
        decimals = static_cast<int>(std::min<std::size_t>(after, kMaxDecimals));
    }
    if (digits == 0) return Number{0.0, kNoWidth, 0};
    const bool hasExponent =
        scientific && pos < text.size() && (text[pos] == 'e' || text[pos] == 'E');
    if (!hasExponent && digits <= 15) return Number{exactlyRead(number, decimals), kNoWidth, decimals};

    // An exponent counts only with at least one digit: "1e" and "1e+" read 1.
    std::size_t exponentPos = pos;
    if (hasExponent) {
        ++exponentPos;
        std::string sign;
        if (exponentPos < text.size() && (text[exponentPos] == '+' || text[exponentPos] == '-')) {
            if (text[exponentPos] == '-') sign = "-";
            ++exponentPos;
        }
        start = exponentPos;
        if (takeDigits(text, exponentPos) > 0) {
            // Leading zeros dropped and the length bounded: any exponent of
            // more than six digits is out of range either way.
            std::string_view exponent = text.substr(start, exponentPos - start);
            exponent.remove_prefix(std::min(exponent.find_first_not_of('0'), exponent.size()));
            if (exponent.size() > 6) exponent = "999999";
            number += 'e' + sign + (exponent.empty() ? std::string("0") : std::string(exponent));
        }
    }

    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // Out of range, too large or too small for a double: read as 0.
    if (result.ec != std::errc() || !std::isfinite(value)) value = 0.0;
    return Number{value, kNoWidth, decimals};
}

}  // namespace norvel
