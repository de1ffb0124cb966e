// The Pajek and VOSviewer networks and the place export, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/network_files.h"
#include "run/place_values.h"
#include "support/console_capture.h"
#include "support/dbf_fixture.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

using testing::linesOf;
using testing::Matrix;
using testing::PhaseRun;
using testing::Place;
using testing::readBytes;
using testing::TempFolder;

const std::string kTitle = "*Network of inter-city relations";

TEST(NetworkFiles, WorkedVertexLinesAndEdgesInBothFiles) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
    fixture.run.vars.vcoocc = true;
    writePajekNetwork(fixture.run);
    writeVosviewerNetwork(fixture.run);

    // Title line that opens both network files; every expected file below starts with it.
    const std::string amsterdam = "1 \"Amsterdam\" " + std::string(21, ' ');
    const std::string leiden = "2 \"Leiden\" " + std::string(24, ' ');
    // Both files hold the same vertex lines except the second coordinate: VOSviewer writes one
    // minus the Pajek value, so 0.20905 + 0.79095 = 1 and 0.21022 + 0.78978 = 1.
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
    // Writing either network leaves the engine at 5 decimals and console capture off, and later
    // phases start from that state.
    EXPECT_EQ(fixture.run.engine.decimals(), 5);
    EXPECT_FALSE(fixture.run.channel.captureOn());
}

// vcoocc stays false, so only vertices are written and the file ends with the last vertex line and
// its line break.
TEST(NetworkFiles, WithoutTheFlagThereIsNoEdgesSection) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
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
        // With no places the vertex count is 0, and the Edges header appears only when the flag is
        // set, in both files alike.
        const std::string expected =
            flag ? linesOf({kTitle, "*Vertices   0", "*Edges "}) : linesOf({kTitle, "*Vertices   0"});
        EXPECT_EQ(readBytes("cities.paj"), expected) << flag;
        EXPECT_EQ(readBytes("vosview.net"), expected) << flag;
    }
}

// Each case pins one rule of the vertex line. The name is the place text up to its first comma,
// quoted and padded with blanks to 33 characters but never cut. The position is x = (longitude +
// 180) / 360 and Pajek y = (90 - latitude) / 180.
TEST(NetworkFiles, NameFillPositionsAndSizeFactors) {
    struct Case {
        Place place;
        std::string paj;  // the vertex line after "<n> "
        std::string vos;
    };
    const std::string name30(30, 'n');
    const std::string name45(45, 'm');
    const std::string tail = "  x_fact 0.00000 y_fact 0.00000";
    // The quoted 30-character name plus its blank is exactly 33 characters, so no fill follows.
    // Latitude 90 and longitude -180 give 0 and 0, and VOSviewer's y is 1 - 0 = 1.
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
    // The key is upper case while the place text is "Nine, X", and the match still yields the
    // count of 9.
    testing::openWordTable(fixture.run.engine, {{"NINE, X", 9, "V6"}});
    testing::openPlaceTable(fixture.run.engine, places);
    writePajekNetwork(fixture.run);
    writeVosviewerNetwork(fixture.run);
    // No error is reported for the long names, the empty name or the out-of-range coordinates.
    EXPECT_TRUE(fixture.errors.errors.empty());

    // Vertices are numbered from 1 in place-table order.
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
    testing::openAmsterdamLeiden(fixture.run.engine);
    // The fixture starts at 2 decimals. Each write sets 5, even after the setting is put back to 2
    // between the two writes.
    ASSERT_EQ(fixture.run.engine.decimals(), 2);
    writePajekNetwork(fixture.run);
    EXPECT_EQ(fixture.run.engine.decimals(), 5);
    fixture.run.engine.setDecimals(2);
    writeVosviewerNetwork(fixture.run);
    EXPECT_EQ(fixture.run.engine.decimals(), 5);
    EXPECT_NE(readBytes("vosview.net").find("x_fact 2.56495"), std::string::npos);
}

