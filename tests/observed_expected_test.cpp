// Phases 25-26: observed and expected I3 and R6 sums per city through the
// match key, the relative deviation and the Pearson residual.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dbf_format.h"
#include "run/observed_expected.h"
#include "run/run.h"
#include "support/console_capture.h"
#include "support/dbf_fixture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/statistics_fixture.h"
#include "support/table_records.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::dbfBytes;
using testing::DbfFile;
using testing::left;
using testing::numberField;
using testing::readBytes;
using testing::RecordingReporter;
using testing::right;
using testing::tableRecords;
using testing::TempFolder;
using testing::textField;
using testing::writeDbf;

// A city as phase 24 leaves it: name, country and count.
struct City {
    std::string city;
    std::string country;
    int desc;
};

// A record of the country table, its indicators as the file holds them.
struct CountryRow {
    std::string country;
    std::string i3f;
    std::string r6f;
    bool deleted = false;
};

// The country table as the sibling tool writes it, with widths of its own:
// keys of `keyWidth` characters, i3f N8.2 and r6f N7.1, an end-of-file byte.
DbfFile countryTable(const std::vector<CountryRow>& rows, int keyWidth = 25) {
    DbfFile vq1;
    vq1.fields = {textField("COUNTRY", keyWidth), textField("COUNTRY2", keyWidth),
                  numberField("I3F", 8, 2), numberField("R6F", 7, 1)};
    for (const CountryRow& row : rows) {
        vq1.rows.push_back({{row.country, row.country, row.i3f, row.r6f}, row.deleted});
    }
    vq1.endOfFileByte = true;
    return vq1;
}

void writeCityTable(Engine& engine, const std::vector<City>& cities) {
    engine.selectArea(2);
    createTableWithFields(engine, "ucities", "temp", cityTableFields());
    WorkArea& table = engine.current();
    for (const City& city : cities) {
        table.appendBlank();
        table.setText("city", city.city);
        table.setText("country", city.country);
        table.setNumber("desc", wholeNumber(city.desc));
    }
}

// The record phases 25 and 26 leave: the six values they store (blank
// where given empty), every field before them as phase 24 left it.
struct Sums {
    std::string observed, expected, residual, percent, observed6, expected6;
};

std::string cityRecord(bool marked, const City& city, const Sums& sums) {
    return (marked ? "*" : " ") + std::string(20, ' ') + left(city.city, 40) +
           left(city.country, 40) + right(std::to_string(city.desc), 5) + std::string(11, ' ') +
           right(sums.observed, 9) + right(sums.expected, 9) + right(sums.residual, 9) +
           right(sums.percent, 9) + std::string(27, ' ') + right(sums.observed6, 9) +
           right(sums.expected6, 9) + std::string(18, ' ');
}

class ObservedExpected : public ::testing::Test {
protected:
    // Writes both tables, closes them as phase 24 leaves nothing the phases
    // read, and runs phases 25 and 26.
    void runPhases(const std::vector<City>& cities, const std::vector<CountryRow>& rows,
                   int keyWidth = 25) {
        writeCityTable(run_.engine, cities);
        writeDbf("vq1.dbf", countryTable(rows, keyWidth));
        computeI3Sums(run_);
        for (int area = 1; area <= Engine::kAreaCount; ++area) {
            EXPECT_FALSE(run_.engine.area(area).hasTable()) << "area " << area << " after phase 25";
        }
        computeR6Sums(run_);
        run_.engine.flushAll();
    }

    TempFolder folder_;
    testing::CapturedConsole screen_;
    RecordingReporter errors_;
    norvel::Run run_{screen_.console(), errors_, systemFiles(), testing::fixedDate};

    void SetUp() override { run_.engine.setDecimals(5); }
    ~ObservedExpected() override { run_.clearAll(); }
};

