// Phases 29, 31, 33, 35 and 37: the five significance map files and the
// location list "stata.txt", on small city tables whose z values are given.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/significance_maps.h"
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

// The per-mille sign: the single byte 0x89.
const std::string kPerMille = "\x89";

// Puts a line break before each row, never after: {"a", "b"} gives "\na\nb", and no rows give an
// empty string.
std::string lines(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += "\n" + row;
    return out;
}

// The GPS header row, then each row on its own line; with no rows, the header row alone.
std::string mapFile(const std::vector<std::string>& rows) {
    return std::string(kGpsHeaderRow) + lines(rows);
}

// The tables as the z-tests leave them: the city table in area 3, the GPS
// row table open in area 4, decimals 5.
class SignificanceMaps : public ::testing::Test {
protected:
    // Both tables are written first, then "lines" is opened in area 4 and area 3 selected last, so
    // each pass begins with the city table current.
    void start(const std::vector<CityRecord>& cities) {
        run_ = std::make_unique<norvel::Run>(screen_.console(), errors_, systemFiles());
        Engine& engine = run_->engine;
        engine.setDecimals(5);
        testing::writeGpsRowTable(engine);
        testing::writeCityTable(engine, cities);
        engine.selectArea(4);
        engine.openTable("lines");
        engine.selectArea(3);
    }

    TempFolder folder_;
    testing::CapturedConsole screen_;
    RecordingReporter errors_;
    // Built in start; declared last so it is destroyed before the console and reporter it was
    // given.
    std::unique_ptr<norvel::Run> run_;
};

// Z values around every colour and star boundary as they are stored, equal
// counts, a marked city, a count of 0, a blank country and a value too wide
// for its six characters. Record order; the files follow descending desc.
std::vector<CityRecord> i3Cities() {
    // Ten records in record order; the files list them by descending count, with equal counts
    // (Leiden before Gouda; Delft, Breda, Lyon) kept in record order.
    std::vector<CityRecord> cities(10);
    cities[0] = cityRecord("52.09074", "5.12142", "Utrecht", "Netherlands", 50, 500, 400);
    cities[0].zscore = 1.9604;  // stored 1.960: not above 1.96
    cities[1] = cityRecord("52.16017", "4.49700", "Leiden", "Netherlands", 20, 100, 50);
    cities[1].zscore = 1.961;
    cities[2] = cityRecord("52.01667", "4.70833", "Gouda", "Netherlands", 20, 80, 90);
    cities[2].zscore = 2.576;
    cities[3] = cityRecord("52.00667", "4.35556", "Delft", "Netherlands", 12, 45.5, 30.25);
    cities[3].zscore = 3.29;
    cities[4] = cityRecord("51.58656", "4.77596", "Breda", "Netherlands", 12, 10, 20);
    cities[4].zscore = -3.2904;  // stored -3.290
    cities[5] = cityRecord("45.76404", "4.83566", "Lyon", "France", 12, 0, 25);
    cities[5].zscore = -3.291;
    // Marked deleted, yet the expected files still list Lyon, with three stars.
    cities[5].deleted = true;
    // A z of 10 with a count of 4 gets LimeGreen and no star; the blank country leaves "Lagos, "
    // in the location list.
    cities[6] = cityRecord("6.45407", "3.39467", "Lagos", "", 4, 9.999, 1.001);
    cities[6].zscore = 10;
    cities[7] = cityRecord("48.85660", "2.35220", "Paris", "France", 5, 3, 7);
    cities[7].zscore = -2.577;
    // Padded latitude, longitude and city come out trimmed, while the country keeps its leading
    // blanks: "Nowhere,   Atlantis".
    cities[8] = cityRecord(" 0.0", "0.0 ", " Nowhere ", "  Atlantis", 0, 0, 0);
    // 999.994 rounds to 999.99 and fits six characters; the observed 1000 becomes 1000.00, seven,
    // and is written as asterisks.
    cities[9] = cityRecord("35.6895", "139.69171", "Tokyo", "Japan", 99999, 1000, 999.994);
    cities[9].zscore = -1.5;
    return cities;
}

