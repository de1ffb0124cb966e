// The significance colouring: colour words and stars from a value and a
// count, at every threshold, with and without the star steps.
#include <gtest/gtest.h>

#include <string>

#include "run/significance.h"

namespace norvel {
namespace {

struct Case {
    double value;
    double count;
    StarSteps steps;
    std::string colour;
    int stars;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << "v=" << c.value << " n=" << c.count
               << (c.steps == StarSteps::With ? " with steps" : " without steps");
}

class Colouring : public ::testing::TestWithParam<Case> {};

TEST_P(Colouring, GivesColourAndStars) {
    const Case& c = GetParam();
    const Significance result = significanceOf(c.value, c.count, c.steps);
    EXPECT_EQ(result.colour, c.colour);
    EXPECT_EQ(result.stars, c.stars);
}

constexpr StarSteps kWith = StarSteps::With;
constexpr StarSteps kWithout = StarSteps::Without;

// Thresholds are strict on the value: 1.960 is not above 1.96, 2.576 and
// 3.29 keep the lower star count.
INSTANTIATE_TEST_SUITE_P(
    ValueThresholds, Colouring,
    ::testing::Values(Case{1.960, 5, kWithout, "LightGreen", 0},
                      Case{1.961, 5, kWithout, "DarkGreen", 1},
                      Case{-1.960, 5, kWithout, "Orange", 0},
                      Case{-1.961, 5, kWithout, "Red", 1},
                      Case{0.001, 5, kWithout, "LightGreen", 0},
                      Case{-0.001, 5, kWithout, "Orange", 0},
                      Case{2.576, 5, kWith, "DarkGreen", 1},
                      Case{2.577, 5, kWith, "DarkGreen", 2},
                      Case{3.29, 5, kWith, "DarkGreen", 2},
                      Case{3.291, 5, kWith, "DarkGreen", 3},
                      Case{-2.576, 5, kWith, "Red", 1},
                      Case{-2.577, 5, kWith, "Red", 2},
                      Case{-3.29, 5, kWith, "Red", 2},
                      Case{-3.291, 5, kWith, "Red", 3},
                      Case{1.960, 5, kWith, "LightGreen", 0},
                      Case{-1.5, 5, kWith, "Orange", 0}));

// Below a count of 5 only the sign counts, and no value gets a star.
INSTANTIATE_TEST_SUITE_P(
    SmallCounts, Colouring,
    ::testing::Values(Case{3.000, 4.999, kWithout, "LimeGreen", 0},
                      Case{-3.000, 4.999, kWithout, "OrangeRed", 0},
                      Case{10, 4, kWith, "LimeGreen", 0},
                      Case{-10, 4, kWith, "OrangeRed", 0},
                      Case{0.5, 0, kWith, "LimeGreen", 0},
                      Case{-0.5, -1, kWith, "OrangeRed", 0},
                      Case{10, 5, kWithout, "DarkGreen", 1},
                      Case{-10, 5.000, kWithout, "Red", 1}));

// Exactly 0 is grey whatever the count, with no star.
INSTANTIATE_TEST_SUITE_P(
    Zero, Colouring,
    ::testing::Values(Case{0, 0, kWithout, "Grey", 0}, Case{0, 4, kWith, "Grey", 0},
                      Case{0, 5, kWith, "Grey", 0}, Case{-0.0, 1000, kWith, "Grey", 0}));

}  // namespace
}  // namespace norvel
