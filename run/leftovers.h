// What an interrupted run leaves behind: the temporary versions of the
// files it was replacing.
#pragma once

#include "run/run.h"

namespace norvel {

// Removes from the working folder every temporary version ("NAME.new-"
// and eight letters or digits) of a file on the run's list (run_files.h)
// that is a regular file, not a link. Files of any other name are left
// alone; one that cannot be removed is left for a later run.
void removeLeftoverTemporaryFiles(Run& run);

}  // namespace norvel
