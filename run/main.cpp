// The process entry: arguments are ignored; the exit status tells whether
// the run completed (0), completed after reporting errors (1) or was ended
// by an error (2).
#include <csignal>
#include <cstdio>
#include <new>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/console.h"
#include "platform/error_report.h"
#include "platform/file_system.h"
#include "platform/standard_descriptors.h"
#include "run/norvel.h"

int main() {
    // Before anything is opened: a closed standard stream must not lend its
    // number to a table or a text output.
    if (!norvel::holdStandardDescriptors().ok()) return static_cast<int>(norvel::ExitStatus::Ended);
    // A console or error stream that nobody reads any more (a closed pipe)
    // loses what is written to it; it must not end the run before its
    // tables reach the disk.
    std::signal(SIGPIPE, SIG_IGN);
    // A limit on the size of a file (ulimit -f) makes the write that passes
    // it fail ("file too large"), as a full disk does, instead of killing
    // the process: the run reports it, and every file stays whole.
    std::signal(SIGXFSZ, SIG_IGN);
#if defined(__GLIBC__)
    // A table's records get pages of their own, given back when the table
    // is closed: otherwise the allocator raises this bound after freeing a
    // large table and keeps the space of later ones, so that the process
    // holds far more than the tables open at any time.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    norvel::Console console = norvel::Console::standardOutput();
    const bool interactive = console.isTerminal() && isatty(STDIN_FILENO) == 1;
    norvel::ConsoleErrorReporter errors(console, stderr, interactive, STDIN_FILENO);
    // The one place that chooses the operating system's files: everything
    // else is handed them.
    try {
        return static_cast<int>(norvel::runProcess(console, errors, norvel::systemFiles()));
    } catch (const std::bad_alloc&) {
        // Memory that runs out outside the run's guarded steps (while its
        // context is made, or in the last summary) ends it with a message
        // too, not an abort.
        std::fputs("norvel: the run ends: out of memory\n", stderr);
        return static_cast<int>(norvel::ExitStatus::Ended);
    }
}
