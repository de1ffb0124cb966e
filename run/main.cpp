// The process entry: arguments are ignored; the exit status tells whether
// the run completed (0), completed after reporting errors (1) or was ended
// by an error (2).
#include <cstdio>
#include <unistd.h>

#include "platform/console.h"
#include "platform/error_report.h"
#include "run/norvel.h"

int main() {
    norvel::Console console = norvel::Console::standardOutput();
    const bool interactive = console.isTerminal() && isatty(STDIN_FILENO) == 1;
    norvel::ConsoleErrorReporter errors(console, stderr, interactive, STDIN_FILENO);
    return norvel::runProcess(console, errors);
}
