// The Pajek and VOSviewer networks and the place export, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/network_files.h"
#include "run/place_values.h"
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

const std::string kTitle = "*Network of inter-city relations";

void openAmsterdamLeiden(Engine& engine) {
    testing::openMatrix(engine, Matrix{{"V1", "V2"}, {{0, 0}, {3, 0}}});
    testing::openWordTable(engine, {{"AMSTERDAM, NETHERLANDS", 12, "V1"},
                                    {"LEIDEN, NETHERLANDS", 3, "V2"}});
    testing::openPlaceTable(engine, {Place::at(52.37022, 4.89517, "Amsterdam, Netherlands", "V1"),
                                     Place::at(52.16017, 4.497, "Leiden, Netherlands", "V2")});
}

TEST(NetworkFiles, WorkedVertexLinesAndEdgesInBothFiles) {
    TempFolder folder;
    PhaseRun fixture;
    openAmsterdamLeiden(fixture.run.engine);
    fixture.run.vars.vcoocc = true;
    writePajekNetwork(fixture.run);
    writeVosviewerNetwork(fixture.run);

    const std::string amsterdam = "1 \"Amsterdam\" " + std::string(21, ' ');
    const std::string leiden = "2 \"Leiden\" " + std::string(24, ' ');
    EXPECT_EQ(readBytes("cities.paj"),
              linesOf({kTitle, "*Vertices   2",
                       amsterdam + "0.51360 0.20905  x_fact 2.56495 y_fact 2.56495",
                       leiden + "0.51249 0.21022  x_fact 1.38629 y_fact 1.38629", "*Edges ",
                       "1 2 3"}));
    EXPECT_EQ(readBytes("vosview.net"),
              linesOf({kTitle, "*Vertices   2",
                       amsterdam + "0.51360 0.79095  x_fact 2.56495 y_fact 2.56495",
                       leiden + "0.51249 0.78978  x_fact 1.38629 y_fact 1.38629", "*Edges ",
                       "1 2 3"}));
    EXPECT_EQ(fixture.run.engine.decimals(), 5);
    EXPECT_FALSE(fixture.run.channel.captureOn());
}

TEST(NetworkFiles, WithoutTheFlagThereIsNoEdgesSection) {
    TempFolder folder;
    PhaseRun fixture;
    openAmsterdamLeiden(fixture.run.engine);
    writePajekNetwork(fixture.run);
    const std::string file = readBytes("cities.paj");
    EXPECT_EQ(file.find("*Edges"), std::string::npos);
    EXPECT_TRUE(file.ends_with("y_fact 1.38629\n")) << file;
}

TEST(NetworkFiles, AnEmptyPlaceTable) {
    for (bool flag : {false, true}) {
        TempFolder folder;
        PhaseRun fixture;
        testing::openMatrix(fixture.run.engine, Matrix{{"V1"}, {{0}}});
        testing::openWordTable(fixture.run.engine, {});
        testing::openPlaceTable(fixture.run.engine, {});
        fixture.run.vars.vcoocc = flag;
        writePajekNetwork(fixture.run);
        writeVosviewerNetwork(fixture.run);
        const std::string expected =
            flag ? linesOf({kTitle, "*Vertices   0", "*Edges "}) : linesOf({kTitle, "*Vertices   0"});
        EXPECT_EQ(readBytes("cities.paj"), expected) << flag;
        EXPECT_EQ(readBytes("vosview.net"), expected) << flag;
    }
}

TEST(NetworkFiles, NameFillPositionsAndSizeFactors) {
    struct Case {
        Place place;
        std::string paj;  // the vertex line after "<n> "
        std::string vos;
    };
    const std::string name30(30, 'n');
    const std::string name45(45, 'm');
    const std::string tail = "  x_fact 0.00000 y_fact 0.00000";
    const Case cases[] = {
        {Place::at(90, -180, name30 + ", X", "V1"), "\"" + name30 + "\" 0.00000 0.00000" + tail,
         "\"" + name30 + "\" 0.00000 1.00000" + tail},
        {Place::at(-90, 180, name45, "V2"), "\"" + name45 + "\" 1.00000 1.00000" + tail,
         "\"" + name45 + "\" 1.00000 0.00000" + tail},
        {Place::at(0, 0, ", Empty", "V3"), "\"\" " + std::string(30, ' ') + "0.50000 0.50000" + tail,
         "\"\" " + std::string(30, ' ') + "0.50000 0.50000" + tail},
        // Leading blanks stay; a double quote is written as it is.
        {Place::at(0, 0, "  Say \"hi\", X", "V4"),
         "\"  Say \"hi\"\" " + std::string(20, ' ') + "0.50000 0.50000" + tail,
         "\"  Say \"hi\"\" " + std::string(20, ' ') + "0.50000 0.50000" + tail},
        // Far outside the usual ranges y does not fit 8 characters.
        {Place::at(9999, 999, "Far, X", "V5"),
         "\"Far\" " + std::string(27, ' ') + "3.27500 ********" + tail,
         "\"Far\" " + std::string(27, ' ') + "3.27500 56.05000" + tail},
        {Place::at(1, 2, "Nine, X", "V6"),
         "\"Nine\" " + std::string(26, ' ') + "0.50556 0.49444  x_fact 2.30259 y_fact 2.30259",
         "\"Nine\" " + std::string(26, ' ') + "0.50556 0.50556  x_fact 2.30259 y_fact 2.30259"},
    };
    TempFolder folder;
    PhaseRun fixture;
    std::vector<Place> places;
    for (const Case& c : cases) places.push_back(c.place);
    testing::openWordTable(fixture.run.engine, {{"NINE, X", 9, "V6"}});
    testing::openPlaceTable(fixture.run.engine, places);
    writePajekNetwork(fixture.run);
    writeVosviewerNetwork(fixture.run);
    EXPECT_TRUE(fixture.errors.errors.empty());

    std::vector<std::string> paj = {kTitle, "*Vertices   6"};
    std::vector<std::string> vos = paj;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        paj.push_back(std::to_string(i + 1) + " " + cases[i].paj);
        vos.push_back(std::to_string(i + 1) + " " + cases[i].vos);
    }
    EXPECT_EQ(readBytes("cities.paj"), linesOf(paj));
    EXPECT_EQ(readBytes("vosview.net"), linesOf(vos));
}

