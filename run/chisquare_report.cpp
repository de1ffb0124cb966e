#include "run/chisquare_report.h"

namespace norvel {

void writeChiSquareReport(Run& /*run*/) {}

}  // namespace norvel
