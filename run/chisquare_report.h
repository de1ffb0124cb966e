// The chi-square map file "inp_chsq.txt" (every city coloured by its Pearson
// residual) and the chi-square report "chisq.txt", also shown on the console.
#pragma once

#include <string>
#include <vector>

#include "run/run.h"

namespace norvel {

// Phase 27. Opens the GPS row table in its area, orders the city table by
// descending `desc` (the order the z-tests then walk) and writes
// both files; the report stands on the cleared console from row 11.
void writeChiSquareReport(Run& run);

// The report's nine lines: each value right-aligned in 10 characters with
// its own decimals (never cut).
std::vector<std::string> chiSquareReportLines(const Number& chiSquare, const Number& cities);

}  // namespace norvel
