#include "run/leftovers.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "run/run_files.h"

namespace norvel {

namespace {

bool isLeftover(std::string_view name) {
    for (const RunFile& written : runFiles()) {
        if (isTemporaryVersionOf(name, written.name)) return true;
    }
    return false;
}

}  // namespace

// A folder that cannot be listed, or a name that cannot be looked at, leaves
// its leftovers for a later run: they hide nothing the run reads.
void removeLeftoverTemporaryFiles(Run& run) {
    std::vector<std::string> names;
    if (!run.files.list(".", names).ok()) return;
    for (const std::string& name : names) {
        if (!isLeftover(name)) continue;
        FileInfo info;
        if (!run.files.lookup(name, info).ok() || info.isLink || info.kind != FileKind::Regular) continue;
        (void)eraseFile(run.files, name);
    }
}

}  // namespace norvel
