// The whole run on a copy of the sample folder with one input made unfit.
// An input the run cannot work with ends it before any input is changed:
// every input stays byte for byte as it was. An input that leaves the run
// nothing (or too little) to work on is reported once, naming the file and
// what follows, and the run completes with exit status 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "support/dbf_fixture.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

const std::vector<std::string> kInputs = {"geo.txt", "coocc.dbf", "words.dbf", "vq1.dbf",
                                          "words2.dbf"};

// ------------------------------------------------ changes to sample tables

void renameField(const fs::path& table, const std::string& name, const std::string& other) {
    std::string bytes = readBytes(table);
    const std::size_t at = testing::dbfDescriptorAt(bytes, name);
    bytes.replace(at, 11, std::string(other).append(11 - other.size(), '\0'));
    writeBytes(table, bytes);
}

void setFieldType(const fs::path& table, const std::string& name, char type) {
    std::string bytes = readBytes(table);
    bytes[testing::dbfDescriptorAt(bytes, name) + 11] = type;
    writeBytes(table, bytes);
}

// Keeps the first records only, with the end-of-file byte after them.
void keepRecords(const fs::path& table, std::uint32_t count) {
    std::string bytes = readBytes(table);
    const testing::DbfHeader header = testing::readDbfHeader(bytes);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    bytes.resize(header.headerLength + header.recordLength * count);
    bytes += '\x1a';
    writeBytes(table, bytes);
}

// ------------------------------------------------------------------ cases

using Change = std::function<void(const fs::path& work)>;

struct InputFaultCase {
    const char* what;
    Change change;
    int status;                         // 2: the run ends; 1: it completes after the report
    std::vector<std::string> reported;  // texts of the one report on standard error
};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class InputFaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(sample_ / "coocc.dbf")) GTEST_SKIP() << "no sample folder";
    }

    // Runs the case on a fresh copy of the sample; `verify` then looks at
    // the folder the run left. A run that does not end within a minute (it
    // waits on an input) is stopped and fails the case.
    void check(const InputFaultCase& c, const Change& verify = {}) {
        TempFolder folder;
        const fs::path work = folder.path() / "work";
        fs::copy(sample_, work);
        c.change(work);
        std::map<std::string, std::string> before;
        for (const std::string& input : kInputs) {
            std::error_code notAFile;
            if (fs::is_regular_file(work / input, notAFile)) before[input] = readBytes(work / input);
        }

        const int status = testing::runProgramWithinPatience(NORVEL_BINARY, work,
                                                             "</dev/null >../console.txt 2>../errors.txt");

        const std::string errors = readBytes(folder.path() / "errors.txt");
        EXPECT_EQ(status, c.status) << c.what << "\n" << errors;
        EXPECT_EQ(occurrences(errors, "norvel: error"), 1u) << c.what << "\n" << errors;
        for (const std::string& text : c.reported) {
            EXPECT_NE(errors.find(text), std::string::npos) << c.what << ": no \"" << text << "\" in\n" << errors;
        }
        if (c.status == 2) {
            for (const auto& [input, bytes] : before) {
                EXPECT_TRUE(readBytes(work / input) == bytes) << c.what << ": " << input << " changed";
            }
        } else {
            // The run went through to its last outputs.
            EXPECT_TRUE(fs::exists(work / "rr6r.txt")) << c.what;
        }
        if (verify) verify(work);
    }

    const fs::path sample_ = fs::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
};

