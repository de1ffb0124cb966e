// The spine of the run: the help text, the reset between the two halves,
// the end, and the process's exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/field_rows.h"
#include "run/norvel.h"
#include "run/run_sequence.h"
#include "support/console_capture.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

using testing::RecordingReporter;
using testing::TempFolder;

// The bytes each clear puts on a terminal console; the help test expects one before and one after
// the thirteen lines.
constexpr char kClear[] = "\x1b[2J\x1b[H";

// The help text as the console draws it, each line after its line break,
// written by hand in tests/fixtures/help_text.txt.
std::string expectedHelpLines() {
    return testing::readBytes(std::filesystem::path(NORVEL_SOURCE_DIR) / "tests" / "fixtures" /
                              "help_text.txt");
}

TEST(HelpText, ThirteenLinesWithTheirTrailingBlanks) {
    const auto& lines = helpText();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "This program reads an output file of http://www.gpsvisualizer.com/geocoder/, ");
    EXPECT_EQ(lines[4], "at http://www.gpsvisualizer.com/map_input?form=data. ");
    EXPECT_EQ(lines[6], "The input file should be named \"geo.txt\". ");
    EXPECT_EQ(lines[10], "http://www.example.org/maps/index). If coocc.dbf is present, this file");
    EXPECT_EQ(lines[11], "is used for including the network data.");
    for (int empty : {5, 7, 12}) EXPECT_EQ(lines[empty], "") << "line " << empty + 1;
    for (int blankEnded : {0, 1, 2, 3, 4, 6, 8, 9}) {
        EXPECT_EQ(lines[blankEnded].back(), ' ') << "line " << blankEnded + 1;
    }
}

TEST(HelpText, ShownBetweenTwoClearsOnATerminalAndWrittenToNoFile) {
    TempFolder folder;
    testing::CapturedConsole screen{/*terminal=*/true};
    RecordingReporter errors;
    {
        // The Run lives in its own block so it is gone before the screen and the folder are
        // checked.
        norvel::Run run(screen.console(), errors, systemFiles());
        showHelpText(run);
    }
    EXPECT_EQ(screen.text(), kClear + expectedHelpLines() + kClear);
    // Nothing at all in the folder: showing help creates no table, index or capture file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    EXPECT_TRUE(errors.errors.empty());
}

TEST(HelpText, PlainLinesWhenTheConsoleIsNoTerminal) {
    TempFolder folder;
    testing::CapturedConsole screen;
    RecordingReporter errors;
    {
        norvel::Run run(screen.console(), errors, systemFiles());
        showHelpText(run);
    }
    EXPECT_EQ(screen.text(), expectedHelpLines());
}

// A small city table with some records marked deleted, made through the
// engine as the run makes it.
void writeMarkedCityTable(Engine& engine) {
    // The single character field of width 40 gives 41-byte records, a deletion flag byte first,
    // and a 65-byte header: 32 bytes plus 33 for one field descriptor and its end mark.
    engine.selectArea(2);
    const FieldRow fields[] = {{"city", 'c', 40, 0}};
    createTableWithFields(engine, "ucities", "temp", fields);
    WorkArea& cities = engine.current();
    for (const char* name : {"Leiden", "Paris", "Lagos"}) {
        cities.appendBlank();
        cities.setText("city", name);
    }
    // Records are counted from 1: Leiden (1) and Lagos (3) are marked, Paris stays unmarked.
    cities.goToRecord(1);
    cities.deleteRecord();
    cities.goToRecord(3);
    cities.deleteRecord();
    engine.closeAllTables();
}

