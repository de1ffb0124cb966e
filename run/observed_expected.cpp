#include "run/observed_expected.h"

namespace norvel {

void computeI3Sums(Run& /*run*/) {}

void computeR6Sums(Run& /*run*/) {}

}  // namespace norvel