// Keeps, with each report, what the console showed at that moment.
class CaptureAtReport : public testing::RecordingReporter {
public:
    // Keeps a reference, so the console must outlive this reporter; the test below declares it
    // first.
    explicit CaptureAtReport(testing::CapturedConsole& screen) : screen_(screen) {}
    void report(const RunError& error) override {
        // The snapshot is taken before the base class handles the error, so it shows the console
        // as it was when the report arrived.
        captured.push_back(screen_.text());
        RecordingReporter::report(error);
    }
    std::vector<std::string> captured;

private:
    testing::CapturedConsole& screen_;
};

// Pairs are scanned earlier record first, and (2, 3) falls on the diagonal. The single report
// arrives after the edge 2 4, and no edge 3 4 is written.
TEST(NetworkFiles, AReportAboutAPlaceFollowsEveryEdgeOfThePlacesBeforeIt) {
    TempFolder folder;
    testing::CapturedConsole screen;
    CaptureAtReport errors(screen);
    {
        norvel::Run run(screen.console(), errors, systemFiles(), testing::fixedDate);
        // Every cell off the diagonal is 1. The third place's varname "Q2"
        // names no field, and as a partner it reads row 2 (so (2, 3) is the
        // diagonal).
        testing::openMatrix(run.engine, Matrix{{"V1", "V2", "V3", "V4"},
                                               {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, 0}}});
        testing::openWordTable(run.engine, {});
        testing::openPlaceTable(run.engine, {Place::at(1, 1, "A, X", "V1"), Place::at(2, 2, "B, X", "V2"),
                                             Place::at(3, 3, "C, X", "Q2"), Place::at(4, 4, "D, X", "V4")});
        run.vars.vcoocc = true;
        writePajekNetwork(run);
        // clearAll runs inside the scope, before run is destroyed; the output file is read only
        // afterwards.
        run.clearAll();
    }
    ASSERT_EQ(errors.captured.size(), 1u);
    // The console held the network text as it was written, without a final line break, so the
    // report came after every edge between places 1, 2 and 4 had been shown.
    EXPECT_TRUE(errors.captured[0].ends_with("\n*Edges \n1 2 1\n1 3 1\n1 4 1\n2 4 1"))
        << errors.captured[0];
    EXPECT_TRUE(readBytes("cities.paj").ends_with("*Edges \n1 2 1\n1 3 1\n1 4 1\n2 4 1\n"));
}

// Only pairs with a non-zero cell become edges, so the 0 between places 1 and 3 leaves no line.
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
    // Weights are written with the matrix field's one decimal, so 4 becomes 4.0.
    EXPECT_TRUE(file.ends_with("*Edges \n1 2 1.5\n2 3 4.0\n")) << file;
}