// The worked example (12.5 observed, 3.3 expected) beside the match key
// rules: letter case, an empty country, keys that only begin with the
// city's key, and records marked deleted before the run.
TEST_F(ObservedExpected, SumsPerCityThroughTheMatchKey) {
    const std::vector<City> cities = {{"leiden", "Netherlands", 33},
                                      {"Paris", "France", 900},
                                      {"Lagos", "", 30},
                                      {"Berlin", "Germany", 37}};
    const std::vector<CountryRow> rows = {{"LEIDEN, NETHERLANDS", "10.00", "1.0", true},
                       {"PARIS, FRANCE", "80.00", "0.0"},
                       {"LEIDEN, NETHERLANDS", "2.50", "2.5"},
                       {"BERLIN, GERMANYX", "3.00", "1.0"},
                       {"BERLIN, GERMANY EAST", "4.00", "1.0", true},
                       {"PARIS, FRANCE", "", ""},
                       {"LAGOS,", "0.50", "0.5"}};
    runPhases(cities, rows);

    EXPECT_EQ(tableRecords("ucities.dbf"),
              (std::vector<std::string>{
                  cityRecord(false, cities[0], {"12.500", "3.300", "5.064", "2.788", "3.500", "0.198"}),
                  cityRecord(true, cities[1], {"80.000", "90.000", "-1.054", "-0.111", "0.000", "5.400"}),
                  cityRecord(true, cities[2], {"0.000", "3.000", "-1.732", "-1.000", "0.000", "0.180"}),
                  cityRecord(true, cities[3], {"0.000", "3.700", "-1.924", "-1.000", "0.000", "0.222"}),
              }));
    // The country table changed in place: its marks cleared, its header's
    // date set, every other byte (the end-of-file byte too) as it was.
    std::string vq1 = dbfBytes(testing::changedOnFixedDate(countryTable(rows)));
    dbf::Layout layout;
    ASSERT_TRUE(dbf::readLayout(vq1, layout).ok());
    for (std::size_t i = 0; i < rows.size(); ++i) vq1[layout.headerLength + i * layout.recordLength] = ' ';
    EXPECT_EQ(readBytes("vq1.dbf"), vq1);

    EXPECT_DOUBLE_EQ(run_.vars.desc_tot.value, 1000);
    EXPECT_EQ(run_.vars.desc_tot.decimals, 0);
    EXPECT_DOUBLE_EQ(run_.vars.i3f_tot.value, 100);
    EXPECT_EQ(run_.vars.i3f_tot.decimals, 2);
    EXPECT_DOUBLE_EQ(run_.vars.r6f_tot.value, 6);
    EXPECT_EQ(run_.vars.r6f_tot.decimals, 1);

    // Handed to the chi-square report: the city table current in area 3, in
    // physical order, the country table in area 2.
    EXPECT_EQ(run_.engine.selectedArea(), 3);
    EXPECT_EQ(run_.engine.area(3).alias(), "ucities");
    EXPECT_TRUE(run_.engine.area(3).atEnd());
    EXPECT_EQ(run_.engine.area(2).alias(), "vq1");
    EXPECT_TRUE(errors_.errors.empty());
}

// A match key longer than the country table's key field never matches,
// although the seek finds the key that equals its first characters.
TEST_F(ObservedExpected, AKeyLongerThanTheKeyFieldFindsNothing) {
    const std::vector<City> cities = {{"Amsterdam", "Netherlands", 1}, {"Ede", "NL", 1}};
    runPhases(cities, {{"AMSTERDAM, N", "5.00", "1.0"}, {"EDE, NL", "2.00", "1.0"}}, 12);
    const std::vector<std::string> records = tableRecords("ucities.dbf");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], cityRecord(true, cities[0], {"0.000", "3.500", "-1.871", "-1.000", "0.000", "1.000"}));
    EXPECT_EQ(records[1], cityRecord(false, cities[1], {"2.000", "3.500", "-0.802", "-0.429", "1.000", "1.000"}));
}

struct ArithmeticCase {
    const char* what;
    std::vector<City> cities;
    std::vector<CountryRow> rows;
    Sums first;  // of the first city
};

