// Runs a program as a child process and measures it: wall-clock time, the
// processor time it used (steadier than the wall clock on a busy machine)
// and the child's peak resident memory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    bool started = false;
    int exitStatus = -1;   // -1 when the child did not exit normally
    double seconds = 0;     // wall clock
    double cpuSeconds = 0;  // user and system time
    long peakKilobytes = 0;
};

// Runs argv[0] (looked up on PATH when it has no "/") in the folder, with
// standard input from /dev/null and standard output and error into the log.
ChildRun runChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::filesystem::path& log);

}  // namespace bench