// The place export: commas of postcode and word become blanks in the file
// and in "rao.txt"; every record one CR LF line.
TEST(PlaceExport, ReplacesCommasAndExportsEveryRecord) {
    TempFolder folder;
    {
        PhaseRun fixture;
        // The second place's word has two commas, and both become blanks. The third place has
        // empty texts and zero coordinates.
        std::vector<Place> places = {Place::at(52.37022, 4.89517, "Amsterdam, Netherlands", "V1"),
                                     Place::at(-33.86785, -0.1, "Boston, MA, United States", "V2"),
                                     Place::at(0, 0, "", "")};
        places[0].postcode = "Amsterdam, Netherlands";
        places[0].count = 12;
        places[0].country = "Netherlands";
        // The quotes inside the postcode are written as they are, within the quoted field, and its
        // comma becomes a blank.
        places[1].postcode = " \"Boston\",MA";
        places[1].count = 0;
        // The country is written with its comma kept.
        places[1].country = "MA, United States";
        testing::openPlaceTable(fixture.run.engine, places);
        testing::openWordTable(fixture.run.engine, {});
        writePlaceExport(fixture.run);

        // Coordinates carry five decimals, so -0.1 becomes -0.10000. Counts are bare integers and
        // every text field is quoted.
        const std::string expected =
            "52.37022,4.89517,\"Amsterdam  Netherlands\",\"Amsterdam  Netherlands\",\"V1\",12,"
            "\"Netherlands\"\r\n"
            "-33.86785,-0.10000,\" \"Boston\" MA\",\"Boston  MA  United States\",\"V2\",0,"
            "\"MA, United States\"\r\n"
            "0.00000,0.00000,\"\",\"\",\"\",0,\"\"\r\n";
        EXPECT_EQ(readBytes("rao.txt"), expected);
        // temp.txt holds the same bytes as rao.txt.
        EXPECT_EQ(readBytes("temp.txt"), expected);

        // Only the place table is open, in area 3, at its end.
        for (int area = 1; area <= Engine::kAreaCount; ++area) {
            EXPECT_EQ(fixture.run.engine.area(area).hasTable(), area == kPlaceArea) << area;
        }
    }
    // The replaced commas stay in geo.dbf.
    PhaseRun again;
    // A new run reopens the table from disk after the first run's scope has ended.
    again.run.engine.selectArea(kPlaceArea);
    again.run.engine.openTable("geo");
    WorkArea& table = again.run.engine.current();
    // The field is wider than its text, so the first 23 characters end in a padding blank.
    EXPECT_EQ(table.text("postcode").substr(0, 23), "Amsterdam  Netherlands ");
    table.goToRecord(2);
    EXPECT_EQ(table.text("word").substr(0, 26), "Boston  MA  United States ");
    EXPECT_EQ(table.text("country").substr(0, 18), "MA, United States ");
}

TEST(PlaceExport, AnEmptyPlaceTableGivesAnEmptyFile) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openPlaceTable(fixture.run.engine, {});
    // A file already present is replaced, not appended to, so an empty table leaves it empty.
    testing::writeBytes("rao.txt", "older");
    writePlaceExport(fixture.run);
    EXPECT_EQ(readBytes("rao.txt"), "");
    EXPECT_TRUE(fixture.errors.errors.empty());
}

// The first half of the whole run, as the built program runs it, on a small
// folder: what the phases leave one another (word counts in `count`, the
// rewritten `country`, the decimals setting, capture carried from the
// waypoint rows to the finished GPS file) shows in the files they write.
class FirstHalfRun : public ::testing::Test {
protected:
    // Writes the four input tables the program reads. folder_ is a member, so it exists before
    // SetUp writes these files.
    void SetUp() override {
        using testing::numberField;
        using testing::textField;
        // Geocoder rows hold latitude, longitude, quoted name, description, empty color, count and
        // country.
        testing::writeBytes("geo.txt",
                            "latitude,longitude,name,desc,color,count,country\n"
                            "52.3675734,4.9041389,\"Amsterdam, Netherlands\",city,,11,Netherlands\n"
                            "42.3600825,-71.0588801,\"Boston, MA, USA\",city,,35,USA\n"
                            "6.5243793,3.3792057,\"Lagos, Nigeria\",city,,3,Nigeria\n");
        testing::DbfFile countries;
        countries.fields = {textField("COUNTRY", 40), textField("COUNTRY2", 40),
                            numberField("I3F", 8, 2), numberField("R6F", 3)};
        // Amsterdam's key appears in two rows, and its word count becomes 2.
        countries.rows = {{{"AMSTERDAM, NETHERLANDS", "AMSTERDAM, NETHERLANDS", "10.00", "1"}},
                          {{"AMSTERDAM, NETHERLANDS", "AMSTERDAM, NETHERLANDS", "20.00", "2"}},
                          {{"BOSTON, MA, UNITED STATES", "BOSTON, MA, USA", "30.00", "3"}},
                          {{"LAGOS, NIGERIA", "lagos, nigeria", "40.00", "4"}}};
        testing::writeDbf("vq1.dbf", countries);
        // The word counts are rewritten from the country table: 2, 1, 1.
        testing::DbfFile words;
        words.fields = {textField("WORD", 40), numberField("WORDCOUNT", 6), textField("VARNAME", 10)};
        words.rows = {{{"AMSTERDAM, NETHERLANDS", "0", "V1"}},
                      {{"BOSTON, MA, UNITED STATES", "0", "V2"}},
                      {{"LAGOS, NIGERIA", "0", "V3"}}};
        testing::writeDbf("words.dbf", words);
        // Lagos's display text is not its key, so its word count is 0.
        testing::DbfFile display;
        display.fields = {textField("VARNAME", 10), textField("WORD", 60)};
        display.rows = {{{"V1", "Amsterdam, Netherlands"}},
                        {{"V2", "Boston, MA, United States"}},
                        {{"V3", "Lagos & Co, Nigeria"}}};
        testing::writeDbf("words2.dbf", display);
    }

