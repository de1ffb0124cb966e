// The significance colouring: a signed value (a Pearson residual or a z
// value, as stored in its field) and a count give a colour word and a
// number of stars.
#pragma once

#include <string_view>

namespace norvel {

// Whether the stars go beyond one: the map files of the z-tests give two
// stars above 2.576 and three above 3.29; the chi-square map file does not.
enum class StarSteps { Without, With };

struct Significance {
    std::string_view colour;
    int stars = 0;  // 0 to 3
};

// Green above 0, red below, grey at exactly 0; the strong colours and the
// stars only above 1.96 in size and with a count of at least 5. Every
// comparison is strict on the value as given.
Significance significanceOf(double value, double count, StarSteps steps);

}  // namespace norvel