TEST(NetworkFiles, EachNetworkPhaseSetsTheDecimalsTo5) {
    TempFolder folder;
    PhaseRun fixture;
    openAmsterdamLeiden(fixture.run.engine);
    ASSERT_EQ(fixture.run.engine.decimals(), 2);
    writePajekNetwork(fixture.run);
    EXPECT_EQ(fixture.run.engine.decimals(), 5);
    fixture.run.engine.setDecimals(2);
    writeVosviewerNetwork(fixture.run);
    EXPECT_EQ(fixture.run.engine.decimals(), 5);
    EXPECT_NE(readBytes("vosview.net").find("x_fact 2.56495"), std::string::npos);
}

TEST(NetworkFiles, EdgesFollowThePairScanEarlierRecordFirst) {
    TempFolder folder;
    PhaseRun fixture;
    // A symmetric matrix with a cell of 0 between 1 and 3; decimals kept.
    testing::openMatrix(fixture.run.engine, Matrix{{"V1", "V2", "V3"},
                                                   {{0, 1.5, 0}, {1.5, 0, 4}, {0, 4, 0}},
                                                   6,
                                                   1});
    testing::openWordTable(fixture.run.engine, {});
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "A, X", "V1"),
                                                 Place::at(2, 2, "B, X", "V2"),
                                                 Place::at(3, 3, "C, X", "V3")});
    fixture.run.vars.vcoocc = true;
    writePajekNetwork(fixture.run);
    const std::string file = readBytes("cities.paj");
    EXPECT_TRUE(file.ends_with("*Edges \n1 2 1.5\n2 3 4.0\n")) << file;
}

// The place export: commas of postcode and word become blanks in the file
// and in "rao.txt"; every record one CR LF line.
TEST(PlaceExport, ReplacesCommasAndExportsEveryRecord) {
    TempFolder folder;
    {
        PhaseRun fixture;
        std::vector<Place> places = {Place::at(52.37022, 4.89517, "Amsterdam, Netherlands", "V1"),
                                     Place::at(-33.86785, -0.1, "Boston, MA, United States", "V2"),
                                     Place::at(0, 0, "", "")};
        places[0].postcode = "Amsterdam, Netherlands";
        places[0].count = 12;
        places[0].country = "Netherlands";
        places[1].postcode = " \"Boston\",MA";
        places[1].count = 0;
        places[1].country = "MA, United States";
        testing::openPlaceTable(fixture.run.engine, places);
        testing::openWordTable(fixture.run.engine, {});
        writePlaceExport(fixture.run);

        const std::string expected =
            "52.37022,4.89517,\"Amsterdam  Netherlands\",\"Amsterdam  Netherlands\",\"V1\",12,"
            "\"Netherlands\"\r\n"
            "-33.86785,-0.10000,\" \"Boston\" MA\",\"Boston  MA  United States\",\"V2\",0,"
            "\"MA, United States\"\r\n"
            "0.00000,0.00000,\"\",\"\",\"\",0,\"\"\r\n";
        EXPECT_EQ(readBytes("rao.txt"), expected);
        EXPECT_EQ(readBytes("temp.txt"), expected);

        // Only the place table is open, in area 3, at its end.
        for (int area = 1; area <= Engine::kAreaCount; ++area) {
            EXPECT_EQ(fixture.run.engine.area(area).hasTable(), area == kPlaceArea) << area;
        }
    }
    // The replaced commas stay in geo.dbf.
    PhaseRun again;
    again.run.engine.selectArea(kPlaceArea);
    again.run.engine.openTable("geo");
    WorkArea& table = again.run.engine.current();
    EXPECT_EQ(table.text("postcode").substr(0, 23), "Amsterdam  Netherlands ");
    table.goToRecord(2);
    EXPECT_EQ(table.text("word").substr(0, 26), "Boston  MA  United States ");
    EXPECT_EQ(table.text("country").substr(0, 18), "MA, United States ");
}

TEST(PlaceExport, AnEmptyPlaceTableGivesAnEmptyFile) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openPlaceTable(fixture.run.engine, {});
    testing::writeBytes("rao.txt", "older");
    writePlaceExport(fixture.run);
    EXPECT_EQ(readBytes("rao.txt"), "");
    EXPECT_TRUE(fixture.errors.errors.empty());
}

}  // namespace
}  // namespace norvel