TEST(EndOfRun, ClearsEveryDeletionMarkOfTheCityTableAndKeepsTheRecords) {
    TempFolder folder;
    testing::CapturedConsole screen;
    RecordingReporter errors;
    {
        norvel::Run run(screen.console(), errors, systemFiles());
        writeMarkedCityTable(run.engine);
        // Reopened in area 3 with an index on city, so endRun meets an open table with an index as
        // well as the marks.
        run.engine.selectArea(3);
        run.engine.openTable("ucities");
        run.engine.current().createIndex("desc", IndexKey::onField("city"));
        endRun(run);
        for (int area = 1; area <= Engine::kAreaCount; ++area) {
            EXPECT_FALSE(run.engine.area(area).hasTable()) << "area " << area;
        }
    }
    const std::string bytes = testing::readBytes("ucities.dbf");
    // 65 + 3 × 41 = 188 bytes: all three records are kept, so the marks are cleared rather than
    // the records removed; each record's first byte is its flag, blank when unmarked.
    const int headerLength = 32 * 1 + 33;
    const int recordLength = 41;
    ASSERT_EQ(bytes.size(), static_cast<std::size_t>(headerLength + 3 * recordLength));
    for (int record = 0; record < 3; ++record) {
        EXPECT_EQ(bytes[headerLength + record * recordLength], ' ') << "record " << record + 1;
    }
    // Byte 66 starts the first record's field, so Leiden is still first and the record order is
    // unchanged.
    EXPECT_EQ(bytes.substr(headerLength + 1, 6), "Leiden");
    EXPECT_TRUE(errors.errors.empty());
}

TEST(Reset, LetsGoOfEverythingButTheDecimalsSetting) {
    TempFolder folder;
    testing::CapturedConsole screen;
    RecordingReporter errors;
    // Not in a block: the checks below read the Run's own state after the reset, not the disk.
    norvel::Run run(screen.console(), errors, systemFiles());
    writeMarkedCityTable(run.engine);
    run.engine.selectArea(4);
    run.engine.openTable("ucities");
    // Decimals 5 is the one setting the reset must keep; the table, variables and capture set
    // below must all be let go.
    run.engine.setDecimals(5);
    run.vars.vcoocc = true;
    run.vars.vcount2 = wholeNumber(3);
    run.channel.openCaptureFile("temp.txt");
    run.channel.setCapture(true);

    resetBetweenHalves(run);

    EXPECT_FALSE(run.engine.area(4).hasTable());
    EXPECT_FALSE(run.vars.vcoocc);
    EXPECT_EQ(run.vars.vcount2.value, 0.0);
    EXPECT_FALSE(run.channel.captureOn());
    EXPECT_TRUE(run.channel.consoleOutput());
    EXPECT_EQ(run.engine.decimals(), 5);
    EXPECT_EQ(run.engine.selectedArea(), 4);
}

// The exit status and what is on disk when the run ends, for run bodies
// that complete, report a recoverable error, or are ended by one.
struct StatusCase {
    const char* name;
    // Run at the end of each body, after the Accra record is appended, so even a throw comes after
    // the last change to the table.
    std::function<void(norvel::Run&)> extra;
    ExitStatus status;
};

TEST(Process, ExitStatusTellsCompletedFromEndedAndTablesAreCompleteOnDisk) {
    // Same reporter call, different severity: the recoverable error still completes, with errors,
    // while the fatal one ends the run.
    const RunError overflow{ErrorCode::NumberTooWide, "value 123456 too wide", Severity::Recoverable, "desc"};
    const RunError missing{ErrorCode::CannotOpenTable, "cannot open table", Severity::Fatal, "x.dbf"};
    const StatusCase cases[] = {
        {"completed", [](norvel::Run&) {}, ExitStatus::Completed},
        {"completed after an error", [&](norvel::Run& run) { run.errors.report(overflow); }, ExitStatus::CompletedWithErrors},
        {"ended by an error", [&](norvel::Run& run) { run.errors.report(missing); }, ExitStatus::Ended},
        {"ended by a fault", [](norvel::Run&) { throw std::runtime_error("out of memory"); }, ExitStatus::Ended},
    };
    for (const StatusCase& c : cases) {
        TempFolder folder;
        testing::CapturedConsole screen;
        RecordingReporter errors;
        const ExitStatus status = runProcess(screen.console(), errors, systemFiles(), systemDate, [&](norvel::Run& run) {
            writeMarkedCityTable(run.engine);
            run.engine.selectArea(1);
            run.engine.openTable("ucities");
            run.engine.current().appendBlank();
            run.engine.current().setText("city", "Accra");
            c.extra(run);
        });
        EXPECT_EQ(status, c.status) << c.name;
        // The record appended just before the end is in the file, with the
        // header counting it.
        const std::string bytes = testing::readBytes("ucities.dbf");
        // 65-byte header plus 4 × 41 = 229 bytes, in every case, the thrown fault included.
        ASSERT_EQ(bytes.size(), 65u + 4 * 41) << c.name;
        // Byte 4 is the low byte of the header's little-endian record count, here 4.
        EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 4) << c.name;
        // Offset 65 + 3 × 41 + 1 = 189 skips the header, three records and the fourth record's
        // flag byte.
        EXPECT_EQ(bytes.substr(65 + 3 * 41 + 1, 5), "Accra") << c.name;
    }
}

