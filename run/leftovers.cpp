#include "run/leftovers.h"

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "run/run_files.h"

namespace norvel {

namespace {

// The names whose temporary versions are swept, by folder: every name the
// run writes in the working folder, and for a name that is a symbolic link
// the file it leads to, in the folder that file lies in (its temporary
// versions are made beside it). A link that is not followed (in a shared
// folder, another user's) adds nothing.
std::map<std::string, std::set<std::string>> replacedNamesByFolder(Run& run) {
    std::map<std::string, std::set<std::string>> names;
    for (const RunFile& written : runFiles()) {
        names["."].insert(std::string(written.name));
        FileInfo info;
        const Status looked = run.files.lookup(written.name, info);
        if (!info.isLink || info.linkTarget.empty()) continue;
        if (!looked.ok() && looked.errorNumber() != ENOENT) continue;
        PathParts target = splitPath(info.linkTarget);
        names[target.folder].insert(std::move(target.name));
    }
    return names;
}

// A folder that cannot be listed, or a name that cannot be looked at, leaves
// its leftovers for a later run: they hide nothing the run reads.
void sweep(Run& run, const std::string& folder, const std::set<std::string>& replaced) {
    std::vector<std::string> names;
    if (!run.files.list(folder, names).ok()) return;
    for (const std::string& name : names) {
        if (!replaced.contains(temporaryVersionTarget(name))) continue;
        const std::string path = folder == "." ? name : folder + "/" + name;
        FileInfo info;
        if (!run.files.lookup(path, info).ok() || info.isLink || info.kind != FileKind::Regular) continue;
        (void)run.files.remove(path);  // one that stays is left for a later run
    }
}

}  // namespace

void removeLeftoverTemporaryFiles(Run& run) {
    for (const auto& [folder, replaced] : replacedNamesByFolder(run)) sweep(run, folder, replaced);
}

}  // namespace norvel
