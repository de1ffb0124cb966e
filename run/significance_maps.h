// The significance map files: after each z-test, every city as a GPS
// Visualizer waypoint coloured and starred by its z value and labelled with
// the test's observed and expected values; the I3 pass also writes the
// location list "stata.txt".
#pragma once

#include "run/run.h"

namespace norvel {

// Phases 29, 31, 33, 35 and 37. Each orders the city table anew by
// descending `desc`, reads the header row from the GPS row table and
// writes its file: "ztest.txt" (with "stata.txt"), "ri3r.txt",
// "zperc.txt", "ztest6.txt" and "rr6r.txt".
void writeI3Map(Run& run);
void writeRi3rMap(Run& run);
void writeI3PerPublicationMap(Run& run);
void writeR6Map(Run& run);
void writeR6PerNMap(Run& run);

}  // namespace norvel
