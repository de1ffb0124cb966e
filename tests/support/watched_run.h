// Runs of the built program watched through the changes of names it makes
// in its working folder (a file created, renamed into place or removed), as
// the system reports them. On the same folder a run makes the same changes
// in the same order, so a kill after the n-th change comes at the same step
// of the run however busy the machine is, which a kill after a set time
// does not.
#pragma once

#include <filesystem>
#include <string>

namespace norvel::testing {

struct WatchedRun {
    bool killed = false;  // the kill ended it: it was still working
    int status = -1;      // its exit status when it ended by itself
    int changes = 0;      // the changes of names it made before it ended
    std::string trouble;  // why it could not be watched as asked; empty when it was
};

// Starts the program in the folder with its streams on /dev/null and, once
// it has made `killAfter` changes of names there, kills it (SIGKILL); with
// no such count it runs to its end. A run that makes no change for the
// patience is killed, and the trouble says so.
WatchedRun watchRun(const std::string& program, const std::filesystem::path& folder, int killAfter = -1);

// Kills spread evenly over the changes a clean run of the folder makes. A
// kill that came after the run had ended tested nothing: it is tried again
// at the same change, up to a bound. Those that came while the run worked
// must cover its early, middle and late thirds.
class KillSpread {
public:
    KillSpread(int kills, int changesOfARun);

    // Whether a kill is still to come and tries are left.
    bool more() const;
    // The change after which the next kill comes.
    int nextKillAfter() const;
    void note(const WatchedRun& run);
    // What the kills fell short of: empty when every kill came while the
    // run worked and each third of the run had one.
    std::string shortfall() const;

private:
    int kills_;
    int changes_;
    int tries_ = 0;
    int landed_ = 0;
    int landedInThird_[3] = {0, 0, 0};
};

}  // namespace norvel::testing
