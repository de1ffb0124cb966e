#include "run/z_tests.h"

namespace norvel {

void runI3Test(Run& /*run*/) {}

void runRi3rTest(Run& /*run*/) {}

void runI3PerPublicationTest(Run& /*run*/) {}

void runR6Test(Run& /*run*/) {}

void runR6PerNTest(Run& /*run*/) {}

}  // namespace norvel
