// The three KML overlays: the two city overlays and the network overlay.
#pragma once

#include "run/run.h"

namespace norvel {

void writeCitiesOverlay(Run& run);
void writeCities2Overlay(Run& run);
void writeNetworkOverlay(Run& run);

}  // namespace norvel
