// Text outputs that cannot be written are reported and never taken for
// made: an earlier file of that name stays as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "run/formats/capture.h"
#include "run/formats/captured_output.h"
#include "run/gps_input.h"
#include "run/norvel.h"
#include "run/outputs.h"
#include "support/console_capture.h"
#include "support/dbf_fixture.h"
#include "support/faulty_files.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::PhaseRun;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// A folder of the file's name: nothing can create or replace that file.
void block(const std::string& name) {
    std::filesystem::create_directory(name);
    writeBytes(std::filesystem::path(name) / "keep", "x");
}

void captureLines(PhaseRun& phase) {
    beginCapture(phase.run.channel);
    phase.run.channel.printLine("first line");
    phase.run.channel.printLine("second line");
    endCapture(phase.run.channel);
}

TEST(Outputs, AFinishedOutputIsMadeWithoutAReport) {
    TempFolder folder;
    PhaseRun phase;
    captureLines(phase);
    finishCapturedOutput(phase.run, "cities.paj", Replacements::Standard);
    EXPECT_EQ(readBytes("cities.paj"), "first line\nsecond line");
    EXPECT_TRUE(phase.errors.errors.empty());
}

TEST(Outputs, AnOutputThatCannotBeReplacedIsReportedAndTheRunGoesOn) {
    TempFolder folder;
    PhaseRun phase;
    captureLines(phase);
    block("cities.paj");
    finishCapturedOutput(phase.run, "cities.paj", Replacements::Standard);
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    const RunError& error = phase.errors.errors[0];
    EXPECT_EQ(error.code, ErrorCode::CannotWriteOutput);
    EXPECT_EQ(error.severity, Severity::Recoverable);
    EXPECT_NE(error.text.find("\"cities.paj\""), std::string::npos) << error.text;
    EXPECT_TRUE(std::filesystem::is_directory("cities.paj"));
}

TEST(Outputs, ACaptureFileThatLostItsLinesMakesNoOutput) {
    TempFolder folder;
    PhaseRun phase;
    writeBytes("cities.kml", "an earlier overlay");
    block("temp.txt");
    captureLines(phase);
    finishCapturedOutput(phase.run, "cities.kml", Replacements::Overlay);
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    EXPECT_EQ(phase.errors.errors[0].code, ErrorCode::CannotWriteOutput);
    EXPECT_NE(phase.errors.errors[0].text.find("temp.txt"), std::string::npos);
    EXPECT_EQ(readBytes("cities.kml"), "an earlier overlay") << "not replaced by an empty copy";
}

// An output captured under its own name is written beside its place and
// takes it when the capture ends: until then, and for good when it cannot
// be written whole (reported with the file and the reason), the earlier
// file stays; no temporary file is left either way.
TEST(Outputs, ACapturedOutputTakesItsPlaceWhenItEndsOrIsReported) {
    struct Case {
        const char* what;
        bool blocked;      // a folder of the output's name
        FileCall failing;  // the first call of this kind fails...
        long k;            // ...when k is 1
        const char* after;     // "nonconn.txt" afterwards; nullptr: the folder
        const char* reason;    // in the report; nullptr: no report
    };
    const Case cases[] = {
        {"written", false, FileCall::Write, 0, "\n3\n4", nullptr},
        {"cannot be created", false, FileCall::Create, 1, "earlier", "permission denied"},
        {"a write fails", false, FileCall::Write, 1, "earlier", "permission denied"},
        {"the flush fails", false, FileCall::Flush, 1, "earlier", "permission denied"},
        {"cannot replace a folder", true, FileCall::Write, 0, nullptr, "\"nonconn.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.blocked) {
            block("nonconn.txt");
        } else {
            writeBytes("nonconn.txt", "earlier");
        }
        testing::CapturedConsole screen;
        testing::RecordingReporter errors;
        testing::FaultyFiles files(c.failing, c.k, EACCES);
        norvel::Run run(screen.console(), errors, files, testing::fixedDate);
        {
            CapturedOutput output(run.channel, run.errors, "nonconn.txt");
            run.channel.printLine("3");
            run.channel.printLine("4");
            if (!c.blocked) {
                EXPECT_EQ(readBytes("nonconn.txt"), "earlier") << "replaced before the capture ended";
            }
            output.end();
        }
        EXPECT_FALSE(run.channel.captureOn());
        if (c.after) {
            EXPECT_EQ(readBytes("nonconn.txt"), c.after);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory("nonconn.txt"));
        }
        if (c.reason) {
            ASSERT_EQ(errors.errors.size(), 1u);
            EXPECT_EQ(errors.errors[0].code, ErrorCode::CannotWriteOutput);
            EXPECT_EQ(errors.errors[0].severity, Severity::Recoverable);
            EXPECT_NE(errors.errors[0].text.find("\"nonconn.txt\""), std::string::npos) << errors.errors[0].text;
            EXPECT_NE(errors.errors[0].text.find(c.reason), std::string::npos) << errors.errors[0].text;
        } else {
            EXPECT_TRUE(errors.errors.empty());
        }
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
        EXPECT_EQ(entries, 1) << "a temporary file was left";
    }
}