TEST_F(InputFaults, AnUnfitInputTableEndsTheRunBeforeAnyInputChanges) {
    const std::vector<InputFaultCase> cases = {
        {"no words.dbf", [](const fs::path& w) { fs::remove(w / "words.dbf"); }, 2,
         {"\"words.dbf\""}},
        {"no vq1.dbf", [](const fs::path& w) { fs::remove(w / "vq1.dbf"); }, 2, {"\"vq1.dbf\""}},
        {"no words2.dbf", [](const fs::path& w) { fs::remove(w / "words2.dbf"); }, 2,
         {"\"words2.dbf\""}},
        {"vq1.dbf without i3f", [](const fs::path& w) { renameField(w / "vq1.dbf", "I3F", "I3X"); },
         2, {"\"i3f\"", "\"vq1.dbf\""}},
        {"vq1.dbf without r6f", [](const fs::path& w) { renameField(w / "vq1.dbf", "R6F", "R6X"); },
         2, {"\"r6f\"", "\"vq1.dbf\""}},
        {"a memo column in the matrix",
         [](const fs::path& w) { setFieldType(w / "coocc.dbf", "V3", 'M'); }, 2,
         {"\"coocc.dbf\"", "column \"V3\" is a memo field"}},
        {"i3f a date field", [](const fs::path& w) { setFieldType(w / "vq1.dbf", "I3F", 'D'); }, 2,
         {"\"i3f\"", "\"vq1.dbf\"", "is a date field", "needs a numeric field"}},
        {"country a numeric field",
         [](const fs::path& w) { setFieldType(w / "vq1.dbf", "COUNTRY", 'N'); }, 2,
         {"\"country\"", "is a numeric field", "needs a character field"}},
        {"wordcount a character field",
         [](const fs::path& w) { setFieldType(w / "words.dbf", "WORDCOUNT", 'C'); }, 2,
         {"\"wordcount\"", "\"words.dbf\"", "is a character field"}},
        {"words2.dbf without varname",
         [](const fs::path& w) { renameField(w / "words2.dbf", "VARNAME", "VNAME"); }, 2,
         {"\"varname\"", "\"words2.dbf\""}},
        {"a damaged coocc.dbf",
         [](const fs::path& w) { writeBytes(w / "coocc.dbf", readBytes(w / "coocc.dbf").substr(0, 100)); },
         2, {"\"coocc.dbf\""}},
        // Only a name that is not there at all means a run without a matrix.
        {"coocc.dbf a folder",
         [](const fs::path& w) {
             fs::remove(w / "coocc.dbf");
             fs::create_directory(w / "coocc.dbf");
         },
         2, {"cannot open table \"coocc.dbf\": it is a folder"}},
        {"coocc.dbf a symbolic link loop",
         [](const fs::path& w) {
             fs::remove(w / "coocc.dbf");
             fs::create_symlink("loop", w / "coocc.dbf");
             fs::create_symlink("coocc.dbf", w / "loop");
         },
         2, {"cannot open table \"coocc.dbf\": too many levels of symbolic links"}},
        {"coocc.dbf a symbolic link to nothing",
         [](const fs::path& w) {
             fs::remove(w / "coocc.dbf");
             fs::create_symlink("gone.dbf", w / "coocc.dbf");
         },
         2, {"cannot open table \"coocc.dbf\": it is a symbolic link to a file that is not there"}},
    };
    for (const InputFaultCase& c : cases) check(c);
}

// An input must be a regular file (or a link to one). A named pipe is
// refused at once, writer or not, and never waited on: an input table ends
// the run, and "geo.txt" is taken as missing. The pipe stays a pipe.
TEST_F(InputFaults, AnInputThatIsANamedPipeIsRefusedAtOnce) {
    struct PipeCase {
        std::string input;
        bool writer;  // another process holds the pipe open for writing
    };
    const std::vector<PipeCase> pipes = {
        {"geo.txt", false},   {"words.dbf", false}, {"words2.dbf", false},
        {"vq1.dbf", false},   {"coocc.dbf", false}, {"words.dbf", true},
    };
    for (const PipeCase& p : pipes) {
        int writer = -1;
        const std::string what = p.input + " a named pipe" + (p.writer ? " with a writer" : "");
        const bool geocoder = p.input == "geo.txt";
        const InputFaultCase c{
            what.c_str(),
            [&](const fs::path& w) {
                fs::remove(w / p.input);
                ASSERT_EQ(::mkfifo((w / p.input).c_str(), 0644), 0);
                // Read and write: the open neither waits for a reader nor
                // leaves the pipe without a writer.
                if (p.writer) writer = ::open((w / p.input).c_str(), O_RDWR | O_NONBLOCK);
            },
            geocoder ? 1 : 2,
            geocoder ? std::vector<std::string>{"geocoder output \"geo.txt\" cannot be read: it is a "
                                                "named pipe, not a regular file",
                                                "no place to map"}
                     : std::vector<std::string>{"cannot open table \"" + p.input +
                                                "\": it is a named pipe, not a regular file"}};
        check(c, [&](const fs::path& w) {
            EXPECT_TRUE(fs::is_fifo(w / p.input)) << what;
        });
        if (p.writer) {
            EXPECT_GE(writer, 0) << what;
            ::close(writer);
        }
    }
}

// A table the run changes in place that nobody may write (mode 444, in a
// writable folder) is refused as a write is, before any input is changed:
// even a run with the rights of an administrator leaves it as it is.
TEST_F(InputFaults, AReadOnlyTableTheRunChangesEndsTheRunBeforeAnyChange) {
    for (const std::string table : {"words.dbf", "vq1.dbf", "coocc.dbf"}) {
        const std::string what = "a read-only " + table;
        const InputFaultCase c{what.c_str(),
                               [&](const fs::path& w) { fs::permissions(w / table, fs::perms(0444)); },
                               2,
                               {"cannot write table \"" + table + "\": permission denied"}};
        check(c, [&](const fs::path& w) {
            EXPECT_EQ(fs::status(w / table).permissions(), fs::perms(0444)) << what;
        });
    }
}

