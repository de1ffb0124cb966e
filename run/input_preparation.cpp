#include "run/input_preparation.h"

namespace norvel {

void normaliseGeocoderOutput(Run& /*run*/) {}

void prepareCooccurrenceMatrix(Run& /*run*/) {}

void prepareSiblingTables(Run& /*run*/) {}

}  // namespace norvel
