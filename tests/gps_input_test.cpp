// The GPS input file: waypoint rows, track rows, "nonconn.txt" and the
// country that phase 10 rewrites from the word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/gps_input.h"
#include "run/place_values.h"
#include "run/text.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::linesOf;
using testing::Matrix;
using testing::PhaseRun;
using testing::Place;
using testing::readBytes;
using testing::TempFolder;

// This header line opens inp_gps.txt in every case below, even when there are no places and no
// flag.
const std::string kHeader = "type,latitude,longitude,name,desc,color,n,width,end_track";

// Phases 10 to 12 as the run calls them.
void writeGpsInput(Run& run) {
    writeWaypointRows(run);
    // Track rows are written only when vcoocc is set; finishGpsInput runs in both cases, and the
    // tests show that it ends the capture and writes nonconn.txt only with the flag.
    if (run.vars.vcoocc) writeTrackRows(run);
    finishGpsInput(run);
}

// With the flag, Amsterdam is red and Leiden orange, and their one pair becomes two T rows after a
// blank line, the second ending in 1. The last figure on each row matches ln(value + 1) to two
// places: ln 13 = 2.565 gives 2.56, and ln 4 = 1.386 gives 1.39.
TEST(GpsInput, WorkedExampleWithTheCooccurrenceFlag) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
    fixture.run.vars.vcoocc = true;
    writeGpsInput(fixture.run);

    EXPECT_EQ(readBytes("inp_gps.txt"),
              linesOf({kHeader, "W,52.37022,4.89517,Amsterdam,number = 12,red,2.56,,",
                       "W,52.16017,4.49700,Leiden,number = 3,orange,1.39,,", "",
                       "T,52.37022,4.89517,Amsterdam---Leiden,weight = 3,,,1.39,",
                       "T,52.16017,4.49700,Amsterdam---Leiden,weight = 3,,,1.39,1"}));
    // nonconn.txt is an empty line followed by the count of orange waypoints, here Leiden alone;
    // vcount2 holds the same count.
    EXPECT_EQ(readBytes("nonconn.txt"), "\n1");
    EXPECT_EQ(fixture.run.vars.vcount2.value, 1);
    // With the flag, finishing ends the capture; the next test shows it stays on without the flag.
    EXPECT_FALSE(fixture.run.channel.captureOn());
    EXPECT_TRUE(fixture.errors.errors.empty());
}

TEST(GpsInput, WithoutTheFlagEveryWaypointIsOrangeAndThereAreNoTracks) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
    testing::writeBytes("nonconn.txt", "older");
    testing::writeBytes("temp.txt", "older");
    writeGpsInput(fixture.run);

    // Copied from the capture file while it is still open: its lines are
    // read from the file being written, and the earlier "temp.txt" stays
    // until the capture ends.
    const std::string rows = kHeader + "\nW,52.37022,4.89517,Amsterdam,number = 12,orange,2.56,,"
                                       "\nW,52.16017,4.49700,Leiden,number = 3,orange,1.39,,";
    EXPECT_EQ(readBytes("inp_gps.txt"), rows);
    EXPECT_TRUE(fixture.run.channel.captureOn());
    EXPECT_EQ(readBytes("temp.txt"), "older");
    EXPECT_EQ(readBytes("nonconn.txt"), "older");
    // Both waypoints are orange, so vcount2 is 2 even though no nonconn.txt is written.
    EXPECT_EQ(fixture.run.vars.vcount2.value, 2);
    // Ending the capture is what finally replaces temp.txt, with a line end before the header.
    fixture.run.clearAll();
    EXPECT_EQ(readBytes("temp.txt"), "\n" + rows);
}

TEST(GpsInput, AnEmptyPlaceTable) {
    for (bool flag : {false, true}) {
        TempFolder folder;
        PhaseRun fixture;
        // One column V1 with a single zero cell, and no words or places at all.
        testing::openMatrix(fixture.run.engine, Matrix{{"V1"}, {{0}}});
        testing::openWordTable(fixture.run.engine, {});
        testing::openPlaceTable(fixture.run.engine, {});
        fixture.run.vars.vcoocc = flag;
        writeGpsInput(fixture.run);
        // With no places the file is the header alone; the flag adds one line end after it, and
        // nonconn.txt then counts 0 orange waypoints.
        EXPECT_EQ(readBytes("inp_gps.txt"), flag ? kHeader + "\n" : kHeader) << flag;
        if (flag) {
            EXPECT_EQ(readBytes("nonconn.txt"), "\n0");
        }
    }
}

