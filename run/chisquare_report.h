// The chi-square map file and report.
#pragma once

#include "run/run.h"

namespace norvel {

void writeChiSquareReport(Run& run);

}  // namespace norvel
