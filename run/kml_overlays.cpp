#include "run/kml_overlays.h"

namespace norvel {

void writeCitiesOverlay(Run& /*run*/) {}

void writeCities2Overlay(Run& /*run*/) {}

void writeNetworkOverlay(Run& /*run*/) {}

}  // namespace norvel