// The built program, run as a user runs it: in a folder, with whatever
// arguments, no terminal and no standard input.
struct ProcessResult {
    int status;
    std::string errorText;
};

// Standard input is empty and both output streams go to files in the current folder, removed after
// reading so the folder again holds only what the program wrote.
ProcessResult runNorvel(const std::string& arguments) {
    const int status = testing::runProgram(NORVEL_BINARY, std::filesystem::current_path(),
                                           arguments + " </dev/null >out.txt 2>err.txt");
    ProcessResult result{status, testing::readBytes("err.txt")};
    std::filesystem::remove("out.txt");
    std::filesystem::remove("err.txt");
    return result;
}

TEST(Process, AFolderWithoutItsTablesEndsTheRunWithStatus2AndNamesTheTable) {
    TempFolder folder;
    // Neither the bare call nor one with flags and a file name changes the outcome in a folder
    // with no tables.
    for (const std::string arguments : {"", "--help -x geo.txt"}) {
        const ProcessResult result = runNorvel(arguments);
        EXPECT_EQ(result.status, static_cast<int>(ExitStatus::Ended)) << arguments;
        EXPECT_NE(result.errorText.find("cannot open table"), std::string::npos) << result.errorText;
        EXPECT_NE(result.errorText.find(".dbf"), std::string::npos) << result.errorText;
    }
}

// The console piped into a program that reads nothing and is gone (as in
// "norvel | head -1"): the run still completes and writes its tables.
TEST(Process, AConsoleThatNobodyReadsDoesNotEndTheRun) {
    TempFolder folder;
    std::filesystem::copy(std::filesystem::path(NORVEL_SOURCE_DIR) / "examples" / "sample",
                          folder.path());
    // The subshell sends errors to err.txt and writes the program's own exit status to status.txt;
    // its standard output goes into true, which reads nothing and exits.
    const std::string command = std::string("('") + NORVEL_BINARY +
                                "' 2>err.txt </dev/null; echo $? >status.txt) | true";
    // The pipeline's status is that of true, so 0 here says only that the shell ran; status.txt
    // carries the program's.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testing::readBytes("status.txt"), "0\n") << testing::readBytes("err.txt");
    // The city table is written last: complete, with no record marked.
    const std::string cities = testing::readBytes("ucities.dbf");
    // 609 = 32 × 18 + 33, the header for 18 fields by the same reckoning as 32 × 1 + 33 above;
    // each record is 216 bytes.
    ASSERT_GT(cities.size(), 609u);
    // Only bytes 4 and 5 of the count are read, so the check holds for tables of up to 65535
    // records.
    const long count = static_cast<unsigned char>(cities[4]) + 256 * static_cast<unsigned char>(cities[5]);
    EXPECT_EQ(cities.size(), 609u + static_cast<std::size_t>(count) * 216);
    EXPECT_GT(count, 0);
    for (long record = 0; record < count; ++record) {
        EXPECT_EQ(cities[609 + record * 216], ' ') << "record " << record + 1;
    }
}

}  // namespace
}  // namespace norvel
