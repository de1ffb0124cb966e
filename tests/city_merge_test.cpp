// Phases 21-24: country by record number, the merge of each city and
// country, width and percentile rank, and the percentile map "ucities.txt".
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dbf_format.h"
#include "run/city_import.h"
#include "run/city_merge.h"
#include "run/norvel.h"
#include "run/run.h"
#include "run/text.h"
#include "support/console_capture.h"
#include "support/dbf_fixture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/table_records.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfFile;
using testing::fixedDate;
using testing::left;
using testing::numberField;
using testing::readBytes;
using testing::RecordingReporter;
using testing::right;
using testing::tableRecords;
using testing::TempFolder;
using testing::textField;
using testing::writeDbf;
using testing::writeBytes;

const std::string kHeaderRow = "type,latitude,longitude,name,desc,color,n,width,end_track";

// One waypoint (city) of a fixture: its place's country in "geo.dbf" and
// its waypoint row's name and count.
struct Waypoint {
    std::string name;
    std::string country;
    std::string count;
};

std::string latitudeOf(std::size_t i) { return std::to_string(10 + i) + ".50000"; }
std::string longitudeOf(std::size_t i) { return "-" + std::to_string(i) + ".25000"; }

std::string gpsInput(const std::vector<Waypoint>& waypoints) {
    std::string file = kHeaderRow;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        file += "\nW," + latitudeOf(i) + "," + longitudeOf(i) + "," + waypoints[i].name +
                ",number = " + waypoints[i].count + ",orange,0.00,,";
    }
    return file;
}

// "geo.dbf" with the place table's seven fields; only `country` is filled.
void writePlaceTable(const std::vector<std::string>& countries) {
    DbfFile geo;
    geo.fields = {numberField("LATIT", 10, 5), numberField("LONGIT", 10, 5), textField("POSTCODE", 120),
                  textField("WORD", 200),      textField("VARNAME", 10),     numberField("COUNT", 6),
                  textField("COUNTRY", 40)};
    for (const std::string& country : countries) {
        geo.rows.push_back({{"0.00000", "0.00000", "", "", "", "0", country}});
    }
    writeDbf("geo.dbf", geo);
}

// A city record after phase 23: the fields phases 20 to 23 fill, every
// other field blank.
std::string cityRecord(std::size_t row, std::string_view city, std::string_view country,
                       std::string_view desc, std::string_view width, std::string_view percrank) {
    return " " + left(latitudeOf(row), 10) + left(longitudeOf(row), 10) + left(city, 40) +
           left(country, 40) + right(desc, 5) + right(width, 5) + right(percrank, 6) +
           std::string(99, ' ');
}

std::string mapRow(std::size_t row, std::string_view city, std::string_view desc,
                   std::string_view colour, std::string_view width) {
    return "\nW," + latitudeOf(row) + "," + longitudeOf(row) + "," + std::string(city) +
           ",number = " + std::string(desc) + "," + std::string(colour) + "," +
           std::string(width) + ",,";
}

class CityMerge : public ::testing::Test {
protected:
    // Phases 17 to 24 on the waypoints, with "geo.dbf" holding the given
    // countries (all the waypoints' countries when none are given).
    void runPhases(const std::vector<Waypoint>& waypoints) {
        std::vector<std::string> countries;
        for (const Waypoint& waypoint : waypoints) countries.push_back(waypoint.country);
        runPhases(waypoints, countries);
    }

    void runPhases(const std::vector<Waypoint>& waypoints, const std::vector<std::string>& countries) {
        writeBytes("inp_gps.txt", gpsInput(waypoints));
        writePlaceTable(countries);
        norvel::Run run(screen_.console(), errors_, systemFiles(), fixedDate);
        run.engine.setDecimals(5);
        normaliseGpsInput(run);
        importGpsRows(run);
        createCityTable(run);
        parseWaypointRows(run);
        copyPlaceCountries(run);
        mergeCities(run);
        rankCities(run);
        writePercentileMap(run);
    }

    // The desc of each city after the merge, in record order.
    std::vector<std::string> counts() {
        std::vector<std::string> descs;
        for (const std::string& record : tableRecords("ucities.dbf")) descs.push_back(record.substr(101, 5));
        return descs;
    }

    TempFolder folder_;
    testing::CapturedConsole screen_;
    RecordingReporter errors_;
};

