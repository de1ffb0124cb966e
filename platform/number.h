// Numeric values as the run computes with them: a double that carries a
// width (or none) and a count of decimals, and the text forms of numbers.
#pragma once

#include <string>
#include <string_view>

namespace norvel {

// A number with the attributes that decide how it is written.
// width < 0 means "no width of its own" (a computed value).
struct Number {
    double value = 0.0;
    int width = -1;
    int decimals = 0;
};

inline constexpr int kNoWidth = -1;

// A whole-number constant, a count or a record number: 0 decimals, no width.
Number wholeNumber(double value);

// Sums and differences carry the larger decimals, products their sum;
// none of them keeps a width.
Number operator+(const Number& a, const Number& b);
Number operator-(const Number& a, const Number& b);
Number operator*(const Number& a, const Number& b);
// Negation and absolute value keep the operand's decimals.
Number operator-(const Number& a);
Number absolute(const Number& a);

// Quotients, powers, logarithms and roots carry the decimals setting in
// force when they are computed. Division by zero, the logarithm of zero or
// less and the root of a negative number give 0 without a message.
Number divide(const Number& a, const Number& b, int decimalsSetting);
Number power(const Number& base, const Number& exponent, int decimalsSetting);
Number naturalLog(const Number& a, int decimalsSetting);
Number squareRoot(const Number& a, int decimalsSetting);

// Rounds half away from zero to `decimals` digits, working on the value's
// shortest decimal text so that 1.005 becomes 1.01 and 52.370225 becomes
// 52.37023 at 5 decimals.
double roundHalfAway(double value, int decimals);

// The number's text, right-aligned: width is the value's own, or 10 when it
// has none; decimals its own. Never cut.
std::string formatNumber(const Number& n);
// With a given width (capped at 500) and decimals: right-aligned, and
// replaced by `width` asterisks when the text does not fit.
std::string formatNumber(const Number& n, int width, int decimals);

// What the number at the start of a text may look like.
enum class NumberForm {
    // Leading blanks and tabs skipped, then sign, digits, point, digits and
    // an optional exponent ("e" or "E", sign, at least one digit).
    Scientific,
    // Leading blanks (not tabs) skipped, then sign, digits, point and
    // digits: an "e" ends the number.
    Decimal,
};

// The number a text begins with, in the given form; the rest is ignored. A
// text without digits gives 0, as does a number too large or too small for
// a double. Decimals: the digits after the point.
Number parseNumber(std::string_view text, NumberForm form = NumberForm::Scientific);

}  // namespace norvel