    // Cells: Boston's row holds 3 in Amsterdam's column, Lagos's row 2 in
    // Boston's column; Lagos's column sums to 0. The diagonal 5 becomes 0.
    static void writeMatrix() {
        testing::DbfFile matrix;
        matrix.fields = {testing::numberField("V1", 4), testing::numberField("V2", 4),
                         testing::numberField("V3", 4)};
        matrix.rows = {{{"5", "0", "0"}}, {{"3", "0", "0"}}, {{"0", "2", "0"}}};
        // Only the test that calls this has a matrix; without the file the run writes no edges.
        testing::writeDbf("coocc.dbf", matrix);
    }

    static int runNorvel() {
        // Runs the built program in the current folder with no input, sending console text to
        // console.txt and error text to errors.txt. The tests require a result of 0.
        return testing::runProgram(NORVEL_BINARY, std::filesystem::current_path(),
                                   "</dev/null >console.txt 2>errors.txt");
    }

    static std::string vertices(bool vosviewer) {
        // The size factors match ln(count + 1) for the rewritten counts: 2 gives 1.09861, 1 gives
        // 0.69315 and 0 gives 0. Each VOSviewer y is one minus the Pajek y, e.g. 0.79093 + 0.20907
        // = 1.
        return linesOf({kTitle, "*Vertices   3",
                        "1 \"Amsterdam\" " + std::string(21, ' ') + "0.51362 " +
                            (vosviewer ? "0.79093" : "0.20907") + "  x_fact 1.09861 y_fact 1.09861",
                        "2 \"Boston\" " + std::string(24, ' ') + "0.30261 " +
                            (vosviewer ? "0.73533" : "0.26467") + "  x_fact 0.69315 y_fact 0.69315",
                        "3 \"Lagos & Co\" " + std::string(20, ' ') + "0.50939 " +
                            (vosviewer ? "0.53625" : "0.46375") + "  x_fact 0.00000 y_fact 0.00000"});
    }

    static std::string placeExport(const std::string counts[3]) {
        // Only the counts differ between the two tests. The word column is the display text with
        // commas blanked. The country is the display text after its first comma, e.g. "MA, United
        // States" from "Boston, MA, United States".
        return "52.36757,4.90414,\"Amsterdam  Netherlands\",\"Amsterdam  Netherlands\",\"V1\"," +
               counts[0] + ",\"Netherlands\"\r\n" +
               "42.36008,-71.05888,\"Boston  MA  USA\",\"Boston  MA  United States\",\"V2\"," +
               counts[1] + ",\"MA, United States\"\r\n" +
               "6.52438,3.37921,\"Lagos  Nigeria\",\"Lagos & Co  Nigeria\",\"V3\"," + counts[2] +
               ",\"Nigeria\"\r\n";
    }

    TempFolder folder_;
};