TEST_F(SignificanceMaps, I3MapAndLocationListByteForByte) {
    start(i3Cities());
    // A total of 1000 leaves the stored values unscaled in the labels, e.g. Utrecht's 500 and 400
    // as 500.00/400.00.
    run_->vars.i3f_tot = Number{1000, kNoWidth, 3};
    writeI3Map(*run_);

    const std::string label = "; " + kPerMille + "I3 (obs/exp = ";
    // The number after the colour matches ln(N + 1) to five decimals in every expected row: N = 50
    // gives 3.93183, N = 0 gives 0.00000.
    const std::vector<std::string> rows = {
        "W,35.6895,139.69171,Tokyo,N = 99999" + label + "******/999.99),Orange,11.51293,,",
        "W,52.09074,5.12142,Utrecht,N = 50" + label + "500.00/400.00),LightGreen,3.93183,,",
        "W,52.16017,4.49700,Leiden,N = 20" + label + "100.00/50.00)*,DarkGreen,3.04452,,",
        "W,52.01667,4.70833,Gouda,N = 20" + label + "80.00/90.00)*,DarkGreen,3.04452,,",
        "W,52.00667,4.35556,Delft,N = 12" + label + "45.50/30.25)**,DarkGreen,2.56495,,",
        "W,51.58656,4.77596,Breda,N = 12" + label + "10.00/20.00)**,Red,2.56495,,",
        "W,45.76404,4.83566,Lyon,N = 12" + label + "0.00/25.00)***,Red,2.56495,,",
        "W,48.85660,2.35220,Paris,N = 5" + label + "3.00/7.00)**,Red,1.79176,,",
        "W,6.45407,3.39467,Lagos,N = 4" + label + "10.00/1.00),LimeGreen,1.60944,,",
        "W,0.0,0.0,Nowhere,N = 0" + label + "0.00/0.00),Grey,0.00000,,",
    };
    // Latitude, longitude and "city, country" separated by semicolons, in the same order as the
    // map rows.
    const std::string locations = lines({
        "latitude;longitude;city",
        "35.6895;139.69171;Tokyo, Japan",
        "52.09074;5.12142;Utrecht, Netherlands",
        "52.16017;4.49700;Leiden, Netherlands",
        "52.01667;4.70833;Gouda, Netherlands",
        "52.00667;4.35556;Delft, Netherlands",
        "51.58656;4.77596;Breda, Netherlands",
        "45.76404;4.83566;Lyon, France",
        "48.85660;2.35220;Paris, France",
        "6.45407;3.39467;Lagos, ",
        "0.0;0.0;Nowhere,   Atlantis",
    });
    EXPECT_EQ(readBytes("ztest.txt"), mapFile(rows));
    EXPECT_EQ(readBytes("stata.txt"), locations);
    // Every captured line is also shown on the console.
    EXPECT_EQ(screen_.text(), "\n" + mapFile(rows) + locations);
    EXPECT_TRUE(errors_.errors.empty());
}

// Label values at the edges of six characters with 2 decimals: rounded half
// away from zero, never with a sign on zero, asterisks from 999.995 up and
// from -99.995 down.
TEST_F(SignificanceMaps, LabelValuesAtTheEdgesOfTheirSixCharacters) {
    // Wide: 999.995 and -99.995 round to 1000.00 and -100.00, seven characters each, so both
    // become asterisks.
    CityRecord wide = cityRecord("1", "1", "Wide", "X", 40, 999.995, -99.995);
    wide.zscore = 2;
    // Edge: 0.005 rounds up to 0.01 and -99.994 to -99.99, which still fits.
    CityRecord edge = cityRecord("2", "2", "Edge", "X", 30, 0.005, -99.994);
    edge.zscore = -2;
    // Tiny: -0.004 gives 0.00 with no sign, -0.005 gives -0.01.
    CityRecord tiny = cityRecord("3", "3", "Tiny", "X", 1, -0.004, -0.005);
    tiny.zscore = 0.5;
    // Given in rising count; the file lists Wide (40), Edge (30), Tiny (1).
    start({tiny, edge, wide});
    run_->vars.i3f_tot = Number{1000, kNoWidth, 3};
    writeI3Map(*run_);

    const std::string label = "; " + kPerMille + "I3 (obs/exp = ";
    EXPECT_EQ(readBytes("ztest.txt"),
              mapFile({"W,1,1,Wide,N = 40" + label + "******/******)*,DarkGreen,3.71357,,",
                       "W,2,2,Edge,N = 30" + label + "0.01/-99.99)*,Red,3.43399,,",
                       "W,3,3,Tiny,N = 1" + label + "0.00/-0.01),LimeGreen,0.69315,,"}));
}

