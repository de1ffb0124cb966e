/*
 * Forks a child that runs the command in the given folder, with standard input from /dev/null and
 * standard output and error into the log. The parent waits for it with wait4, which gives that
 * child's processor time and peak resident memory alongside the steady-clock wall time. The child
 * signals its own setup failures through exit codes: 126 when it cannot open the files or enter
 * the folder, 127 when exec fails. A failed fork or wait returns the default ChildRun, whose
 * started is false.
 */
#include "bench/child_process.h"

#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

// Whole seconds plus microseconds: 2 s and 500000 µs give 2.5.
double secondsOf(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// In the child: never returns.
[[noreturn]] void execute(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                          const std::filesystem::path& log) {
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Code 126 keeps started true in runChild, which reports it as the exit status; _exit skips
    // the parent's copied stdio buffers and exit handlers.
    if (input < 0 || output < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(output, STDERR_FILENO);
    std::vector<char*> args;
    // execvp needs a null-terminated array of char*; the pointers into argv's strings stay valid
    // because exec replaces the process or _exit follows.
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                  const std::filesystem::path& log) {
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) execute(argv, folder, log);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A program that itself exits with 127 also counts as not started.
    run.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    // On Linux ru_maxrss is in kilobytes.
    run.peakKilobytes = usage.ru_maxrss;
    return run;
}

}  // namespace bench
