// Phase 27: the chi-square map file "inp_chsq.txt", the report "chisq.txt"
// and the report on the console, on small city tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "run/chisquare_report.h"
#include "support/console_capture.h"
#include "support/recording_reporter.h"
#include "support/statistics_fixture.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::CityRecord;
using testing::cityRecord;
using testing::kGpsHeaderRow;
using testing::readBytes;
using testing::RecordingReporter;
using testing::TempFolder;

// The report as it stands in "chisq.txt", for the two value texts.
std::string reportBytes(const std::string& chiSquare, const std::string& cities) {
    return "\n    The chisquare value is " + chiSquare +  //
           "\n    The N of cases is      " + cities +     //
           "\n"
           "\n    This information is written to the file chisq.txt. "
           "\n    The input file for gps-visualizer is inp_chsq.txt. "
           "\n"
           "\n    In this case all citations equal or above "
           "\n    are included given the parameters chosen (percentile)."
           "\n";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// Cities around every colour boundary, with equal counts, marked records and
// expected values around the five-character limit. Record order here; the
// map follows descending desc.
std::vector<CityRecord> boundaryCities() {
    std::vector<CityRecord> cities(10);
    cities[0] = cityRecord("48.85660", "2.35220", "Paris", "France", 12, 12.5, 3.2, 5.199);
    cities[1] = cityRecord("52.16017", "4.49700", "Leiden", "Netherlands", 20, 40, 20, 4.472);
    cities[2] = cityRecord("52.01667", "4.70833", "Gouda", "Netherlands", 12, 6.96, 5, 1.960);
    cities[3] = cityRecord("52.00667", "4.35556", "Delft", "Netherlands", 12, 9.385, 5, 1.961);
    cities[4] = cityRecord("52.38084", "4.63683", "Haarlem", "Netherlands", 7, 0.617, 5, -1.960);
    cities[5] = cityRecord("51.58656", "4.77596", "Breda", "Netherlands", 7, 1.2, 6, -1.961);
    cities[6] = cityRecord("6.45407", "3.39467", "Lagos", "Nigeria", 3, 0, 4.999, -3.000);
    cities[6].deleted = true;
    cities[7] = cityRecord("52.09074", "5.12142", "Utrecht", "Netherlands", 50, 999.949, 999.949, 0);
    cities[8] = cityRecord("45.76404", "4.83566", "Lyon", "France", 40, 0, 999.950, -31.622);
    cities[8].deleted = true;
    cities[9] = cityRecord(" 52.07667", "4.29861 ", " Den Haag ", "Netherlands", 1, 11.7, 4.999, 3.000);
    return cities;
}

const std::vector<std::string> kBoundaryRows = {
    "W,52.09074,5.12142,Utrecht, top-10% (obs/exp)= (999.949/999.9),Grey,1.000,,",
    "W,45.76404,4.83566,Lyon, top-10% (obs/exp)= (0.000/*****) *,Red,1000.950,,",
    "W,52.16017,4.49700,Leiden, top-10% (obs/exp)= (40.000/20.0) *,DarkGreen,21.000,,",
    "W,48.85660,2.35220,Paris, top-10% (obs/exp)= (12.500/3.2),LimeGreen,10.300,,",
    "W,52.01667,4.70833,Gouda, top-10% (obs/exp)= (6.960/5.0),LightGreen,2.960,,",
    "W,52.00667,4.35556,Delft, top-10% (obs/exp)= (9.385/5.0) *,DarkGreen,5.385,,",
    "W,52.38084,4.63683,Haarlem, top-10% (obs/exp)= (0.617/5.0),Orange,5.383,,",
    "W,51.58656,4.77596,Breda, top-10% (obs/exp)= (1.200/6.0) *,Red,5.800,,",
    "W,6.45407,3.39467,Lagos, top-10% (obs/exp)= (0.000/5.0),OrangeRed,5.999,,",
    "W,52.07667,4.29861,Den Haag, top-10% (obs/exp)= (11.700/5.0),LimeGreen,7.701,,",
};

// A run in the state the observed and expected sums leave: city table in
// area 3, GPS row table on disk, decimals 5.
class ChiSquareReport : public ::testing::Test {
protected:
    void start(bool terminal, const std::vector<CityRecord>& cities) {
        screen_.emplace(terminal);
        run_ = std::make_unique<norvel::Run>(screen_->console(), errors_, systemFiles());
        run_->engine.setDecimals(5);
        testing::writeGpsRowTable(run_->engine, {"W,1,2,ignored,number = 1,red,0.69,,"});
        testing::writeCityTable(run_->engine, cities);
    }

    TempFolder folder_;
    std::optional<testing::CapturedConsole> screen_;
    RecordingReporter errors_;
    std::unique_ptr<norvel::Run> run_;
};

TEST_F(ChiSquareReport, WritesMapFileAndReportByteForByte) {
    start(false, boundaryCities());
    writeChiSquareReport(*run_);

    const std::string map = std::string(kGpsHeaderRow) + "\n" + joined(kBoundaryRows);
    const std::string report = reportBytes("1080.35351", "        10");
    EXPECT_EQ(readBytes("inp_chsq.txt"), map);
    EXPECT_EQ(readBytes("chisq.txt"), report);
    // Off a terminal the report lines simply follow the map rows.
    EXPECT_EQ(screen_->text(), "\n" + map + report);
    EXPECT_TRUE(errors_.errors.empty());
}

TEST_F(ChiSquareReport, ClearsTheTerminalAndStartsTheReportOnRowEleven) {
    start(true, boundaryCities());
    writeChiSquareReport(*run_);

    const std::string map = std::string(kGpsHeaderRow) + "\n" + joined(kBoundaryRows);
    const std::string clearAndPosition = "\x1b[2J\x1b[H\x1b[11;2H\x1b[K";
    EXPECT_EQ(screen_->text(),
              "\n" + map + clearAndPosition + reportBytes("1080.35351", "        10"));
}

TEST_F(ChiSquareReport, EmptyCityTableGivesHeaderRowAndZeroes) {
    start(false, {});
    writeChiSquareReport(*run_);

    EXPECT_EQ(readBytes("inp_chsq.txt"), kGpsHeaderRow);
    EXPECT_EQ(readBytes("chisq.txt"), reportBytes("         0", "         0"));
}

TEST_F(ChiSquareReport, LeavesCitiesOrderedByCountForTheZTests) {
    start(false, boundaryCities());
    writeChiSquareReport(*run_);

    Engine& engine = run_->engine;
    EXPECT_EQ(engine.selectedArea(), 3);
    WorkArea& cities = engine.area(3);
    EXPECT_TRUE(cities.atEnd());
    std::vector<std::string> order;
    for (cities.goTop(); !cities.atEnd(); cities.skipRecords()) {
        order.emplace_back(cities.text("city").substr(0, 5));
    }
    const std::vector<std::string> expected = {"Utrec", "Lyon ", "Leide", "Paris", "Gouda",
                                               "Delft", "Haarl", "Breda", "Lagos", " Den "};
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(engine.area(4).hasTable());
    EXPECT_EQ(engine.area(4).text("line").substr(0, kGpsHeaderRow.size()), kGpsHeaderRow);
    EXPECT_TRUE(std::filesystem::exists("desc.idx"));
    // Capture is over: a later line reaches no file.
    EXPECT_FALSE(run_->channel.captureOn());
}

TEST_F(ChiSquareReport, ReplacesOlderOutputs) {
    testing::writeBytes("inp_chsq.txt", std::string(2000, 'x'));
    testing::writeBytes("chisq.txt", std::string(2000, 'y'));
    start(false, {cityRecord("1", "2", "Solo", "X", 5, 5, 5, 0)});
    writeChiSquareReport(*run_);

    EXPECT_EQ(readBytes("inp_chsq.txt"), std::string(kGpsHeaderRow) +
                                             "\nW,1,2,Solo, top-10% (obs/exp)= (5.000/5.0),Grey,1.000,,");
    EXPECT_EQ(readBytes("chisq.txt"), reportBytes("   0.00000", "         1"));
}

// Sums that an overflow left blank read 0: the observed value 0.000, and a
// blank residual is grey and adds nothing to the chi-square value.
TEST_F(ChiSquareReport, BlankSumsReadAsZero) {
    CityRecord blank = cityRecord("1", "2", "Blank", "X", 9, 0, 6.25);
    blank.observed.reset();
    blank.residual.reset();
    CityRecord counted = cityRecord("3", "4", "Counted", "X", 3, 1, 2, -0.707);
    start(false, {blank, counted});
    writeChiSquareReport(*run_);

    EXPECT_EQ(readBytes("inp_chsq.txt"),
              std::string(kGpsHeaderRow) +
                  "\nW,1,2,Blank, top-10% (obs/exp)= (0.000/6.3),Grey,7.250,,"
                  "\nW,3,4,Counted, top-10% (obs/exp)= (1.000/2.0),OrangeRed,2.000,,");
    // 0.707 squared is 0.499849.
    EXPECT_EQ(readBytes("chisq.txt"), reportBytes("   0.49985", "         2"));
}

struct ReportCase {
    Number chiSquare;
    Number cities;
    std::string line1;
    std::string line2;
};

TEST(ChiSquareReportLines, ValuesRightAlignedInTenCharactersAndNeverCut) {
    const std::vector<ReportCase> cases = {
        {wholeNumber(0), wholeNumber(0), "    The chisquare value is          0",
         "    The N of cases is               0"},
        {Number{4.87654, kNoWidth, 5}, wholeNumber(3), "    The chisquare value is    4.87654",
         "    The N of cases is               3"},
        {Number{99999980.000001, kNoWidth, 5}, wholeNumber(123456789012.0),
         "    The chisquare value is 99999980.00000", "    The N of cases is      123456789012"},
    };
    for (const ReportCase& c : cases) {
        const std::vector<std::string> lines = chiSquareReportLines(c.chiSquare, c.cities);
        ASSERT_EQ(lines.size(), 9u);
        EXPECT_EQ(lines[0], c.line1);
        EXPECT_EQ(lines[1], c.line2);
    }
}

}  // namespace
}  // namespace norvel