// Three cities carrying values for every pass, one of them with a count of
// 0; the totals as the sums and the I3 per publication test leave them.
std::vector<CityRecord> passCities() {
    // Town's values let each pass pick its own pair: 60 and 40 for the I3 passes, 30 and 20 for
    // the R6 ones.
    CityRecord town = cityRecord("1.5", "2.5", "Town", "X", 10, 60, 40, 0, 30, 20);
    town.zscore = 8.944;
    town.zaverage = 2.052;
    town.zperc = 15.8316;
    town.zscore6 = -2.6;
    // Dorp has no values, so every pass shows 0.00/0.00 except the per-publication one, whose
    // expected part comes from the count.
    CityRecord village = cityRecord("3.5", "4.5", "Dorp", "Y", 6);
    village.zperc = 3.0;
    // A count of 0: the passes that divide by N show 0.00/0.00 for Leeg.
    CityRecord empty = cityRecord("5.5", "6.5", "Leeg", "Z", 0, 5, 3, 0, 2, 1);
    empty.zaverage = 2.5;
    empty.zaverage6 = -2.5;
    return {empty, village, town};
}

struct PassCase {
    std::string name;
    std::function<void(Run&)> pass;
    std::string output;
    std::vector<std::string> rows;
};

TEST_F(SignificanceMaps, EachPassWithItsLabelsValuesAndStars) {
    const std::string pm = kPerMille;
    // RI3R and R6/N divide each value by N: Town's 60 and 40 over 10 give 6.00/4.00, its 30 and 20
    // give 3.00/2.00.
    const std::vector<PassCase> cases = {
        {"I3", writeI3Map, "ztest.txt",
         {"W,1.5,2.5,Town,N = 10; " + pm + "I3 (obs/exp = 300.00/200.00)***,DarkGreen,2.39790,,",
          "W,3.5,4.5,Dorp,N = 6; " + pm + "I3 (obs/exp = 0.00/0.00),Grey,1.94591,,",
          "W,5.5,6.5,Leeg,N = 0; " + pm + "I3 (obs/exp = 25.00/15.00),Grey,0.00000,,"}},
        {"RI3R", writeRi3rMap, "ri3r.txt",
         {"W,1.5,2.5,Town,N = 10; RI3R = (obs/exp) = (6.00/4.00)*,DarkGreen,2.39790,,",
          "W,3.5,4.5,Dorp,N = 6; RI3R = (obs/exp) = (0.00/0.00),Grey,1.94591,,",
          "W,5.5,6.5,Leeg,N = 0; RI3R = (obs/exp) = (0.00/0.00),LimeGreen,0.00000,,"}},
        {"I3 per publication", writeI3PerPublicationMap, "zperc.txt",
         {"W,1.5,2.5,Town,N = 10; " + pm + "I3/" + pm +
              "Pub (obs/exp) = (******/625.00)***,DarkGreen,2.39790,,",
          "W,3.5,4.5,Dorp,N = 6; " + pm + "I3/" + pm +
              "Pub = (obs/exp) = (0.00/375.00)**,DarkGreen,1.94591,,",
          "W,5.5,6.5,Leeg,N = 0; " + pm + "I3/" + pm +
              "Pub = (obs/exp) = (83.33/0.00),Grey,0.00000,,"}},
        {"R6", writeR6Map, "ztest6.txt",
         {"W,1.5,2.5,Town,N = 10; " + pm + "R6 (obs/exp = 200.00/133.33)**,Red,2.39790,,",
          "W,3.5,4.5,Dorp,N = 6; " + pm + "R6 (obs/exp = 0.00/0.00),Grey,1.94591,,",
          "W,5.5,6.5,Leeg,N = 0; " + pm + "R6 (obs/exp = 13.33/6.67),Grey,0.00000,,"}},
        {"R6/N", writeR6PerNMap, "rr6r.txt",
         {"W,1.5,2.5,Town,N = 10; R6/N = (obs/exp) = (3.00/2.00),Grey,2.39790,,",
          "W,3.5,4.5,Dorp,N = 6; R6/N = (obs/exp) = (0.00/0.00),Grey,1.94591,,",
          "W,5.5,6.5,Leeg,N = 0; R6/N = (obs/exp) = (0.00/0.00),OrangeRed,0.00000,,"}},
    };
    start(passCities());
    // With i3f_tot 200, Town's 60 and 40 become 60 × 1000 / 200 = 300.00 and 200.00; r6f_tot 150
    // turns its 30 and 20 into 200.00 and 133.33.
    run_->vars.i3f_tot = Number{200, kNoWidth, 2};
    run_->vars.r6f_tot = Number{150, kNoWidth, 2};
    // sobs and sdesc drive the per-publication pass: observed 60 × 1000 / 60 = 1000.00 is too wide
    // and shows asterisks; expected is N × 1000 / 16, so Dorp's 6 gives 375.00 and Town's 10 gives
    // 625.00.
    run_->vars.sobs = Number{60, kNoWidth, 3};
    run_->vars.sdesc = wholeNumber(16);
    // The passes run one after another on the same Run, each starting from the tables as the
    // previous one left them.
    for (const PassCase& c : cases) {
        c.pass(*run_);
        EXPECT_EQ(readBytes(c.output), mapFile(c.rows)) << c.name;
        // Each pass leaves the city table at its end in count order and the
        // capture closed; the header row stays at hand in area 4.
        EXPECT_TRUE(run_->engine.area(3).atEnd()) << c.name;
        EXPECT_FALSE(run_->channel.captureOn()) << c.name;
    }
    EXPECT_TRUE(errors_.errors.empty());
}