// Values stored rounded and read back rounded; a division by zero, and the
// square root of a negative expected value, give 0.
TEST(ObservedExpectedArithmetic, DeviationAndResidual) {
    const ArithmeticCase cases[] = {
        {"observed equals expected", {{"A", "X", 1}, {"B", "X", 1}},
         {{"A, X", "2.00", "1.0"}, {"B, X", "2.00", "1.0"}}, {"2.000", "2.000", "0.000", "0.000", "1.000", "1.000"}},
        {"no count at all: the expected value is 0", {{"A", "X", 0}, {"B", "X", 0}},
         {{"A, X", "2.00", "1.0"}, {"B, X", "2.00", "1.0"}}, {"2.000", "0.000", "0.000", "0.000", "1.000", "0.000"}},
        {"a negative expected value has no residual", {{"A", "X", 1}, {"B", "X", 1}},
         {{"A, X", "-4.00", "1.0"}, {"B, X", "-2.00", "1.0"}}, {"-4.000", "-3.000", "0.000", "0.333", "1.000", "1.000"}},
        {"the expected value is read back rounded", {{"A", "X", 1}, {"B", "X", 2}},
         {{"A, X", "1.00", "1.0"}, {"B, X", "0.01", "1.0"}}, {"1.000", "0.337", "1.142", "1.967", "1.000", "0.667"}},
    };
    for (const ArithmeticCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        testing::CapturedConsole screen;
        RecordingReporter errors;
        {
            norvel::Run run(screen.console(), errors, systemFiles());
            run.engine.setDecimals(5);
            writeCityTable(run.engine, c.cities);
            writeDbf("vq1.dbf", countryTable(c.rows));
            computeI3Sums(run);
            computeR6Sums(run);
        }
        EXPECT_EQ(tableRecords("ucities.dbf").at(0).substr(1 + 20 + 80 + 5 + 11),
                  cityRecord(false, c.cities[0], c.first).substr(1 + 20 + 80 + 5 + 11));
        EXPECT_TRUE(errors.errors.empty());
    }
}

TEST_F(ObservedExpected, AnEmptyCityTableStillTotalsTheIndicators) {
    runPhases({}, {{"A, X", "1.50", "2.0"}, {"B, Y", "2.00", "0.5", true}});
    EXPECT_TRUE(tableRecords("ucities.dbf").empty());
    EXPECT_DOUBLE_EQ(run_.vars.desc_tot.value, 0);
    EXPECT_DOUBLE_EQ(run_.vars.i3f_tot.value, 3.5);
    EXPECT_DOUBLE_EQ(run_.vars.r6f_tot.value, 2.5);
    EXPECT_EQ(tableRecords("vq1.dbf")[1][0], ' ');
}

// Sums beyond the 9.3 fields are reported and leave the fields blank;
// later steps read them as 0, so the city is marked and the deviations
// are 0.
TEST_F(ObservedExpected, SumsTooWideAreReportedAndReadZero) {
    const std::vector<City> cities = {{"Big", "X", 1}};
    runPhases(cities, {{"BIG, X", "60000.00", "1.0"}, {"BIG, X", "50000.00", "1.0"}});
    EXPECT_EQ(tableRecords("ucities.dbf"),
              std::vector<std::string>{cityRecord(true, cities[0], {"", "", "0.000", "0.000", "2.000", "2.000"})});
    ASSERT_EQ(errors_.errors.size(), 2u);
    for (const RunError& error : errors_.errors) {
        EXPECT_EQ(error.code, ErrorCode::NumberTooWide);
        EXPECT_EQ(error.severity, Severity::Recoverable);
    }
}

// A country table whose key or indicator has the wrong type ends the run
// with an error naming the file and the field.
TEST_F(ObservedExpected, ACountryTableWithoutItsFieldsEndsTheRun) {
    writeCityTable(run_.engine, {{"A", "X", 1}});
    DbfFile vq1;
    vq1.fields = {numberField("COUNTRY", 5), numberField("I3F", 8, 2), numberField("R6F", 7, 1)};
    vq1.rows.push_back({{"1", "1.00", "1.0"}});
    writeDbf("vq1.dbf", vq1);
    EXPECT_THROW(computeI3Sums(run_), RunEnded);
    ASSERT_EQ(errors_.errors.size(), 1u);
    EXPECT_EQ(errors_.errors[0].severity, Severity::Fatal);
    EXPECT_NE(errors_.errors[0].text.find("vq1.dbf"), std::string::npos);
    EXPECT_NE(errors_.errors[0].text.find("country"), std::string::npos);
}

TEST(MatchKey, CityCommaBlankCountryUpperCased) {
    EXPECT_EQ(cityMatchKey("leiden   ", "Netherlands  "), "LEIDEN, NETHERLANDS");
    EXPECT_EQ(cityMatchKey("Lagos", "     "), "LAGOS, ");
    EXPECT_EQ(cityMatchKey("\xE9vora", "Portugal"), "\xE9VORA, PORTUGAL");
    EXPECT_EQ(cityMatchKey(" Ede", "nl"), " EDE, NL");
}

}  // namespace
}  // namespace norvel
