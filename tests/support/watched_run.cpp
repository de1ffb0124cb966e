/*
 * Runs the program while an inotify watch on its folder counts creations, moves into the folder
 * and removals, and can kill the program once a chosen count is reached. watchRun sets up the
 * watch before starting the child, so no change goes uncounted. It then alternates short polls of
 * the watch with non-blocking checks on the child until the child ends, reaches the kill count or
 * makes no change for kPatience. KillSpread picks those counts for a series of runs and is fed one
 * WatchedRun per try through note.
 */
#include "support/watched_run.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "support/patience.h"
#include "support/whole_run.h"

namespace norvel::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kChangesOfNames = IN_CREATE | IN_MOVED_TO | IN_DELETE;

// The changes of names waiting on the watch, read without waiting; -1 when
// the system dropped some (its queue overflowed).
int readChanges(int watch) {
    int changes = 0;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The watch is non-blocking, so a read with nothing queued returns -1 and ends the loop
        // with the count so far; a full buffer is read again until the queue is empty.
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0) return changes;
        for (const char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if ((event->mask & IN_Q_OVERFLOW) != 0) return -1;
            if ((event->mask & kChangesOfNames) != 0) ++changes;
            // Each event is its fixed header followed by len bytes of name, so the next event
            // starts after both.
            at += sizeof(inotify_event) + event->len;
        }
    }
}

}  // namespace

WatchedRun watchRun(const std::string& program, const std::filesystem::path& folder, int killAfter) {
    WatchedRun run;
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), kChangesOfNames) < 0) {
        run.trouble = "cannot watch the folder " + folder.string() + ": " + std::strerror(errno);
        if (watch >= 0) ::close(watch);
        return run;
    }
    const pid_t child = startProgram(program, folder);
    if (child < 0) {
        run.trouble = "cannot start the program: " + std::string(std::strerror(errno));
        ::close(watch);
        return run;
    }
    const auto addChanges = [&] {
        const int changes = readChanges(watch);
        // Only the first trouble is kept, so a later overflow does not hide an earlier failure.
        if (changes < 0 && run.trouble.empty()) run.trouble = "the system dropped changes of names in " + folder.string();
        if (changes > 0) run.changes += changes;
        return changes > 0;
    };
    int status = 0;
    bool ended = false;
    Clock::time_point lastChange = Clock::now();
    while (!ended) {
        // One read can count several changes, so the kill comes on the first turn where the count
        // has reached killAfter, possibly past it.
        if (killAfter >= 0 && run.changes >= killAfter) {
            ::kill(child, SIGKILL);
            break;
        }
        if (Clock::now() - lastChange > kPatience) {
            run.trouble = "the run made no change of a name for " + std::to_string(kPatience.count()) +
                          " s after its change " + std::to_string(run.changes) + " and did not end";
            ::kill(child, SIGKILL);
            break;
        }
        // Short waits, so that a run that ends is seen soon.
        pollfd watched{watch, POLLIN, 0};
        ::poll(&watched, 1, 10);
        if (addChanges()) lastChange = Clock::now();
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
    while (!ended) {
        // A blocking wait for a child that was killed or has ended; a wait interrupted by a signal
        // is retried, and any other failure stops waiting.
        ended = ::waitpid(child, &status, 0) == child;
        if (!ended && errno != EINTR) break;
    }
    addChanges();  // every change it made is reported once it has ended
    ::close(watch);
    // killed holds only when the child died of SIGKILL; status stays -1 for anything but a normal
    // exit.
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

KillSpread::KillSpread(int kills, int changesOfARun) : kills_(kills), changes_(changesOfARun) {}

// At most twice as many tries as kills: a miss, where the run had already ended, does not raise
// landed_, so the same count is tried again.
bool KillSpread::more() const { return landed_ < kills_ && tries_ < 2 * kills_; }

int KillSpread::nextKillAfter() const {
    // Kill k+1 goes at (k+1)/(kills+1) of the run's changes, and never before the first change:
    // with 90 changes and 3 kills the counts are 22, 45 and 67.
    return std::max(1, static_cast<int>(static_cast<long>(changes_) * (landed_ + 1) / (kills_ + 1)));
}

void KillSpread::note(const WatchedRun& run) {
    ++tries_;
    if (!run.killed) return;
    ++landed_;
    // The third is 3 * changes / changesOfARun, clamped to 2: kills after 22, 45 and 67 of 90
    // changes fall in thirds 0, 1 and 2, and a count at or past the total still lands in the last
    // third.
    ++landedInThird_[std::min(2, static_cast<int>(3L * run.changes / std::max(1, changes_)))];
}

std::string KillSpread::shortfall() const {
    std::string missing;
    if (landed_ < kills_) {
        missing += "only " + std::to_string(landed_) + " of " + std::to_string(kills_) +
                   " kills came while the run worked, in " + std::to_string(tries_) +
                   " tries; the others came after it had ended\n";
    }
    const char* const thirds[] = {"first", "middle", "last"};
    for (int third = 0; third < 3; ++third) {
        if (landedInThird_[third] == 0) {
            missing += "no kill came in the " + std::string(thirds[third]) + " third of the run's " +
                       std::to_string(changes_) + " changes of names\n";
        }
    }
    return missing;
}

}  // namespace norvel::testing