TEST_F(FirstHalfRun, WithTheMatrix) {
    writeMatrix();
    ASSERT_EQ(runNorvel(), 0) << readBytes("errors.txt");

    const std::string header = "type,latitude,longitude,name,desc,color,n,width,end_track";
    // Waypoint widths match ln(count + 1) to two decimals. Track widths match ln(weight + 1): 1.39
    // for weight 3 and 1.10 for weight 2. Each track's second row ends with 1.
    EXPECT_EQ(readBytes("inp_gps.txt"),
              linesOf({header, "W,52.36757,4.90414,Amsterdam,number = 2,red,1.10,,",
                       "W,42.36008,-71.05888,Boston,number = 1,red,0.69,,",
                       "W,6.52438,3.37921,Lagos & Co,number = 0,orange,0.00,,", "",
                       "T,52.36757,4.90414,Amsterdam---Boston,weight = 3,,,1.39,",
                       "T,42.36008,-71.05888,Amsterdam---Boston,weight = 3,,,1.39,1", "",
                       "T,42.36008,-71.05888,Boston---Lagos & Co,weight = 2,,,1.10,",
                       "T,6.52438,3.37921,Boston---Lagos & Co,weight = 2,,,1.10,1"}));
    EXPECT_EQ(readBytes("nonconn.txt"), "\n1");
    // Boston's 3 in Amsterdam's column becomes edge 1 2 with weight 3, written earlier place
    // first. Lagos's 2 in Boston's column gives 2 3 2.
    const std::string edges = linesOf({"*Edges ", "1 2 3", "2 3 2"});
    EXPECT_EQ(readBytes("cities.paj"), vertices(false) + edges);
    EXPECT_EQ(readBytes("vosview.net"), vertices(true) + edges);
    const std::string wordCounts[3] = {"2", "1", "0"};
    EXPECT_EQ(readBytes("rao.txt"), placeExport(wordCounts));

    const std::string network = readBytes("network.kml");
    EXPECT_NE(network.find("<![CDATA[Amsterdam---Boston]]>"), std::string::npos) << network;
    // In the KML the ampersand is dropped from the name, leaving two blanks.
    EXPECT_NE(network.find("<![CDATA[Boston---Lagos  Co]]>"), std::string::npos) << network;
    for (const char* overlay : {"cities.kml", "cities2.kml", "network.kml"}) {
        const std::string bytes = readBytes(overlay);
        // Every overlay is free of ampersands and ends with its closing kml tag and a line break.
        EXPECT_EQ(bytes.find('&'), std::string::npos) << overlay;
        EXPECT_TRUE(bytes.ends_with("</kml>\n")) << overlay;
    }
}

TEST_F(FirstHalfRun, WithoutTheMatrix) {
    // Seeds files with older content to show that a run without the matrix leaves them untouched.
    for (const char* older : {"cities.kml", "cities2.kml", "network.kml", "nonconn.txt"}) {
        testing::writeBytes(older, std::string("older ") + older);
    }
    ASSERT_EQ(runNorvel(), 0) << readBytes("errors.txt");

    // Without the matrix every waypoint is orange and no track rows follow; the file has no final
    // line break.
    EXPECT_EQ(readBytes("inp_gps.txt"),
              "type,latitude,longitude,name,desc,color,n,width,end_track\n"
              "W,52.36757,4.90414,Amsterdam,number = 2,orange,1.10,,\n"
              "W,42.36008,-71.05888,Boston,number = 1,orange,0.69,,\n"
              "W,6.52438,3.37921,Lagos & Co,number = 0,orange,0.00,,");
    // Neither network has an Edges section.
    EXPECT_EQ(readBytes("cities.paj"), vertices(false));
    EXPECT_EQ(readBytes("vosview.net"), vertices(true));
    // `count` keeps the geocoder file's sixth column.
    const std::string geocoderCounts[3] = {"11", "35", "3"};
    EXPECT_EQ(readBytes("rao.txt"), placeExport(geocoderCounts));
    for (const char* older : {"cities.kml", "cities2.kml", "network.kml", "nonconn.txt"}) {
        EXPECT_EQ(readBytes(older), std::string("older ") + older);
    }
}

}  // namespace
}  // namespace norvel
