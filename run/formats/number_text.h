// Number text: a number as the run writes it into its texts.
#pragma once

#include <string>

#include "platform/number.h"

namespace norvel {

// formatNumber with the value's own width and decimals, without leading
// blanks.
std::string numberText(const Number& n);
// formatNumber with the given width and decimals, without leading blanks
// (asterisks when it does not fit).
std::string numberText(const Number& n, int width, int decimals);

}  // namespace norvel
