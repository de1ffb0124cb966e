#include "run/leftovers.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace norvel {

namespace {

// Every file the run replaces through a temporary version: its tables (the
// inputs changed in place among them), index files and text outputs.
constexpr std::array<std::string_view, 36> kFilesTheRunWrites = {
    "coocc.dbf",   "words.dbf",   "words2.dbf",  "vq1.dbf",     "geo.dbf",     "temp.dbf",
    "lines.dbf",   "ucities.dbf", "city.idx",    "country.idx", "country2.idx", "desc.idx",
    "vvar.idx",    "word.idx",    "words.idx",   "geo2.txt",    "inp2.txt",    "inp_gps.txt",
    "inp_chsq.txt", "temp.txt",   "coocc.txt",   "cities.kml",  "cities2.kml", "network.kml",
    "cities.paj",  "vosview.net", "rao.txt",     "nonconn.txt", "ucities.txt", "chisq.txt",
    "stata.txt",   "ztest.txt",   "ztest6.txt",  "ri3r.txt",    "rr6r.txt",    "zperc.txt",
};

bool isLeftover(std::string_view name) {
    for (std::string_view written : kFilesTheRunWrites) {
        if (isTemporaryVersionOf(name, written)) return true;
    }
    return false;
}

}  // namespace

void removeLeftoverTemporaryFiles(Run& run) {
    std::vector<std::string> leftovers;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::filesystem::file_status status = entry->symlink_status(error);
        if (!error && isLeftover(name) && std::filesystem::is_regular_file(status)) leftovers.push_back(name);
    }
    for (const std::string& name : leftovers) eraseFile(run.files, name);
}

}  // namespace norvel
