// The five z-tests per city: each compares an observed with an expected
// proportion of the city by the two-proportion z statistic with pooled
// variance and stores the value in its own field of the city table.
#pragma once

#include <optional>

#include "run/run.h"

namespace norvel {

// Phases 28, 30, 32, 34 and 36. Each walks the city table in the
// order in force, marks deleted every city it cannot compute and leaves
// that city's field as it was; a city whose pooled proportion is 0 or at
// least 1 also clears the console.
void runI3Test(Run& run);                // zscore
void runRi3rTest(Run& run);              // zaverage
void runI3PerPublicationTest(Run& run);  // zperc; sets sobs and sdesc
void runR6Test(Run& run);                // zscore6
void runR6PerNTest(Run& run);            // zaverage6

// z = (p1 - p2) / sqrt(p (1 - p) (2 / n)) for two samples of size n, in
// double precision and in that order of operations; the pooled p is the
// mean of p1 and p2, formed as (n p1 + n p2) / (2 n). No value when p is 0
// or at least 1. A root of 0 (or of a negative product) gives z = 0.
std::optional<double> pooledZ(double phat1, double phat2, double n);

}  // namespace norvel