// A captured output that a step leaves unended (the run ended by an error)
// is dropped: the earlier file stays, and no temporary file is left.
TEST(Outputs, ACapturedOutputNeverEndedLeavesTheEarlierFile) {
    TempFolder folder;
    writeBytes("stata.txt", "earlier");
    PhaseRun phase;
    {
        CapturedOutput output(phase.run.channel, phase.run.errors, "stata.txt");
        phase.run.channel.printLine("half");
    }
    phase.run.clearAll();
    EXPECT_EQ(readBytes("stata.txt"), "earlier");
    EXPECT_TRUE(phase.errors.errors.empty());
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(Outputs, AGpsInputFileThatCannotBeWrittenEndsTheRun) {
    TempFolder folder;
    PhaseRun phase;
    captureLines(phase);
    block("inp_gps.txt");
    EXPECT_THROW(finishGpsInput(phase.run), RunEnded)
        << "the second half would build the city table from nothing";
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    EXPECT_EQ(phase.errors.errors[0].severity, Severity::Fatal);
    EXPECT_NE(phase.errors.errors[0].text.find("inp_gps.txt"), std::string::npos);
}

// While a run holds its outputs (as every whole run does), an output that no
// later phase reads is written whole at once but takes its place only when
// the run ends: the earlier file stays until then, a run ended by an error
// still gets the outputs made before the error, and a flush that fails at
// the end is reported, keeping the earlier file and leaving no temporary file.
TEST(Outputs, HeldOutputsTakeTheirPlacesWhenTheRunEnds) {
    struct Case {
        const char* what;
        bool endsByError;
        long failingFlush;  // 0: none fails
        ExitStatus status;
        const char* paj;    // "cities.paj" afterwards
    };
    const Case cases[] = {
        {"completed", false, 0, ExitStatus::Completed, "first line\nsecond line"},
        {"ended by an error", true, 0, ExitStatus::Ended, "first line\nsecond line"},
        {"flush fails at the end", false, 1, ExitStatus::CompletedWithErrors, "earlier"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        writeBytes("cities.paj", "earlier");
        testing::CapturedConsole screen;
        testing::RecordingReporter errors;
        testing::FaultyFiles files(FileCall::Flush, c.failingFlush, EIO);
        std::string duringRun;
        const ExitStatus status = runProcess(
            screen.console(), errors, files, testing::fixedDate,
            [&](norvel::Run& run) {
                beginCapture(run.channel);
                run.channel.printLine("first line");
                run.channel.printLine("second line");
                endCapture(run.channel);
                finishCapturedOutput(run, "cities.paj", Replacements::Standard);
                duringRun = readBytes("cities.paj");
                if (c.endsByError) reportFatal(run.errors, ErrorCode::CannotWriteOutput, "stop", "");
            });
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(duringRun, "earlier") << c.what;
        EXPECT_EQ(readBytes("cities.paj"), c.paj) << c.what;
        if (c.failingFlush > 0) {
            ASSERT_EQ(errors.errors.size(), 1u) << c.what;
            EXPECT_EQ(errors.errors[0].code, ErrorCode::CannotWriteOutput);
            EXPECT_NE(errors.errors[0].text.find("\"cities.paj\""), std::string::npos) << errors.errors[0].text;
            EXPECT_NE(errors.errors[0].text.find("input/output error"), std::string::npos) << errors.errors[0].text;
        }
        int entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++entries;
        EXPECT_EQ(entries, 2) << c.what;  // cities.paj and the capture file
    }
}

// A report at the end that ends the run (as the answer "end" on a terminal
// does) skips nothing: every held output is put in place before any is
// reported, and a table changed in place by a run that ended by an error
// keeps its earlier bytes.
TEST(Outputs, AReportThatEndsTheRunAtTheEndSkipsNoOutputAndNoRollback) {
    TempFolder folder;
    testing::DbfFile input;
    input.fields = {testing::textField("CITY", 10)};
    input.rows = {{{"Accra"}}};
    testing::writeDbf("vq1.dbf", input);
    const std::string inputBytes = readBytes("vq1.dbf");
    writeBytes("cities.paj", "earlier");
    writeBytes("vosview.net", "earlier");
    testing::CapturedConsole screen;
    testing::RecordingReporter errors;
    errors.endsOnEveryReport = true;
    testing::FaultyFiles files(FileCall::Flush, 1, EIO);  // the first held output's flush
    const ExitStatus status = runProcess(
        screen.console(), errors, files, testing::fixedDate,
        [&](norvel::Run& run) {
            for (const char* output : {"cities.paj", "vosview.net"}) {
                beginCapture(run.channel);
                run.channel.printLine(output);
                endCapture(run.channel);
                finishCapturedOutput(run, output, Replacements::Standard);
            }
            run.engine.openTable("vq1");
            run.engine.current().setText("CITY", "Changed");
            reportFatal(run.errors, ErrorCode::CannotWriteOutput, "stop", "");
        });
    EXPECT_EQ(status, ExitStatus::Ended);
    EXPECT_EQ(readBytes("cities.paj"), "earlier");
    EXPECT_EQ(readBytes("vosview.net"), "vosview.net");
    EXPECT_EQ(readBytes("vq1.dbf"), inputBytes);
    ASSERT_EQ(errors.errors.size(), 2u);
    EXPECT_NE(errors.errors[1].text.find("\"cities.paj\""), std::string::npos) << errors.errors[1].text;
}

}  // namespace
}  // namespace norvel
