// A read that fails in the middle of a file is never taken for its end:
// the step that meets it names the file and the reason, and makes no
// output of the part read before it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/field_rows.h"
#include "platform/files.h"
#include "platform/fixed_import.h"
#include "run/city_import.h"
#include "run/formats/capture.h"
#include "run/formats/finishing_copy.h"
#include "run/input_checks.h"
#include "run/input_preparation.h"
#include "run/outputs.h"
#include "run/run.h"
#include "support/console_capture.h"
#include "support/dbf_fixture.h"
#include "support/faulty_files.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

namespace fs = std::filesystem;
using testing::FaultyFiles;
using testing::readBytes;
using testing::TempFolder;
using testing::writeBytes;

// Lines enough for three reads of 64 KiB: a failure can fall on the first
// block, one in the middle or the last, short one.
std::string threeBlocksOfLines() {
    // Lines are added until the text reaches 150 KiB, and each line holds the size reached so far,
    // so no two lines are alike; at 64 KiB a read, that gives two full reads and a short third one
    // of about 22 KiB.
    std::string text;
    while (text.size() < 150 * 1024) text += "line of text " + std::to_string(text.size()) + "\n";
    return text;
}

void writeImportedText() {
    writeBytes("in.txt", threeBlocksOfLines());
}

// The table gets one 40-character text field, and the fixed import then reads in.txt into it, so
// the reads made for in.txt are the ones the test makes fail.
void importLines(Run& run) {
    run.engine.selectArea(1);
    createTableWithFields(run.engine, "t", "temp", std::vector<FieldRow>{{"line", 'c', 40, 0}});
    appendFromFixed(run.engine.current(), "in.txt");
}

// The earlier cities.paj is what the recoverable case expects to find unchanged after the
// finishing copy fails.
void writeCapture() {
    writeBytes("temp.txt", "\n" + threeBlocksOfLines());
    writeBytes("cities.paj", "earlier");
}

void finishCapturedCities(Run& run) { finishCapturedOutput(run, "cities.paj", Replacements::Standard); }

// inp2.txt starts out holding "earlier"; after a failed read of inp_gps.txt the case expects it to
// be gone, not left over from that earlier source.
void writeGpsInput() {
    writeBytes("inp_gps.txt", threeBlocksOfLines());
    writeBytes("inp2.txt", "earlier");
}

// geo2.txt starts out holding "earlier"; after a failed read of geo.txt the case expects it to be
// empty.
void writeGeocoderOutput() {
    writeBytes("geo.txt", threeBlocksOfLines());
    writeBytes("geo2.txt", "earlier");
}

// The place import, finding no place, reports why the geocoder output gave
// none.
void copyGeocoderOutput(Run& run) {
    // reportNoPlace is called only when the geocoder read did not succeed, so the clean run
    // records no error and a failed read records exactly one.
    normaliseGeocoderOutput(run);
    if (!run.vars.geocoderRead.ok()) reportNoPlace(run);
}

// 1600 rows of a 100-character field make at least 160,000 bytes of field data, more than two
// reads of 64 KiB (131,072 bytes), so opening the table needs three reads or more.
testing::DbfFile largeTable() {
    testing::DbfFile table;
    table.fields = {testing::textField("CITY", 100)};
    for (int row = 0; row < 1600; ++row) table.rows.push_back({{"city " + std::to_string(row)}});
    return table;
}

void writeTable() { testing::writeDbf("t.dbf", largeTable()); }

void openTable(Run& run) {
    run.engine.selectArea(1);
    run.engine.openTable("t");
}

// setUp writes its files under relative names into the current folder, and step then runs against
// them; code, severity and said are what the one reported error must carry.
struct ReadCase {
    const char* what;
    const char* source;  // the file whose read fails
    void (*setUp)();
    void (*step)(Run&);
    ErrorCode code;
    Severity severity;
    const char* said;
    // The file the step makes (none: the run ends, whatever the table holds)
    // and its bytes after the failure (none: missing).
    const char* output;
    std::optional<std::string> outputAfter;
};

std::vector<ReadCase> readCases() {
    return {
        {"the line import", "in.txt", writeImportedText, importLines, ErrorCode::CannotReadFile,
         Severity::Fatal, "cannot read \"in.txt\": input/output error", nullptr, std::nullopt},
        {"the finishing copy of a capture", "temp.txt", writeCapture, finishCapturedCities,
         ErrorCode::CannotWriteOutput, Severity::Recoverable,
         "cannot write \"cities.paj\": cannot read \"temp.txt\": input/output error; an earlier file "
         "of that name stays as it was",
         "cities.paj", "earlier"},
        {"the line-end copy of the GPS input", "inp_gps.txt", writeGpsInput, normaliseGpsInput,
         ErrorCode::CannotReadFile, Severity::Fatal,
         "cannot read \"inp_gps.txt\": input/output error; the city table is built from \"inp2.txt\"",
         "inp2.txt", std::nullopt},
        {"the line-end copy of the geocoder output", "geo.txt", writeGeocoderOutput, copyGeocoderOutput,
         ErrorCode::NothingToRead, Severity::Recoverable,
         "geocoder output \"geo.txt\" cannot be read: input/output error; there is no place to map, "
         "and every map, network and city output is written without places",
         "geo2.txt", ""},
        {"a table's open", "t.dbf", writeTable, openTable, ErrorCode::CannotOpenTable, Severity::Fatal,
         "cannot read \"t.dbf\": input/output error", "t.dbf", testing::dbfBytes(largeTable())},
    };
}

