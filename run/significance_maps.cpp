#include "run/significance_maps.h"

namespace norvel {

void writeI3Map(Run& /*run*/) {}

void writeRi3rMap(Run& /*run*/) {}

void writeI3PerPublicationMap(Run& /*run*/) {}

void writeR6Map(Run& /*run*/) {}

void writeR6PerNMap(Run& /*run*/) {}

}  // namespace norvel
