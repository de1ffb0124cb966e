/*
 * Runs the built program as another user in a child process. reachableCopy puts a copy that
 * everyone may run into a temporary folder named after this process. runProgramAs forks, and the
 * child drops to the user's group and user ids and runs the command through /bin/sh. The parent
 * waits, then removes the copy's folder. Only root may change ids, so canRunAsOtherUser checks for
 * an effective uid of 0.
 */
#include "support/other_user.h"

#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace norvel::testing {

namespace fs = std::filesystem;

UserIds unprivilegedUser() {
    if (const passwd* entry = ::getpwnam("nobody")) return {entry->pw_uid, entry->pw_gid};
    // Without an entry named "nobody", both ids fall back to 65534.
    return {65534, 65534};
}

bool canRunAsOtherUser() { return ::geteuid() == 0; }

namespace {

// The build folder may lie where the user cannot reach: the program is
// copied once into a folder of its own that everybody may search.
fs::path reachableCopy(const std::string& program) {
    // The process id in the name keeps suites running at the same time apart; the folder and copy
    // get rwxr-xr-x.
    const fs::path folder = fs::temp_directory_path() / ("norvel-program-" + std::to_string(::getpid()));
    const fs::path copy = folder / "norvel";
    std::error_code ignored;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return copy;
}

}  // namespace

int runProgramAs(const UserIds& user, const std::string& program, const fs::path& folder,
                 const std::string& argumentsAndRedirections) {
    const fs::path copy = reachableCopy(program);
    // Folder and program are single-quoted, while the arguments go in as they are, so they may
    // carry shell redirections.
    const std::string command = "cd '" + folder.string() + "' && '" + copy.string() + "' " + argumentsAndRedirections;
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
        // Groups are dropped before the user id, while the process may still change them; any
        // failure ends the child with 127 and runs nothing.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // Interrupted waits are retried; any other wait error returns -1 at once.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    std::error_code ignored;
    fs::remove_all(copy.parent_path(), ignored);
    // A child killed by a signal gives -1, not an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace norvel::testing