// Same name in two countries, names differing in case, a nameless record,
// and waypoints beyond the last place (blank country) that merge together.
TEST_F(CityMerge, OneRecordPerCityAndCountryWithItsFirstWaypoint) {
    runPhases({{"Leiden", "Netherlands", "3"},
               {"Paris", "France", "2"},
               {"Paris", "United States", "4"},
               {"paris", "France", "1"},
               {"Leiden", "Netherlands", "4"},
               {"123", "Netherlands", "9"},
               {"Lagos", "", "2"},
               {"Lagos", "", "5"}},
              {"Netherlands", "France", "United States", "France", "Netherlands", "Netherlands"});

    EXPECT_EQ(tableRecords("ucities.dbf"),
              (std::vector<std::string>{
                  cityRecord(0, "Leiden", "Netherlands", "7", "1.95", "100.00"),
                  cityRecord(1, "Paris", "France", "2", "0.69", "40.00"),
                  cityRecord(2, "Paris", "United States", "4", "1.39", "60.00"),
                  cityRecord(3, "paris", "France", "1", "0.00", "20.00"),
                  cityRecord(6, "Lagos", "", "7", "1.95", "100.00"),
              }));
    EXPECT_EQ(readBytes("ucities.txt"), kHeaderRow + mapRow(0, "Leiden", "7", "red", "1.95") +
                                            mapRow(6, "Lagos", "7", "red", "1.95") +
                                            mapRow(2, "Paris", "4", "cyan", "1.39") +
                                            mapRow(1, "Paris", "2", "blue", "0.69") +
                                            mapRow(3, "paris", "1", "blue", "0.00"));
    EXPECT_TRUE(errors_.errors.empty());
}

// Names that differ only in letter case stand next to each other in the
// merge order and still give two cities.
TEST_F(CityMerge, LetterCaseSeparatesCities) {
    runPhases({{"Oslo", "Norway", "2"}, {"oslo", "Norway", "3"}, {"Oslo", "norway", "4"}});
    EXPECT_EQ(counts(), (std::vector<std::string>{"    2", "    3", "    4"}));
}

// The first record's own count decides: 0 or less gives the city 1,
// whatever its other records hold.
TEST_F(CityMerge, AFirstRecordWithoutCountGivesTheCityOne) {
    runPhases({{"Alpha", "X", "0"},
               {"Beta", "X", "0"},
               {"Alpha", "X", "5"},
               {"Gamma", "X", "3"},
               {"Gamma", "X", "0"},
               {"Delta", "X", "-2"},
               {"Delta", "X", "6"},
               {"Eps", "X", "-2"}});
    EXPECT_EQ(counts(), (std::vector<std::string>{"    1", "    1", "    3", "    1", "    1"}));
    const std::vector<std::string> records = tableRecords("ucities.dbf");
    EXPECT_EQ(records[1].substr(106, 5), " 0.00");  // width of a count of 1
}

// Equal counts share one rank and keep the order of their first waypoint
// rows in the map file.
TEST_F(CityMerge, TiedCountsShareTheirRank) {
    runPhases({{"Small", "X", "5"}, {"Large", "X", "10"}, {"Other", "X", "5"}});
    EXPECT_EQ(tableRecords("ucities.dbf"),
              (std::vector<std::string>{cityRecord(0, "Small", "X", "5", "1.61", "66.67"),
                                        cityRecord(1, "Large", "X", "10", "2.30", "100.00"),
                                        cityRecord(2, "Other", "X", "5", "1.61", "66.67")}));
    EXPECT_EQ(readBytes("ucities.txt"), kHeaderRow + mapRow(1, "Large", "10", "red", "2.30") +
                                            mapRow(0, "Small", "5", "cyan", "1.61") +
                                            mapRow(2, "Other", "5", "cyan", "1.61"));
}

TEST_F(CityMerge, ASingleCityRanksFirst) {
    runPhases({{"Leiden", "Netherlands", "12"}});
    EXPECT_EQ(readBytes("ucities.txt"), kHeaderRow + mapRow(0, "Leiden", "12", "red", "2.48"));
}

TEST_F(CityMerge, NoCityLeavesTheHeaderRowAlone) {
    runPhases({});
    EXPECT_TRUE(tableRecords("ucities.dbf").empty());
    EXPECT_EQ(readBytes("ucities.txt"), kHeaderRow);
    EXPECT_TRUE(errors_.errors.empty());
}

// 296 of 299 cities share the smallest count: 100 * 296 / 299 = 98.9966,
// stored as 99.00, which is "red".
TEST_F(CityMerge, TheColourFollowsTheRankAsStored) {
    std::vector<Waypoint> waypoints;
    for (int i = 0; i < 299; ++i) waypoints.push_back({"City" + std::to_string(i), "X", i < 3 ? "2" : "1"});
    runPhases(waypoints);
    const std::vector<std::string> records = tableRecords("ucities.dbf");
    ASSERT_EQ(records.size(), 299u);
    EXPECT_EQ(records[0].substr(111, 6), "100.00");
    EXPECT_EQ(records[3].substr(111, 6), " 99.00");
    const std::string map = readBytes("ucities.txt");
    EXPECT_EQ(map.find(",fuchsia,"), std::string::npos);
    EXPECT_NE(map.find(mapRow(298, "City298", "1", "red", "0.00")), std::string::npos);
}

