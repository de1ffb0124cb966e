// Phases 17-20: "inp_gps.txt" read back into the GPS row table "lines.dbf"
// and the city table "ucities.dbf".
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dbf_format.h"
#include "run/city_import.h"
#include "run/run.h"
#include "support/console_capture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/table_records.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::left;
using testing::readBytes;
using testing::readTableFile;
using testing::RecordingReporter;
using testing::right;
using testing::TableFile;
using testing::TempFolder;
using testing::writeBytes;

const std::string kHeaderRow = "type,latitude,longitude,name,desc,color,n,width,end_track";

// A table file read back; it holds nothing after its records.
TableFile readTable(const std::string& name) {
    TableFile table = readTableFile(name);
    const auto length = static_cast<std::size_t>(table.layout.recordLength);
    EXPECT_EQ(table.size, table.layout.headerLength + table.records.size() * length)
        << name << " holds bytes after its records";
    return table;
}

struct FieldLayout {
    std::string name;
    char type;
    int width;
    int decimals;
};

void expectFields(const dbf::Layout& layout, const std::vector<FieldLayout>& fields) {
    ASSERT_EQ(layout.fields.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].name);
        EXPECT_EQ(layout.fields[i].name, fields[i].name);
        EXPECT_EQ(layout.fields[i].type, fields[i].type);
        EXPECT_EQ(layout.fields[i].width, fields[i].width);
        EXPECT_EQ(layout.fields[i].decimals, fields[i].decimals);
    }
}

const std::vector<FieldLayout> kCityFields = {
    {"LATIT", 'C', 10, 0},     {"LONGIT", 'C', 10, 0},    {"CITY", 'C', 40, 0},
    {"COUNTRY", 'C', 40, 0},   {"DESC", 'N', 5, 0},       {"WIDTH", 'N', 5, 2},
    {"PERCRANK", 'N', 6, 2},   {"OBSERVED", 'N', 9, 3},   {"EXPECTED", 'N', 9, 3},
    {"RESIDUAL", 'N', 9, 3},   {"PERCENT", 'N', 9, 3},    {"ZSCORE", 'N', 9, 3},
    {"ZAVERAGE", 'N', 9, 3},   {"ZPERC", 'N', 9, 4},      {"OBSERVED6", 'N', 9, 3},
    {"EXPECTED6", 'N', 9, 3},  {"ZSCORE6", 'N', 9, 3},    {"ZAVERAGE6", 'N', 9, 3},
};

// A city record as phase 20 leaves it: the four fields it fills, every
// other field blank.
std::string cityRecord(std::string_view latit, std::string_view longit, std::string_view city,
                       std::string_view desc) {
    return " " + left(latit, 10) + left(longit, 10) + left(city, 40) + std::string(40, ' ') +
           right(desc, 5) + std::string(110, ' ');
}

std::string lineRecord(std::string_view line) { return " " + left(line, 150); }

// Runs phases 17 to 20 on the "inp_gps.txt" given, as after the reset.
class CityImport : public ::testing::Test {
protected:
    void runPhases(std::string_view gpsInput) {
        writeBytes("inp_gps.txt", gpsInput);
        norvel::Run run(screen_.console(), errors_, systemFiles(), testing::fixedDate);
        run.engine.setDecimals(5);
        normaliseGpsInput(run);
        importGpsRows(run);
        createCityTable(run);
        parseWaypointRows(run);
        EXPECT_EQ(run.engine.selectedArea(), 1);
        EXPECT_EQ(run.engine.area(1).alias(), "lines");
        EXPECT_EQ(run.engine.area(2).alias(), "ucities");
    }

    TempFolder folder_;
    testing::CapturedConsole screen_;
    RecordingReporter errors_;
};

// Waypoint rows, blank and control-byte lines, and tracks, as phase 12
// writes them (with a line ending CR CR LF among them).
const std::vector<std::string> kWaypoints = {
    "W,52.37022,4.89517,Amsterdam,number = 12,red,2.56,,",
    "W,52.16017,4.49700, Leiden,number = 3,red,1.39,,",
    "W,-33.86785,151.20732,'s-Hertogenbosch,number = 0,orange,0.00,,",
    "W,1.00000,2.00000,Foo,Bar,number = 5,orange,1.79,,",
    "W,48.85341,2.34880,\xC9vora,number = 7,orange,2.08,,",
    "W,3.00000,4.00000,123,number = 2,orange,1.10,,",
};
const std::vector<std::string> kTracks = {
    "T,52.37022,4.89517,Amsterdam---Leiden,weight = 3,,,1.39,",
    "T,52.16017,4.49700,Amsterdam---Leiden,weight = 3,,,1.39,1",
    "T,52.37022,4.89517,Amsterdam---Foo,weight = 1,,,0.69,",
    "T,1.00000,2.00000,Amsterdam---Foo,weight = 1,,,0.69,1",
};

