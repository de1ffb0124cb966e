// Numbers: the decimals each result carries, rounding, number text and
// reading numbers from text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/number.h"
#include "run/formats/number_text.h"

namespace norvel {
namespace {

// Builds a number that carries its own decimals but no width, as a computed result does; with no
// width of its own, formatNumber pads it to ten characters, as the cases below show.
Number withDecimals(double value, int decimals) { return Number{value, kNoWidth, decimals}; }

TEST(FormatNumber, OwnWidthAndDecimals) {
    struct Case {
        Number value;
        std::string expected;
    };
    const Case cases[] = {
        {withDecimals(2.5, 0), "         3"},
        {withDecimals(-2.5, 0), "        -3"},
        {withDecimals(-0.004, 2), "      0.00"},  // rounds to zero: no sign
        {withDecimals(-0.0, 0), "         0"},
        {withDecimals(3.150, 1), "       3.2"},
        {withDecimals(1.005, 2), "      1.01"},
        {withDecimals(52.370225, 5), "  52.37023"},
        {withDecimals(0.000123, 3), "     0.000"},
        {withDecimals(0.0005, 3), "     0.001"},
        {withDecimals(9.995, 2), "     10.00"},
        {withDecimals(-99.5, 0), "      -100"},
        {withDecimals(7, 3), "     7.000"},
        {Number{12.5, 6, 1}, "  12.5"},                    // a field's own width
        {withDecimals(123456789.125, 2), "123456789.13"},  // 12 characters, never cut
        {Number{123456.5, 4, 1}, "123456.5"},              // own width too small: whole
        {withDecimals(1e20, 0), "100000000000000000000"},
        {withDecimals(2.5e-7, 7), " 0.0000003"},
    };
    // The message names the value and its decimals, so a failing case can be found among the
    // others.
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(c.value), c.expected) << c.value.value << " at " << c.value.decimals;
    }
}

TEST(FormatNumber, GivenWidthAndDecimals) {
    struct Case {
        double value;
        int width;
        int decimals;
        std::string expected;
    };
    const Case cases[] = {
        {999.95, 5, 1, "*****"},  // rounds to 1000.0: six characters
        {999.94, 5, 1, "999.9"},
        {1, 6, 2, "  1.00"},
        {-1.5, 2, 0, "-2"},
        {-1.5, 1, 0, "*"},
        {0, 1, 0, "0"},
        {5, 600, 0, std::string(499, ' ') + "5"},  // width capped at 500
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatNumber(Number{c.value, 9, 4}, c.width, c.decimals), c.expected)
            << c.value << " in " << c.width << "," << c.decimals;
    }
}

// Infinity and NaN have no digits, so they fill the width with asterisks: ten for a number with no
// width, four when width 4 is given.
TEST(FormatNumber, NonFiniteValuesFitNoWidth) {
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatNumber(withDecimals(infinity, 2)), "**********");
    EXPECT_EQ(formatNumber(withDecimals(std::nan(""), 0), 4, 0), "****");
}

