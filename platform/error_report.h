// The error reporter of the process. With a person at a terminal the error
// is a blocking box on the console that waits for the choice to end the run
// or to go on; without one, the report goes to standard error and the
// error's severity decides.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <string>

#include "platform/console.h"
#include "platform/errors.h"

namespace norvel {

class ConsoleErrorReporter : public ErrorReporter {
public:
    // interactive: answers are read from inputFd (a terminal) and the box
    // is drawn on the console; otherwise reports go to errorStream.
    ConsoleErrorReporter(Console& console, std::FILE* errorStream,
                         bool interactive, int inputFd = 0);

    void report(const RunError& error) override;
    int reportedCount() const override;
    // Prints how many repeats of each error were not printed one by one.
    void finish() override;

    // After this many reports of one error (same code and subject) further
    // repeats are counted, not printed, and summed up by finish().
    static constexpr int kPrintedRepeats = 20;

private:
    // How often one error (same code and subject) came, and how it is
    // answered from now on.
    struct Repeats {
        std::string subject;
        int seen = 0;
        int unshown = 0;          // counted, not shown; summed up by finish()
        bool goOnForAll = false;  // answered "go on for all like it"
    };
    enum class Answer { EndRun, GoOn, GoOnForAll, NoAnswer };

    Repeats& repeatsOf(const RunError& error);
    Answer askInBox(const RunError& error);
    void drawBox(const RunError& error);
    void printReport(const RunError& error);
    void makeWayOnTheConsole();

    Console& console_;
    std::FILE* errorStream_;
    bool interactive_;
    int inputFd_;
    int count_ = 0;
    bool ended_ = false;              // "the run ends" was printed
    std::set<std::string> shownFatal_;  // texts of the fatal errors shown
    std::map<std::pair<int, std::string>, Repeats> repeats_;  // key: code and subject
};

}  // namespace norvel
