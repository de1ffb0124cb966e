// What an interrupted run leaves behind: the temporary versions of the
// files it was replacing.
#pragma once

#include "run/run.h"

namespace norvel {

// Removes every temporary version (".NAME.norvel-" and ten letters or
// digits) of a file on the run's list (run_files.h) that is a regular file,
// not a link: from the working folder, and, for a name on the list that is a
// symbolic link, from beside the file it leads to. Files of any other name
// are left alone; one that cannot be removed is left for a later run.
void removeLeftoverTemporaryFiles(Run& run);

}  // namespace norvel
