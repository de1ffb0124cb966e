// Text outputs that cannot be written are reported and never taken for
// made: an earlier file of that name stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/formats/capture.h"
#include "run/gps_input.h"
#include "run/outputs.h"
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

TEST(Outputs, AnOutputCapturedUnderItsOwnNameThatCannotBeCreatedIsReported) {
    TempFolder folder;
    PhaseRun phase;
    block("nonconn.txt");
    phase.run.channel.openCaptureFile("nonconn");
    phase.run.channel.setCapture(true);
    phase.run.channel.printLine("3");
    phase.run.channel.openCaptureFile("");
    checkCapturedOutput(phase.run, "nonconn");
    ASSERT_EQ(phase.errors.errors.size(), 1u);
    EXPECT_NE(phase.errors.errors[0].text.find("\"nonconn\""), std::string::npos);

    // A later capture of the same name that succeeds is not reported.
    std::filesystem::remove_all("nonconn.txt");
    phase.run.channel.openCaptureFile("nonconn");
    phase.run.channel.openCaptureFile("");
    checkCapturedOutput(phase.run, "nonconn");
    EXPECT_EQ(phase.errors.errors.size(), 1u);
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

}  // namespace
}  // namespace norvel