// The colour bands on ranks stored directly into a city table.
TEST(PercentileMap, ColourBandsOfTheStoredRank) {
    TempFolder folder;
    testing::CapturedConsole screen;
    RecordingReporter errors;
    const std::pair<double, const char*> bands[] = {
        {100, "red"},     {99, "red"},      {98.996, "red"},     {98.99, "fuchsia"},
        {95, "fuchsia"},  {94.99, "pink"},  {90, "pink"},        {89.99, "orange"},
        {75, "orange"},   {74.99, "cyan"},  {50, "cyan"},        {49.99, "blue"},
        {0.01, "blue"},
    };
    std::string expected = kHeaderRow;
    {
        norvel::Run run(screen.console(), errors, systemFiles(), fixedDate);
        run.engine.setDecimals(5);
        writeBytes("inp_gps.txt", kHeaderRow);
        normaliseGpsInput(run);
        importGpsRows(run);
        createCityTable(run);
        WorkArea& cities = run.engine.area(2);
        int count = 100;
        for (const auto& [rank, colour] : bands) {
            cities.appendBlank();
            cities.setText("city", "C" + std::to_string(count));
            cities.setNumber("desc", wholeNumber(count));
            cities.setNumber("percrank", Number{rank, kNoWidth, 3});
            expected += "\nW,,,C" + std::to_string(count) + ",number = " + std::to_string(count) + "," +
                        colour + ",0.00,,";
            --count;
        }
        writePercentileMap(run);
    }
    EXPECT_EQ(readBytes("ucities.txt"), expected);
    EXPECT_TRUE(errors.errors.empty());
}

// A merged count beyond 99999 is reported and leaves `desc` blank: the
// city then counts 0.
TEST_F(CityMerge, AMergedCountTooWideIsReportedAndReadsZero) {
    runPhases({{"Huge", "X", "60000"}, {"Tiny", "X", "5"}, {"Huge", "X", "50000"}});
    EXPECT_EQ(tableRecords("ucities.dbf"),
              (std::vector<std::string>{cityRecord(0, "Huge", "X", "", "0.00", "50.00"),
                                        cityRecord(1, "Tiny", "X", "5", "1.61", "100.00")}));
    EXPECT_EQ(readBytes("ucities.txt"), kHeaderRow + mapRow(1, "Tiny", "5", "red", "1.61") +
                                            mapRow(0, "Huge", "0", "cyan", "0.00"));
    ASSERT_EQ(errors_.errors.size(), 1u);
    EXPECT_EQ(errors_.errors[0].code, ErrorCode::NumberTooWide);
    EXPECT_EQ(errors_.errors[0].severity, Severity::Recoverable);
}

// A percentile map that cannot be written is reported; the run goes on and
// the city table is complete.
TEST_F(CityMerge, AMapThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    std::filesystem::create_directory("ucities.txt");
    writeBytes("ucities.txt/keep", "x");
    runPhases({{"Leiden", "Netherlands", "12"}});
    ASSERT_EQ(errors_.errors.size(), 1u);
    EXPECT_EQ(errors_.errors[0].code, ErrorCode::CannotWriteOutput);
    EXPECT_EQ(errors_.errors[0].severity, Severity::Recoverable);
    EXPECT_NE(errors_.errors[0].text.find("\"ucities.txt\""), std::string::npos) << errors_.errors[0].text;
    EXPECT_EQ(counts(), std::vector<std::string>{"   12"});
}

// Names cut to 40 characters by the import merge when their cut names agree.
TEST_F(CityMerge, NamesCutByTheImportMergeOnTheirCutName) {
    const std::string stem(40, 'L');
    runPhases({{stem + "one", "X", "2"}, {stem + "two", "X", "3"}});
    EXPECT_EQ(counts(), std::vector<std::string>{"    5"});
    EXPECT_EQ(errors_.errors.size(), 2u);
}