TEST(GpsInput, CountryAndPlaceNameFromTheWord) {
    struct Case {
        const char* word;
        const char* country;  // afterwards; "OLD" is the imported value
        const char* name;     // the waypoint row's name column
    };
    // A word with no comma followed by a space keeps the imported country, as in both Lagos cases.
    // Otherwise the name is the text before the first such comma, with leading spaces dropped but
    // trailing ones kept ("Gap "). The country is then rewritten from what follows, so "Paris,
    // France," leaves it blank.
    const Case cases[] = {
        {"Boston, MA, United States", "MA, United States", "Boston"},
        {"Springfield, United States of America", "United States of America", "Springfield"},
        {"Paris, Ile-de-France,France", "France", "Paris"},
        {"Paris, France,", "", "Paris"},
        {"Lagos", "OLD", "Lagos"},
        {"Lagos,Nigeria", "OLD", "Lagos,Nigeria"},
        {"  Lead, Land ", "Land", "Lead"},
        {"Gap , Land", "Land", "Gap "},
        {", Nowhere", "Nowhere", ""},
        {"A & B, Land", "Land", "A & B"},
        {"Long, 123456789 123456789 123456789 123456789 123", "123456789 123456789 123456789 123456789 ",
         "Long"},
    };
    TempFolder folder;
    PhaseRun fixture;
    std::vector<Place> places;
    for (const Case& c : cases) {
        // Every place sits at latitude 1, longitude -2 on column V1, and its country starts as
        // OLD, so an untouched country shows in the check.
        places.push_back(Place::at(1, -2, c.word, "V1"));
        places.back().country = "OLD";
    }
    testing::openWordTable(fixture.run.engine, {});
    testing::openPlaceTable(fixture.run.engine, places);
    writeGpsInput(fixture.run);

    std::vector<std::string> expected = {kHeader};
    WorkArea& table = fixture.run.engine.area(kPlaceArea);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        table.goToRecord(static_cast<long>(i) + 1);
        // The country column is 40 wide and reads back padded with spaces; the Long case shows a
        // longer country cut to its first 40 characters.
        EXPECT_EQ(table.text("country"), std::string(cases[i].country) +
                                             std::string(40 - std::string(cases[i].country).size(), ' '))
            << cases[i].word;
        // With no word-table entries, each row shows number 0, orange and 0.00.
        expected.push_back(std::string("W,1.00000,-2.00000,") + cases[i].name +
                           ",number = 0,orange,0.00,,");
    }
    std::string file = linesOf(expected);
    file.pop_back();  // no line end after the last row without the flag
    EXPECT_EQ(readBytes("inp_gps.txt"), file);
}

TEST(GpsInput, ColumnSumsOfZeroOrBelowAreOrangeAndCounted) {
    TempFolder folder;
    PhaseRun fixture;
    // Column sums: V1 0, V2 -1, V3 0.5; no pair has a cell above 0.
    testing::openMatrix(fixture.run.engine,
                        Matrix{{"V1", "V2", "V3"}, {{0, -1, 0}, {0, 0, 0.5}, {0, 0, 0}}, 5, 1});
    testing::openWordTable(fixture.run.engine, {});
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "A, X", "V1"),
                                                 Place::at(2, 2, "B, X", "v2"),
                                                 Place::at(3, 3, "C, X", "V3")});
    fixture.run.vars.vcoocc = true;
    writeGpsInput(fixture.run);
    // A waypoint is red only where its column sum is above zero: V1 at 0 and V2 at -1 give orange,
    // and V3 at 0.5 gives red.
    EXPECT_EQ(readBytes("inp_gps.txt"), linesOf({kHeader, "W,1.00000,1.00000,A,number = 0,orange,0.00,,",
                                                 "W,2.00000,2.00000,B,number = 0,orange,0.00,,",
                                                 "W,3.00000,3.00000,C,number = 0,red,0.00,,"}));
    // The flag is set but no cell is above zero, so no T rows follow; nonconn.txt counts the two
    // orange waypoints.
    EXPECT_EQ(readBytes("nonconn.txt"), "\n2");
}

TEST(GpsInput, TrackNamesAreEmptyWithoutSeparatorAndCellsKeepTheirDecimals) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, Matrix{{"V1", "V2", "V3"},
                                                   {{0, 0, 0}, {2.5, 0, 0}, {0, 1, 0}},
                                                   6,
                                                   2});
    // Only Kano has a word-table entry, so its row shows number 4 and width 1.61, matching ln 5 =
    // 1.609; Lagos and Abuja show 0.
    testing::openWordTable(fixture.run.engine, {{"KANO", 4, "V1"}});
    testing::openPlaceTable(fixture.run.engine, {Place::at(-33.86785, 151.2, "Kano", "V1"),
                                                 Place::at(0, 0, "Lagos,", "V2"),
                                                 Place::at(1, 1, "Abuja, Nigeria", "V3")});
    fixture.run.vars.vcoocc = true;
    writeGpsInput(fixture.run);
    // Track names join with "---" the parts of the two place names before ", ". Kano has no comma,
    // and the comma in "Lagos," has no space after it, so both parts are empty. Weights keep the
    // cells' two decimals, and widths match ln(weight + 1): ln 3.5 = 1.253 gives 1.25, and ln 2 =
    // 0.693 gives 0.69.
    EXPECT_EQ(readBytes("inp_gps.txt"),
              linesOf({kHeader, "W,-33.86785,151.20000,Kano,number = 4,red,1.61,,",
                       "W,0.00000,0.00000,Lagos,,number = 0,red,0.00,,",
                       "W,1.00000,1.00000,Abuja,number = 0,orange,0.00,,", "",
                       "T,-33.86785,151.20000,---,weight = 2.50,,,1.25,",
                       "T,0.00000,0.00000,---,weight = 2.50,,,1.25,1", "",
                       "T,0.00000,0.00000,---Abuja,weight = 1.00,,,0.69,",
                       "T,1.00000,1.00000,---Abuja,weight = 1.00,,,0.69,1"}));
}