TEST_F(SignificanceMaps, OnlyTheI3PassWritesTheLocationList) {
    start(passCities());
    // No totals are set, since only the file list matters here: none of the four passes creates
    // stata.txt.
    for (auto pass : {writeRi3rMap, writeI3PerPublicationMap, writeR6Map, writeR6PerNMap}) {
        pass(*run_);
    }
    EXPECT_FALSE(std::filesystem::exists("stata.txt"));
}

TEST_F(SignificanceMaps, EmptyCityTableGivesTheHeaderRowAlone) {
    // With no cities each map file is the header row alone, and the location list only its line
    // break and heading.
    start({});
    writeI3Map(*run_);
    writeRi3rMap(*run_);
    writeI3PerPublicationMap(*run_);
    writeR6Map(*run_);
    writeR6PerNMap(*run_);
    for (const char* output : {"ztest.txt", "ri3r.txt", "zperc.txt", "ztest6.txt", "rr6r.txt"}) {
        EXPECT_EQ(readBytes(output), kGpsHeaderRow) << output;
    }
    EXPECT_EQ(readBytes("stata.txt"), "\nlatitude;longitude;city");
}

TEST_F(SignificanceMaps, ZeroTotalsGiveZeroValuesAndOlderFilesAreReplaced) {
    // Older files of 3000 bytes, far longer than the new ones, must leave no tail behind.
    testing::writeBytes("ztest.txt", std::string(3000, 'x'));
    testing::writeBytes("stata.txt", std::string(3000, 'y'));
    CityRecord city = cityRecord("1", "2", "Solo", "Land", 7, 5, 5);
    city.zscore = 0.5;
    start({city});
    writeI3Map(*run_);  // i3f_tot left at 0
    // The zero total gives 0.00/0.00, and z 0.5 gives LightGreen with no star.
    EXPECT_EQ(readBytes("ztest.txt"),
              mapFile({"W,1,2,Solo,N = 7; " + kPerMille +
                       "I3 (obs/exp = 0.00/0.00),LightGreen,2.07944,,"}));
    EXPECT_EQ(readBytes("stata.txt"), lines({"latitude;longitude;city", "1;2;Solo, Land"}));
}

}  // namespace
}  // namespace norvel
