/*
 * Keeps one temporary folder per process in a function-local static, so every helper sees the same
 * path. makePrivateFolder creates it on first use and registers its removal at exit; inFolder
 * joins names onto it, and emptyPrivateFolder clears it between inputs. makePrivateFolder must run
 * first, since the path is empty until then.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace norvel::fuzz {

namespace {

std::filesystem::path& privateFolder() {
    static std::filesystem::path folder;
    return folder;
}

void removePrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder(), ignored);
}

}  // namespace

void makePrivateFolder() {
    // Later calls return at once, so the folder is created and the atexit handler registered only
    // once per process.
    if (!privateFolder().empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "norvel-fuzz-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer; if it fails, the target
    // aborts.
    if (!mkdtemp(pattern.data())) std::abort();
    privateFolder() = pattern;
    std::atexit(removePrivateFolder);
}

void emptyPrivateFolder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(privateFolder(), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

std::string inFolder(std::string_view name) { return (privateFolder() / name).string(); }

void writeFileBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

void EndingReporter::report(const RunError& error) {
    ++count_;
    if (error.text.empty()) std::abort();  // every report names what is wrong
    // Recoverable reports are only counted; the thrown RunEnded is caught by asOneRun.
    if (error.severity == Severity::Fatal) throw RunEnded{error};
}

void asOneRun(const std::function<void()>& steps) {
    try {
        steps();
    } catch (const RunEnded&) {
    }
}

}  // namespace norvel::fuzz