struct StepResult {
    std::vector<RunError> errors;
    bool ended = false;
};

// Each call builds a fresh Run over the given files. The Run is destroyed at the end of the inner
// block before the errors are copied, so anything reported while it is torn down is counted as
// well.
StepResult runStep(const ReadCase& c, FileSystem& files) {
    testing::CapturedConsole screen;
    testing::RecordingReporter errors;
    StepResult result;
    {
        Run run(screen.console(), errors, files, testing::fixedDate);
        try {
            c.step(run);
        } catch (const RunEnded&) {
            result.ended = true;
        }
    }
    result.errors = errors.errors;
    return result;
}

// A step that fails must remove its temporary file, so any name in the current folder that holds
// kTemporaryMarker counts as one left behind.
bool temporaryFileLeft() {
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        if (entry.path().filename().string().find(kTemporaryMarker) != std::string::npos) return true;
    }
    return false;
}

// A first, clean run counts how many reads the source takes; then each read k is failed in turn on
// a fresh folder. With three reads, for example, the step runs three more times: failing the first
// read, then the second, then the third.
TEST(ReadFaults, EveryFailedReadOfAFileIsReportedAndLeavesNoShortOutput) {
    for (const ReadCase& c : readCases()) {
        SCOPED_TRACE(c.what);
        long reads = 0;
        {
            TempFolder folder;
            c.setUp();
            FaultyFiles counting;
            const StepResult clean = runStep(c, counting);
            EXPECT_TRUE(clean.errors.empty()) << clean.errors[0].text;
            // at() throws if the source was never read, which ends the case as a test failure.
            reads = counting.callsByFile(FileCall::Read).at(c.source);
            ASSERT_GE(reads, 3) << "the source is read in several blocks";
        }
        for (long k = 1; k <= reads; ++k) {
            SCOPED_TRACE("read " + std::to_string(k) + " of " + std::to_string(reads));
            TempFolder folder;
            c.setUp();
            // Only the k-th read of the source fails, with EIO, which the reports name as an
            // input/output error.
            FaultyFiles faulty(FileCall::Read, c.source, k, EIO);
            const StepResult failed = runStep(c, faulty);
            ASSERT_TRUE(faulty.failed());
            ASSERT_EQ(failed.errors.size(), 1u);
            EXPECT_EQ(failed.errors[0].code, c.code);
            EXPECT_EQ(failed.errors[0].severity, c.severity);
            EXPECT_EQ(failed.errors[0].text, c.said);
            // The step ends the run exactly when the error it reports is fatal.
            EXPECT_EQ(failed.ended, c.severity == Severity::Fatal);
            if (!c.output) {
                // nothing made
            } else if (c.outputAfter) {
                EXPECT_EQ(readBytes(c.output), *c.outputAfter);
            } else {
                EXPECT_FALSE(fs::exists(c.output)) << c.output << " is left from an earlier source";
            }
            EXPECT_FALSE(temporaryFileLeft());
        }
    }
}

// The capture file still being written is read under its temporary name;
// a failed read names the capture file the user knows.
TEST(ReadFaults, AFailedReadOfTheOpenCaptureNamesTheCaptureFile) {
    for (const FileCall call : {FileCall::Open, FileCall::Read}) {
        TempFolder folder;
        writeBytes("cities.paj", "earlier");
        // The first call of the chosen kind fails with EIO; the check below shows that this call
        // is made on the temporary name.
        FaultyFiles faulty(call, 1, EIO);
        testing::CapturedConsole screen;
        testing::RecordingReporter errors;
        norvel::Run run(screen.console(), errors, faulty, testing::fixedDate);
        beginCapture(run.channel);
        // The captured text is large enough that reading it back takes several reads.
        run.channel.printLine(threeBlocksOfLines());
        const Status copied = finishCapture(run.files, "cities.paj", Replacements::Standard,
                                            run.channel.captureFileOnDisk(kCaptureFile));
        ASSERT_TRUE(faulty.failed());
        EXPECT_NE(faulty.failedSubject(), "temp.txt") << "the temporary version is read";
        EXPECT_EQ(copied.toString(), call == FileCall::Read
                                         ? "cannot write \"cities.paj\": cannot read \"temp.txt\": "
                                           "input/output error"
                                         : "cannot open \"temp.txt\": input/output error");
        // In both cases the earlier cities.paj is left as it was.
        EXPECT_EQ(readBytes("cities.paj"), "earlier");
    }
}

}  // namespace
}  // namespace norvel
