/*
 * Runs runProcess inside a chosen working folder, with a captured console and error stream, and
 * hands back its exit status and error text.
 */
#include "support/folder_run.h"

#include "platform/error_report.h"
#include "support/console_capture.h"
#include "support/fixed_date.h"

namespace norvel::testing {

FolderRun runInFolder(const std::filesystem::path& folder, FileSystem& files) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    CapturedConsole screen;
    CapturedStream errorStream;
    FolderRun result;
    {
        ConsoleErrorReporter errors(screen.console(), errorStream.file(), false);
        result.status = runProcess(screen.console(), errors, files, fixedDate);
    }
    result.errors = errorStream.text();
    // The previous working folder is put back only after the error text is read.
    std::filesystem::current_path(previous);
    return result;
}

}  // namespace norvel::testing