// The run only reads "words2.dbf" and "geo.txt": read-only, they change
// nothing, and the run is a clean one.
TEST_F(InputFaults, ReadOnlyInputsTheRunOnlyReadsGiveACleanRun) {
    const fs::path source(NORVEL_SOURCE_DIR);
    const testing::FolderBytes expected = testing::folderBytes(source / "tests" / "expected" / "sample");
    TempFolder folder;
    const fs::path work = folder.path() / "work";
    fs::copy(sample_, work);
    fs::permissions(work / "words2.dbf", fs::perms(0444));
    fs::permissions(work / "geo.txt", fs::perms(0444));

    EXPECT_EQ(testing::runProgramWithinPatience(NORVEL_BINARY, work, "</dev/null >../console.txt 2>../errors.txt"),
              0);

    EXPECT_EQ(readBytes(folder.path() / "errors.txt"), "");
    EXPECT_EQ(testing::folderDifferences(expected, testing::folderBytes(work)), "");
}

TEST_F(InputFaults, AnInputThatGivesNothingToWorkOnIsReportedAndTheRunGoesOn) {
    std::vector<InputFaultCase> cases = {
        {"no geo.txt", [](const fs::path& w) { fs::remove(w / "geo.txt"); }, 1,
         {"\"geo.txt\"", "no such file", "no place to map"}},
        {"geo.txt a folder",
         [](const fs::path& w) {
             fs::remove(w / "geo.txt");
             fs::create_directory(w / "geo.txt");
         },
         1, {"\"geo.txt\"", "is a folder", "no place to map"}},
        {"geo.txt a symbolic link loop",
         [](const fs::path& w) {
             fs::remove(w / "geo.txt");
             fs::create_symlink("loop", w / "geo.txt");
             fs::create_symlink("geo.txt", w / "loop");
         },
         1, {"\"geo.txt\"", "too many levels of symbolic links", "no place to map"}},
        {"an empty geo.txt", [](const fs::path& w) { writeBytes(w / "geo.txt", ""); }, 1,
         {"\"geo.txt\"", "is empty", "no place to map"}},
        {"geo.txt without a place",
         [](const fs::path& w) {
             writeBytes(w / "geo.txt", "latitude,longitude,name\n0,0,\"Nowhere, Sea\"\n\n");
         },
         1, {"\"geo.txt\"", "holds no place", "no place to map"}},
        {"vq1.dbf without records", [](const fs::path& w) { keepRecords(w / "vq1.dbf", 0); }, 1,
         {"\"vq1.dbf\"", "no record", "no place to map"}},
        {"words.dbf without records (no matrix)",
         [](const fs::path& w) {
             keepRecords(w / "words.dbf", 0);
             fs::remove(w / "coocc.dbf");
         },
         1, {"\"words.dbf\"", "no record", "only the first place is kept"}},
        {"words2.dbf without records", [](const fs::path& w) { keepRecords(w / "words2.dbf", 0); },
         1, {"\"words2.dbf\"", "no record", "only the first place is kept"}},
        // Every line gives a position, but the whole line lands in it: no
        // place has a name to match.
        {"a tab-delimited geo.txt",
         [](const fs::path& w) {
             std::string bytes = readBytes(w / "geo.txt");
             std::replace(bytes.begin(), bytes.end(), ',', '\t');
             writeBytes(w / "geo.txt", bytes);
         },
         1, {"\"geo.txt\"", "no geocoded line matched a word", "no place to map"}},
        {"a geo.txt whose places match no word",
         [](const fs::path& w) {
             writeBytes(w / "geo.txt", "latitude,longitude,name\n52.1,4.4,\"Atlantis, Sea\"\n1,2,Nowhere\n");
         },
         1, {"\"geo.txt\"", "no geocoded line matched a word", "no place to map"}},
        {"a matrix of 20 records for 32 variables",
         [](const fs::path& w) { keepRecords(w / "coocc.dbf", 20); }, 1,
         {"\"coocc.dbf\"", "20 records for 32 variables", "links of variables 21 to 32 are not read"}},
        {"a matrix of 31 records for 32 variables",
         [](const fs::path& w) { keepRecords(w / "coocc.dbf", 31); }, 1,
         {"\"coocc.dbf\"", "links of variable 32 are not read"}},
    };
    // Permissions do not keep the superuser from reading.
    if (::geteuid() != 0) {
        cases.push_back({"an unreadable geo.txt",
                         [](const fs::path& w) { fs::permissions(w / "geo.txt", fs::perms::none); },
                         1, {"\"geo.txt\"", "permission denied", "no place to map"}});
    }
    for (const InputFaultCase& c : cases) check(c);
}

}  // namespace
}  // namespace norvel
