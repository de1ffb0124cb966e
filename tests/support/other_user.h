// Runs of the built program as an unprivileged user, for the cases that only
// such a user meets (a shared folder with another user's files, a folder an
// administrator may list but a user may not). They need the suite to run as
// the administrator, who may become that user; otherwise they are skipped.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace norvel::testing {

struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The unprivileged user "nobody" (or 65534 when the name is unknown).
UserIds unprivilegedUser();
// Whether the suite may run the program as another user: it runs as root.
bool canRunAsOtherUser();
// Runs the program as that user, through the shell, in the folder, with the
// arguments and redirections given (as runProgram). The folder and every
// folder above it must be searchable by the user; the program is copied to
// a place the user may run it from. Gives its exit status, or -1 when it did
// not exit normally.
int runProgramAs(const UserIds& user, const std::string& program, const std::filesystem::path& folder,
                 const std::string& argumentsAndRedirections);

}  // namespace norvel::testing