// roundHalfAway rounds the shortest decimal text of the double, not its exact binary value:
// 52.370225 is taken as written, so its sixth decimal 5 carries to 52.37023. A value of sixteen
// digits such as 1.23456789e15 at three decimals comes back unchanged.
TEST(RoundHalfAway, RoundsTheShortestDecimalText) {
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    const Case cases[] = {
        {52.370225, 5, 52.37023}, {1.005, 2, 1.01},   {3.150, 1, 3.2},   {-1.005, 2, -1.01},
        {2.5, 0, 3},              {-2.5, 0, -3},      {0.4999, 0, 0},    {1234.5678, 2, 1234.57},
        {0.125, 2, 0.13},         {99.999, 2, 100.0}, {1e-9, 5, 0},      {7, 2, 7},
        {1.23456789e15, 3, 1.23456789e15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roundHalfAway(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
    }
}

// Sum and difference carry the larger decimals of the two (2 and 1 give 2), a product their sum (2
// + 1 = 3), and negation and absolute keep the operand's. The others take the decimals passed to
// them. No result keeps a width. A case with no real result gives 0 at the requested decimals: a
// zero divisor, a logarithm of zero or a negative, a negative root, an overflowing power, or zero
// to a negative power.
TEST(NumberArithmetic, DecimalsThatResultsCarry) {
    const Number a{1.25, 8, 2};  // as read from a field of width 8
    const Number b{3.5, 5, 1};
    struct Case {
        const char* what;
        Number result;
        double value;
        int decimals;
    };
    const Case cases[] = {
        {"sum", a + b, 4.75, 2},
        {"difference", b - a, 2.25, 2},
        {"product", a * b, 4.375, 3},
        {"negation", -b, -3.5, 1},
        {"absolute", absolute(-a), 1.25, 2},
        {"quotient", divide(a, b, 5), 1.25 / 3.5, 5},
        {"power", power(b, wholeNumber(2), 2), 12.25, 2},
        {"logarithm", naturalLog(b, 2), std::log(3.5), 2},
        {"root", squareRoot(wholeNumber(16), 5), 4, 5},
        {"whole number", wholeNumber(7), 7, 0},
        {"division by zero", divide(a, wholeNumber(0), 2), 0, 2},
        {"logarithm of zero", naturalLog(wholeNumber(0), 5), 0, 5},
        {"logarithm of a negative", naturalLog(-b, 2), 0, 2},
        {"root of a negative", squareRoot(-b, 2), 0, 2},
        {"overflowing power", power(wholeNumber(10), wholeNumber(400), 2), 0, 2},
        {"zero to a negative power", power(wholeNumber(0), wholeNumber(-1), 2), 0, 2},
    };
    // EXPECT_DOUBLE_EQ allows the last-bit error of the quotient and the logarithm.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.result.value, c.value) << c.what;
        EXPECT_EQ(c.result.decimals, c.decimals) << c.what;
        EXPECT_EQ(c.result.width, kNoWidth) << c.what;
    }
}

// numberText writes the digits without leading blanks: ln 3 = 1.0986… gives 1.10 at two decimals
// and 1.09861 at five. With width and decimals given, -0.25 at one decimal rounds away to -0.3,
// and 123456 in width 5 becomes five asterisks.
TEST(NumberText, WithoutLeadingBlanks) {
    EXPECT_EQ(numberText(naturalLog(wholeNumber(3), 2)), "1.10");
    EXPECT_EQ(numberText(naturalLog(wholeNumber(3), 5)), "1.09861");
    EXPECT_EQ(numberText(wholeNumber(42)), "42");
    EXPECT_EQ(numberText(withDecimals(123456789.125, 2)), "123456789.13");
    EXPECT_EQ(numberText(Number{-0.25, 9, 3}, 10, 1), "-0.3");
    EXPECT_EQ(numberText(wholeNumber(123456), 5, 0), "*****");
}

// parseNumber skips leading blanks and tabs, reads the number the text begins with and ignores the
// rest; text without a leading digit gives 0. The decimals count fraction digits as written:
// "-3.250" carries 3 and "1.5e2x" carries 1. An exponent counts only when digits follow it, so
// "1e+" reads 1. Anything beyond a double, large or small, reads as 0.
TEST(ParseNumber, TakesTheNumberTheTextBeginsWith) {
    struct Case {
        std::string text;
        double value;
        int decimals;
    };
    const Case cases[] = {
        {" 12abc", 12, 0},
        {"-3.250", -3.25, 3},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {".", 0, 0},
        {" \t+7", 7, 0},
        {".5", 0.5, 1},
        {"5.", 5, 0},
        {"1.5e2x", 150, 1},
        {"2E-1", 0.2, 0},
        {"1e", 1, 0},
        {"1e+", 1, 0},
        {"3ex", 3, 0},
        {"12 34", 12, 0},
        {"- 5", 0, 0},
        {"0007", 7, 0},
        {"1e0000000000000000003", 1000, 0},
        {"1e999999999999999999", 0, 0},  // beyond a double: read as 0
        {"-1e400", 0, 0},
        {"1e-400", 0, 0},
    };
    for (const Case& c : cases) {
        const Number n = parseNumber(c.text);
        EXPECT_DOUBLE_EQ(n.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(n.decimals, c.decimals) << '"' << c.text << '"';
        EXPECT_EQ(n.width, kNoWidth) << '"' << c.text << '"';
    }
}

// The two forms read the same number except where the decimal form (a
// column of a delimited import) stops: at a tab before the number and at an
// exponent.
TEST(ParseNumber, EachFormReadsItsOwnSyntax) {
    struct Case {
        std::string text;
        double scientific;
        double decimal;
    };
    // Four hundred nines lie beyond a double's range, so both forms read 0. The fraction with 400
    // zeros before its 1 underflows to 0 in the same way.
    const std::string manyDigits(400, '9');
    const Case cases[] = {
        {"  -7.25x", -7.25, -7.25},
        {"\t7", 7, 0},
        {" \t7", 7, 0},
        {"1e5", 100000, 1},
        {"1.5E2", 150, 1.5},
        {"2e-1x", 0.2, 2},
        {"1e", 1, 1},
        {".5", 0.5, 0.5},
        {"5.", 5, 5},
        {".", 0, 0},
        {"+.", 0, 0},
        {"-", 0, 0},
        {"- 5", 0, 0},
        {"+7", 7, 7},
        {"0.1", 0.1, 0.1},
        {"12345678901234567890", 12345678901234567890.0, 12345678901234567890.0},
        {"0.12345678901234567", 0.12345678901234567, 0.12345678901234567},
        {manyDigits, 0, 0},  // beyond a double: read as 0
        {"0." + std::string(400, '0') + "1", 0, 0},
    };
    // EXPECT_EQ compares the doubles exactly, so both forms must round long digit strings to the
    // same nearest double.
    for (const Case& c : cases) {
        EXPECT_EQ(parseNumber(c.text, NumberForm::Scientific).value, c.scientific) << '"' << c.text << '"';
        EXPECT_EQ(parseNumber(c.text, NumberForm::Decimal).value, c.decimal) << '"' << c.text << '"';
    }
    // A minus zero keeps its sign in both forms.
    EXPECT_TRUE(std::signbit(parseNumber("-0", NumberForm::Scientific).value));
    EXPECT_TRUE(std::signbit(parseNumber("-0.0", NumberForm::Decimal).value));
}

// A stored text taken as its own number text must be exactly what reading
// it and writing it back gives; every other text is read and written.
TEST(OwnNumberText, IsTakenOnlyWhenReadingAndWritingBackKeepsIt) {
    struct Case {
        std::string text;
        int decimals;
        bool own;
    };
    // The rule takes only text that numberText writes back. That means no leading zero, plus sign
    // or minus on zero, and exactly `decimals` fraction digits. At most 15 significant digits are
    // allowed: "1234567890.12345" is taken, and any sixteen-digit text is refused.
    const Case cases[] = {
        {"0", 0, true},         {"12", 0, true},         {"-3", 0, true},
        {"4.90000", 5, true},   {"-73.98500", 5, true},  {"0.00", 2, true},
        {"-0", 0, false},       {"-0.00", 2, false},     {"007", 0, false},
        {"+5", 0, false},       {".5", 1, false},        {"5.", 0, false},
        {"5.0", 0, false},      {"5", 1, false},         {"5.00", 1, false},
        {"", 0, false},         {"*****", 0, false},     {"1e5", 0, false},
        {"5 ", 0, false},       {"123456789012345", 0, true},
        {"1234567890123456", 0, false},                  {"1234567890.12345", 5, true},
        {"12345678901.12345", 5, false},
    };
    // Each text the rule takes must come back unchanged after being read and written at its
    // decimals.
    for (const Case& c : cases) {
        EXPECT_EQ(isOwnNumberText(c.text, c.decimals), c.own) << c.text;
        if (c.own) {
            const Number read = parseNumber(c.text);
            EXPECT_EQ(numberText(Number{read.value, 17, c.decimals}), c.text) << c.text;
        }
    }
    // Every text of up to 15 digits that the rule takes reads back to itself.
    for (int decimals = 0; decimals <= 6; ++decimals) {
        for (long long whole : {0LL, 1LL, 9LL, 10LL, 99LL, 123456LL, 999999999LL}) {
            for (long long fraction : {0LL, 1LL, 5LL, 49LL, 50LL, 99999LL, 123456LL}) {
                std::string text = std::to_string(whole);
                if (decimals > 0) {
                    // The fraction is reduced modulo 10^decimals, then left-padded with zeros to
                    // exactly `decimals` digits. For example, 49 at three decimals gives "049",
                    // and 123456 at two gives "56".
                    std::string digits = std::to_string(fraction % static_cast<long long>(std::pow(10, decimals)));
                    text += "." + std::string(static_cast<std::size_t>(decimals) - digits.size(), '0') + digits;
                }
                // Each text is tried bare and with a minus. A minus on all-zero digits is refused
                // by the rule, and continue skips it.
                for (const std::string& signed_ : {text, "-" + text}) {
                    if (!isOwnNumberText(signed_, decimals)) continue;
                    EXPECT_EQ(numberText(Number{parseNumber(signed_).value, 10, decimals}), signed_);
                }
            }
        }
    }
}

}  // namespace
}  // namespace norvel
