#include "run/significance.h"

#include <cmath>

namespace norvel {

namespace {

// Two-sided thresholds of the normal distribution: 5, 1 and 0.1 per cent.
constexpr double kSignificant = 1.96;
constexpr double kVerySignificant = 2.576;
constexpr double kHighlySignificant = 3.29;
// Below this count a value is coloured by its sign alone.
constexpr double kLeastCount = 5;

Significance colourOf(double value, bool enough) {
    if (value > kSignificant && enough) return {"DarkGreen", 1};
    if (value > 0 && !enough) return {"LimeGreen", 0};
    if (value > 0 && enough) return {"LightGreen", 0};
    if (value < -kSignificant && enough) return {"Red", 1};
    if (value < 0 && !enough) return {"OrangeRed", 0};
    if (value < 0 && enough) return {"Orange", 0};
    return {"Grey", 0};
}

}  // namespace

Significance significanceOf(double value, double count, StarSteps steps) {
    const bool enough = count >= kLeastCount;
    Significance result = colourOf(value, enough);
    if (steps == StarSteps::With && enough) {
        const double size = std::fabs(value);
        if (size > kVerySignificant) result.stars = 2;
        if (size > kHighlySignificant) result.stars = 3;
    }
    return result;
}

}  // namespace norvel