// The sample folder through the whole run: "lines.dbf" holds the non-blank
// lines of "inp_gps.txt" in order, each city has the country of its own
// place (phase 10 wrote it from the word), and the percentile map is exact.
TEST(SampleCities, LinesCountriesAndPercentileMap) {
    TempFolder folder;
    std::filesystem::copy(std::filesystem::path(NORVEL_SOURCE_DIR) / "examples" / "sample",
                          folder.path());
    testing::CapturedConsole screen;
    RecordingReporter errors;
    {
        norvel::Run run(screen.console(), errors, systemFiles(), fixedDate);
        norvel::norvel(run);
    }
    EXPECT_TRUE(errors.errors.empty());

    std::vector<std::string> gpsLines;
    std::istringstream gpsInput(readBytes("inp_gps.txt"));
    for (std::string line; std::getline(gpsInput, line);) {
        if (!line.empty()) gpsLines.push_back(" " + left(line, 150));
    }
    EXPECT_EQ(tableRecords("lines.dbf"), gpsLines);

    std::vector<std::string> countries;
    for (const std::string& record : tableRecords("ucities.dbf")) {
        countries.push_back(std::string(trimRight(record.substr(61, 40))));
    }
    EXPECT_EQ(countries,
              (std::vector<std::string>{
                  "Netherlands", "Netherlands", "France", "United Kingdom", "Germany", "Spain",
                  "Italy", "Sweden", "Austria", "Poland", "MA, United States", "NY, United States",
                  "IL, United States", "CA, United States", "Canada", "Mexico", "Brazil",
                  "Argentina", "Chile", "Japan", "China", "China", "South Korea", "Singapore",
                  "India", "Iran", "South Africa", "Kenya", "Egypt", "Nigeria", "Australia",
                  "New Zealand"}));

    EXPECT_EQ(readBytes("ucities.txt"),
              "type,latitude,longitude,name,desc,color,n,width,end_track\n"
              "W,51.50735,-0.12776,London,number = 48,red,3.87,,\n"
              "W,39.90421,116.40740,Beijing,number = 46,fuchsia,3.83,,\n"
              "W,40.71278,-74.00597,New York,number = 36,pink,3.58,,\n"
              "W,42.36008,-71.05888,Boston,number = 35,pink,3.56,,\n"
              "W,48.85661,2.35222,Paris,number = 31,orange,3.43,,\n"
              "W,35.68949,139.69171,Tokyo,number = 26,orange,3.26,,\n"
              "W,31.23039,121.47370,Shanghai,number = 23,orange,3.14,,\n"
              "W,52.52001,13.40495,Berlin,number = 21,orange,3.04,,\n"
              "W,37.56654,126.97797,Seoul,number = 20,orange,3.00,,\n"
              "W,40.41678,-3.70379,Madrid,number = 19,cyan,2.94,,\n"
              "W,41.87811,-87.62980,Chicago,number = 18,cyan,2.89,,\n"
              "W,37.87159,-122.27274,Berkeley,number = 16,cyan,2.77,,\n"
              "W,-33.86882,151.20930,Sydney,number = 16,cyan,2.77,,\n"
              "W,59.32932,18.06858,Stockholm,number = 14,cyan,2.64,,\n"
              "W,48.20817,16.37382,Vienna,number = 12,cyan,2.48,,\n"
              "W,43.65323,-79.38318,Toronto,number = 12,cyan,2.48,,\n"
              "W,52.36757,4.90414,Amsterdam,number = 11,cyan,2.40,,\n"
              "W,-23.55052,-46.63331,Sao Paulo,number = 11,cyan,2.40,,\n"
              "W,12.97160,77.59456,Bangalore,number = 11,cyan,2.40,,\n"
              "W,1.35208,103.81984,Singapore,number = 10,blue,2.30,,\n"
              "W,-34.60368,-58.38156,Buenos Aires,number = 8,blue,2.08,,\n"
              "W,41.90278,12.49637,Rome,number = 7,blue,1.95,,\n"
              "W,52.22968,21.01223,Warsaw,number = 7,blue,1.95,,\n"
              "W,-33.92487,18.42406,Cape Town,number = 7,blue,1.95,,\n"
              "W,-36.84846,174.76333,Auckland,number = 6,blue,1.79,,\n"
              "W,52.16011,4.49701,Leiden,number = 5,blue,1.61,,\n"
              "W,-33.44889,-70.66927,Santiago,number = 5,blue,1.61,,\n"
              "W,35.68920,51.38897,Tehran,number = 5,blue,1.61,,\n"
              "W,30.04442,31.23571,Cairo,number = 5,blue,1.61,,\n"
              "W,19.43261,-99.13321,Mexico City,number = 4,blue,1.39,,\n"
              "W,6.52438,3.37921,Lagos,number = 3,blue,1.10,,\n"
              "W,-1.29207,36.82195,Nairobi,number = 1,blue,0.00,,");
}

}  // namespace
}  // namespace norvel