TEST(GpsInput, AnUnreadableColumnIsReportedOnceAndTheWaypointIsOrange) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, Matrix{{"V1", "V2"}, {{0, 1}, {1, 0}}});
    testing::openWordTable(fixture.run.engine, {});
    // The second place names no column and the third names "Q2", which the matrix lacks; each
    // gives exactly one recoverable report, while A reads V1.
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "A, X", "V1"),
                                                 Place::at(2, 2, "B, X", ""),
                                                 Place::at(3, 3, "C, X", "Q2")});
    fixture.run.vars.vcoocc = true;
    // Only the waypoint phase runs, so both reports come from it.
    writeWaypointRows(fixture.run);
    ASSERT_EQ(fixture.errors.errors.size(), 2u);
    for (const RunError& error : fixture.errors.errors) {
        EXPECT_EQ(error.code, ErrorCode::CellNotReadable);
        EXPECT_EQ(error.severity, Severity::Recoverable);
        EXPECT_NE(error.text.find("coocc.dbf"), std::string::npos) << error.text;
    }
    // The first report names the place record by number and table; the second quotes the column
    // name that was not found.
    EXPECT_NE(fixture.errors.errors[0].text.find("record 2 of geo.dbf"), std::string::npos);
    EXPECT_NE(fixture.errors.errors[1].text.find("\"Q2\""), std::string::npos);
    // A's column sum is 1, so it is red; the two unreadable places are orange, which gives 2.
    EXPECT_EQ(fixture.run.vars.vcount2.value, 2);
}

TEST(WordCounts, UpperCasedWordTextSoughtInTheWordTable) {
    struct Case {
        const char* wordText;
        double count;
    };
    // The seek compares over the shorter length, so a text that begins a
    // key finds it; a blank text names no word and finds none (it would
    // otherwise match the first key over zero characters).
    const Case cases[] = {
        {"Aachen, Germany", 7}, {"aachen, germany", 7}, {"Aachen, Germany   ", 7},
        {"Zwolle, Netherlands", 4.0}, {"Aachen", 7}, {"Missing, X", 0},
        {"", 0}, {"   ", 0},
    };
    TempFolder folder;
    PhaseRun fixture;
    testing::openWordTable(fixture.run.engine,
                           {{"ZWOLLE, NETHERLANDS", 4.75, "V2"}, {"AACHEN, GERMANY", 7, "V1"}});
    WordCounts wordCounts(fixture.run);
    for (const Case& c : cases) {
        // The 4.75 stored for ZWOLLE comes back as 4 with no decimals, and the lower-case, padded
        // and shorter texts still find AACHEN.
        const Number count = wordCounts.of(c.wordText);
        EXPECT_EQ(count.value, c.count) << '"' << c.wordText << '"';
        EXPECT_EQ(count.decimals, 0) << c.wordText;
    }
}

TEST(GpsInput, APlaceWithABlankWordHasNoWordCount) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openWordTable(fixture.run.engine, {{"AACHEN, GERMANY", 7, "V1"}});
    // A place whose word is blank: its row shows number 0 even though the word table has an entry,
    // matching the blank case in WordCounts.
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "", "")});
    writeGpsInput(fixture.run);
    EXPECT_EQ(readBytes("inp_gps.txt"), kHeader + "\nW,1.00000,1.00000,,number = 0,orange,0.00,,");
}

TEST(GpsInput, TheEndOfFileByteBecomesALineBreakInTheFinishedFile) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openWordTable(fixture.run.engine, {});
    // The name holds the end-of-file byte; the finished file carries a CR LF pair in its place,
    // which splits the row.
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "Odd\x1a" "name, X", "V1")});
    writeGpsInput(fixture.run);
    EXPECT_EQ(readBytes("inp_gps.txt"),
              kHeader + "\nW,1.00000,1.00000,Odd\r\nname,number = 0,orange,0.00,,");
}

}  // namespace
}  // namespace norvel
