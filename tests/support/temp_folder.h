// A fresh working folder for one test: created empty, made the current
// folder while the test runs, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace norvel::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Whole-file helpers for fixtures and expectations (bytes unchanged).
std::string readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, std::string_view bytes);

}  // namespace norvel::testing
