// Input preparation: the geocoder output normalised, the co-occurrence matrix prepared and exported, the sibling tables indexed and their word counts stored.
#pragma once

#include "run/run.h"

namespace norvel {

void normaliseGeocoderOutput(Run& run);
void prepareCooccurrenceMatrix(Run& run);
void prepareSiblingTables(Run& run);

}  // namespace norvel