std::string gpsInputWithTracks() {
    std::string file = kHeaderRow + "\n";
    file += kWaypoints[0] + "\n" + kWaypoints[1] + "\r\r\n" + "   \n";
    for (std::size_t i = 2; i < kWaypoints.size(); ++i) file += kWaypoints[i] + "\n";
    file += "\n" + kTracks[0] + "\n" + kTracks[1] + "\n\t\n\n" + kTracks[2] + "\n" + kTracks[3] + "\n";
    return file;
}

TEST_F(CityImport, GpsRowsAndOneCityPerWaypointRowUpToTheFirstTrack) {
    runPhases(gpsInputWithTracks());

    std::string crlf = gpsInputWithTracks();
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.insert(at, "\r");
    }
    const std::string doubledCr = kWaypoints[1] + "\r\r\r\n";
    crlf.replace(crlf.find(doubledCr), doubledCr.size(), kWaypoints[1] + "\r\r\n");
    EXPECT_EQ(readBytes("inp2.txt"), crlf);

    const TableFile lines = readTable("lines.dbf");
    EXPECT_EQ(lines.layout.headerLength, 65);
    EXPECT_EQ(lines.layout.recordLength, 151);
    expectFields(lines.layout, {{"LINE", 'C', 150, 0}});
    std::vector<std::string> expectedLines = {lineRecord(kHeaderRow)};
    for (const std::string& row : kWaypoints) expectedLines.push_back(lineRecord(row));
    for (const std::string& row : kTracks) expectedLines.push_back(lineRecord(row));
    EXPECT_EQ(lines.records, expectedLines);

    const TableFile cities = readTable("ucities.dbf");
    EXPECT_EQ(cities.layout.headerLength, 609);
    EXPECT_EQ(cities.layout.recordLength, 216);
    expectFields(cities.layout, kCityFields);
    EXPECT_EQ(cities.records, (std::vector<std::string>{
                                  cityRecord("52.37022", "4.89517", "Amsterdam", "12"),
                                  cityRecord("52.16017", "4.49700", "Leiden", "3"),
                                  cityRecord("-33.86785", "151.20732", "s-Hertogenbosch", "0"),
                                  cityRecord("1.00000", "2.00000", "Foo", "0"),
                                  cityRecord("48.85341", "2.34880", "\xC9vora", "7"),
                                  cityRecord("3.00000", "4.00000", " ", "2"),
                              }));
    EXPECT_TRUE(errors_.errors.empty());
}

// The structure table keeps the city table's eighteen rows: names and type
// letters in lower case, decimals only where they are not 0.
TEST_F(CityImport, TheStructureTableHoldsTheCityTableRows) {
    runPhases(kHeaderRow);
    const TableFile structure = readTable("temp.dbf");
    ASSERT_EQ(structure.records.size(), kCityFields.size());
    for (std::size_t i = 0; i < kCityFields.size(); ++i) {
        const FieldLayout& field = kCityFields[i];
        std::string name = field.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string decimals = field.decimals == 0 ? "    " : right(std::to_string(field.decimals), 4);
        EXPECT_EQ(structure.records[i], " " + left(name, 10) +
                                            static_cast<char>(std::tolower(field.type)) +
                                            right(std::to_string(field.width), 3) + decimals);
    }
}

TEST_F(CityImport, AHeaderRowAloneGivesNoCity) {
    runPhases(kHeaderRow);
    EXPECT_EQ(readTable("lines.dbf").records, std::vector<std::string>{lineRecord(kHeaderRow)});
    EXPECT_TRUE(readTable("ucities.dbf").records.empty());
}

// Without track rows the parse runs to the end of the table; every row
// after the header counts as a waypoint row, whatever its first column
// (a row that opens with a blank is no blank row).
TEST_F(CityImport, WithoutTracksEveryRowAfterTheHeaderIsAWaypoint) {
    const std::string longRow = "W,1,2,Abc,number = 9," + std::string(200, 'z');
    runPhases("anything\nW,1,2,Abc,number = 1,,\nX,5,6,Def,number=4,\n W,7,8,Ghi,number = 2,\n" +
              longRow);
    const TableFile lines = readTable("lines.dbf");
    ASSERT_EQ(lines.records.size(), 5u);
    EXPECT_EQ(lines.records[0], lineRecord("anything"));
    EXPECT_EQ(lines.records[4], " " + longRow.substr(0, 150));
    EXPECT_EQ(readTable("ucities.dbf").records,
              (std::vector<std::string>{cityRecord("1", "2", "Abc", "1"),
                                        cityRecord("5", "6", "Def", "4"),
                                        cityRecord("7", "8", "Ghi", "2"),
                                        cityRecord("1", "2", "Abc", "9")}));
}

// A name of 41 to 80 characters (or a coordinate of more than 10) is
// reported and stored cut; a count too wide for `desc` is reported and
// leaves it blank. The run goes on.
TEST_F(CityImport, FieldOverflowsAreReportedAndLeaveWhatTheyLeave) {
    const std::string name(80, 'N');
    runPhases(kHeaderRow + "\nW,1,2," + name + ",number = 4,,\nW,3,4,Big,number = 123456,,\n" +
              "W,5,6,Top,number = 99999,,\nW,-12.3456789,6,Far,number = 1,,");
    EXPECT_EQ(readTable("ucities.dbf").records,
              (std::vector<std::string>{cityRecord("1", "2", name, "4"),
                                        cityRecord("3", "4", "Big", ""),
                                        cityRecord("5", "6", "Top", "99999"),
                                        cityRecord("-12.345678", "6", "Far", "1")}));
    ASSERT_EQ(errors_.errors.size(), 3u);
    EXPECT_EQ(errors_.errors[0].code, ErrorCode::TextTooLong);
    EXPECT_EQ(errors_.errors[1].code, ErrorCode::NumberTooWide);
    EXPECT_EQ(errors_.errors[2].code, ErrorCode::TextTooLong);
    for (const RunError& error : errors_.errors) EXPECT_EQ(error.severity, Severity::Recoverable);
}

// The city table is built from "inp2.txt" alone: a copy that cannot be
// written ends the run instead of leaving it without cities.
TEST_F(CityImport, AGpsCopyThatCannotBeWrittenEndsTheRunNamingIt) {
    writeBytes("inp_gps.txt", kHeaderRow + "\nW,52.1,4.3,Leiden,number = 12,red,2.48,,");
    std::filesystem::create_directory("inp2.txt");
    writeBytes("inp2.txt/keep", "x");
    norvel::Run run(screen_.console(), errors_, systemFiles());
    EXPECT_THROW(normaliseGpsInput(run), RunEnded);
    ASSERT_EQ(errors_.errors.size(), 1u);
    EXPECT_EQ(errors_.errors[0].code, ErrorCode::CannotWriteOutput);
    EXPECT_EQ(errors_.errors[0].severity, Severity::Fatal);
    EXPECT_NE(errors_.errors[0].text.find("\"inp2.txt\""), std::string::npos) << errors_.errors[0].text;
}

struct SplitCase {
    const char* row;
    WaypointRow pieces;
};

TEST(WaypointRows, AColumnIsClosedByItsComma) {
    const SplitCase cases[] = {
        {"W,52.1,4.3,Leiden,number = 12,red,2.48,,", {"52.1", "4.3", "Leiden", " 12"}},
        {"W,1,2,Foo,Bar,number = 5,orange,1.79,,", {"1", "2", "Foo", "Bar"}},
        {"W,1,2,Name,number = 5", {"1", "2", "Name", ""}},
        {"W,1,2,Name,7,", {"1", "2", "Name", "7"}},
        {"W,1,2,Name,a = b = 3,", {"1", "2", "Name", " b = 3"}},
        {"W,1,2", {"1", "", "", ""}},
        {"no commas at all", {"", "", "", ""}},
        {"", {"", "", "", ""}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.row);
        const WaypointRow pieces = splitWaypointRow(c.row);
        EXPECT_EQ(pieces.latitude, c.pieces.latitude);
        EXPECT_EQ(pieces.longitude, c.pieces.longitude);
        EXPECT_EQ(pieces.name, c.pieces.name);
        EXPECT_EQ(pieces.count, c.pieces.count);
    }
}

TEST(WaypointRows, NameCleaningRemovesLeadingBytesBelowA) {
    const std::pair<std::string, std::string> cases[] = {
        {" Leiden", "Leiden"},
        {"'s-Hertogenbosch", "s-Hertogenbosch"},
        {"1st Street", "st Street"},
        {"@Home", "Home"},
        {std::string("\x01\x1f\0Zug", 6), "Zug"},
        {"12345", " "},
        {"", " "},
        {"[x]", "[x]"},
        {"`x", "`x"},
        {"\xC9vora", "\xC9vora"},
        {"\xFF", "\xFF"},
        {"A 1", "A 1"},
    };
    for (const auto& [name, cleaned] : cases) EXPECT_EQ(cleanCityName(name), cleaned) << name;
}

}  // namespace
}  // namespace norvel
