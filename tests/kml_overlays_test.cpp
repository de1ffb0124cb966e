// The three KML overlays, byte for byte, and the word counts that phase 7
// stores in the place table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/kml_overlays.h"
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
using testing::Word;
using Lines = std::vector<std::string>;

// The icon line every point of cities.kml carries, leading blanks included.
const std::string kMapIcon =
    "           <href>http://maps.google.com/mapfiles/kml/pal2/icon18.png</href>";
const std::string kMakerIcon = "         <href>http://www.example.org/gmaps/icon24.gif</href>";

void append(Lines& lines, const Lines& more) { lines.insert(lines.end(), more.begin(), more.end()); }

// The four lines that open every overlay.
Lines header() {
    return {"<?xml version=\"1.0\" standalone=\"yes\"?>",
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">", "  <Document>", "   <Folder>"};
}

Lines footer() { return {"    </Folder>", " </Document>", "</kml>"}; }

// One point placemark as written by the overlays; the coordinates arrive already formatted as
// "longitude, latitude".
Lines point(const std::string& coordinates, const std::string& name, const std::string& scale,
            const std::string& icon) {
    return {"     <Placemark>",
            "       <Point>",
            "         <coordinates>" + coordinates + "</coordinates>",
            "       </Point>",
            "       <name>" + name + "</name>",
            "       <Style>",
            "         <IconStyle>",
            "         <scale>" + scale + "</scale>",
            "         <Icon>",
            icon,
            "         </Icon></IconStyle>",
            "       </Style>",
            "     </Placemark>"};
}

// One link placemark: the description sits in a CDATA section and each endpoint line ends in ",
// 0".
Lines line(const std::string& description, const std::string& width, const std::string& from,
           const std::string& to) {
    return {"     <Placemark>",
            "       <visibility>1</visibility>",
            "       <open>0</open>",
            "       <description>",
            "          <![CDATA[" + description + "]]>",
            "       </description>",
            "       <Style>",
            "          <LineStyle>",
            "            <color>ffff55ff</color>",
            "            <width>" + width + "</width>",
            "          </LineStyle>",
            "        </Style>",
            "        <LineString>",
            "        <tessellate>1</tessellate>",
            "        <coordinates>",
            "           " + from + ", 0",
            "           " + to + ", 0",
            "        </coordinates>",
            "        </LineString>",
            "      </Placemark>"};
}

// The whole file: header, the parts, footer, each line ending in a line feed.
std::string overlay(const std::vector<Lines>& parts) {
    Lines lines = header();
    for (const Lines& part : parts) append(lines, part);
    append(lines, footer());
    // linesOf ends each line with a line feed, so overlay({}) is the seven framing lines alone.
    return linesOf(lines);
}

void writeAllOverlays(Run& run) {
    writeCitiesOverlay(run);
    writeCities2Overlay(run);
    writeNetworkOverlay(run);
}

TEST(KmlOverlays, AmsterdamAndLeidenByteForByte) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
    writeAllOverlays(fixture.run);

    // Written by hand from the overlay format in tests/fixtures/overlays.
    const std::filesystem::path fixtures =
        std::filesystem::path(NORVEL_SOURCE_DIR) / "tests" / "fixtures" / "overlays";
    // Each output must equal its hand-written fixture byte for byte.
    EXPECT_EQ(readBytes("cities.kml"), readBytes(fixtures / "amsterdam_leiden_cities.kml"));
    EXPECT_EQ(readBytes("cities2.kml"), readBytes(fixtures / "amsterdam_leiden_cities2.kml"));
    EXPECT_EQ(readBytes("network.kml"), readBytes(fixtures / "amsterdam_leiden_network.kml"));
    EXPECT_TRUE(fixture.errors.errors.empty());

    // After the network overlay: the place table selected and at its end.
    EXPECT_EQ(fixture.run.engine.selectedArea(), kPlaceArea);
    EXPECT_TRUE(fixture.run.engine.area(kPlaceArea).atEnd());
}

TEST(KmlOverlays, EveryPrintedLineIsAlsoShownOnTheConsole) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
    writeNetworkOverlay(fixture.run);
    // The console receives a leading line feed and then exactly the file's bytes.
    EXPECT_EQ(fixture.consoleText(), "\n" + readBytes("network.kml"));
}

TEST(KmlOverlays, SizeFactorFromTheWordCountAndCountsStoredOnlyByTheFirstOverlay) {
    TempFolder folder;
    PhaseRun fixture;
    Engine& engine = fixture.run.engine;
    // Five variables and no cells, so no two places are linked: cities.kml holds points only and
    // network.kml stays empty.
    testing::openMatrix(engine, Matrix{{"V1", "V2", "V3", "V4", "V5"}, {}});
    // A lower-case word finds its upper-case key; a fraction counts its
    // integer part.
    testing::openWordTable(engine, {{"ZERO, X", 0, "V1"},
                                    {"ONE, X", 1, "V2"},
                                    {"NINE, X", 9.75, "V3"},
                                    {"TWELVE, X", 12, "V5"}});
    std::vector<Place> places = {Place::at(0, -0.1, "Zero, X", "V1"),
                                 Place::at(-33.86785, 151.20732, "One, X", "V2"),
                                 Place::at(1, 2, "Nine, X", "V3"),
                                 Place::at(3, 4, "Missing, X", "V4"),
                                 Place::at(5, 6, "twelve, x", "V5")};
    // Every count is preset to 77 so the test can see which overlay overwrites it.
    for (Place& place : places) place.count = 77;
    testing::openPlaceTable(engine, places);

    writeCities2Overlay(fixture.run);
    WorkArea& table = engine.area(kPlaceArea);
    for (long record = 1; record <= 5; ++record) {
        table.goToRecord(record);
        // writeCities2Overlay leaves the preset count in every record.
        EXPECT_EQ(table.number("count").value, 77) << "phase 8 stores no count, record " << record;
    }

    writeCitiesOverlay(fixture.run);
    // Scale is ln(count + 1), with count the integer part of the word's WORDCOUNT. 1 gives ln 2 =
    // 0.69, 9.75 gives ln 10 = 2.30 and 12 gives ln 13 = 2.56, while no word (Missing) or a count
    // of 0 gives 0.00. Coordinates print longitude first: Place::at(0, -0.1) becomes "-0.10000,
    // 0.00000". The name is the text before the first comma.
    EXPECT_EQ(readBytes("cities.kml"),
              overlay({point("-0.10000, 0.00000", "Zero", "0.00", kMapIcon),
                       point("151.20732, -33.86785", "One", "0.69", kMapIcon),
                       point("2.00000, 1.00000", "Nine", "2.30", kMapIcon),
                       point("4.00000, 3.00000", "Missing", "0.00", kMapIcon),
                       point("6.00000, 5.00000", "twelve", "2.56", kMapIcon)}));
    // The stored counts are those integer parts: 0, 1, 9, 0 for the missing word and 12 for the
    // lower-case name.
    const double counts[] = {0, 1, 9, 0, 12};
    for (long record = 1; record <= 5; ++record) {
        table.goToRecord(record);
        EXPECT_EQ(table.number("count").value, counts[record - 1]) << "record " << record;
    }
    writeNetworkOverlay(fixture.run);
    // With no links the network overlay is header and footer only.
    EXPECT_EQ(readBytes("network.kml"), overlay({}));
}

TEST(KmlOverlays, AWordCountTooWideForCountIsReportedAndTheOverlayIsWrittenInFull) {
    TempFolder folder;
    PhaseRun fixture;
    Engine& engine = fixture.run.engine;
    testing::openMatrix(engine, Matrix{{"V1"}, {{0}}});
    // The word table is built directly so that WORDCOUNT can hold seven digits.
    testing::createTable(engine, kWordArea, "words",
                         {{"word", 'c', 60}, {"wordcount", 'n', 10}, {"varname", 'c', 10}});
    engine.current().appendBlank();
    engine.current().setText("word", "BIG, X");
    engine.current().setNumber("wordcount", wholeNumber(1234567));
    engine.current().createIndex("words", IndexKey::onField("word"));
    std::vector<Place> places = {Place::at(1, 2, "Big, X", "V1")};
    places[0].count = 5;
    testing::openPlaceTable(engine, places);

    writeCitiesOverlay(fixture.run);
    // The scale still uses the full value: ln(1234568) is about 14.03.
    EXPECT_EQ(readBytes("cities.kml"), overlay({point("2.00000, 1.00000", "Big", "14.03", kMapIcon)}));
    ASSERT_EQ(fixture.errors.errors.size(), 1u);
    EXPECT_EQ(fixture.errors.errors[0].code, ErrorCode::NumberTooWide);
    EXPECT_EQ(fixture.errors.errors[0].severity, Severity::Recoverable);
    WorkArea& table = engine.area(kPlaceArea);
    table.goTop();
    // The count is too wide for the place table's count field, so the cell is left as six blanks
    // rather than cut.
    EXPECT_EQ(table.text("count"), "      ") << "left blank";
}

TEST(KmlOverlays, LineWidthIsTheLogarithmOfTheCellPlusOne) {
    TempFolder folder;
    PhaseRun fixture;
    // Place 1 is linked to 2, 3 and 4 by the cells 1, 2 and 0.5.
    testing::openMatrix(fixture.run.engine,
                        Matrix{{"V1", "V2", "V3", "V4"},
                               {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {0.5, 0, 0, 0}},
                               5,
                               1});
    testing::openWordTable(fixture.run.engine, {});
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "A, X", "V1"),
                                                 Place::at(2, 2, "B, X", "V2"),
                                                 Place::at(3, 3, "C, X", "V3"),
                                                 Place::at(4, 4, "D, X", "V4")});
    writeNetworkOverlay(fixture.run);
    const std::string a = "1.00000, 1.00000";
    // Widths are ln(cell + 1): cell 1 gives 0.69, 2 gives 1.10 and 0.5 gives ln 1.5 = 0.41. Each
    // link runs from A's coordinates to its partner's and is described as "A---" plus the
    // partner's name.
    EXPECT_EQ(readBytes("network.kml"),
              overlay({line("A---B", "0.69", a, "2.00000, 2.00000"),
                       line("A---C", "1.10", a, "3.00000, 3.00000"),
                       line("A---D", "0.41", a, "4.00000, 4.00000")}));
}

TEST(KmlOverlays, NamesFromWordsWithoutSeparatorEndingInACommaOrHoldingAnAmpersand) {
    TempFolder folder;
    PhaseRun fixture;
    // Every pair linked; the matrix is symmetric.
    testing::openMatrix(fixture.run.engine, Matrix{{"V1", "V2", "V3", "V4"},
                                                   {{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1},
                                                    {1, 1, 1, 0}}});
    testing::openWordTable(fixture.run.engine, {});
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "Accra, Ghana", "V1"),
                                                 Place::at(2, 2, "Lagos,", "V2"),
                                                 Place::at(3, 3, "Kano", "V3"),
                                                 Place::at(4, 4, "A & B, Land", "V4")});
    writeAllOverlays(fixture.run);

    const std::string c1 = "1.00000, 1.00000", c2 = "2.00000, 2.00000", c3 = "3.00000, 3.00000",
                      c4 = "4.00000, 4.00000";
    // Six links, one per pair, lower place first. In these descriptions "Lagos," and the
    // comma-less "Kano" give an empty name, and the ampersand in "A & B" is dropped, leaving two
    // blanks.
    const Lines cityLinks[] = {line("Accra---", "0.69", c1, c2), line("Accra---", "0.69", c1, c3),
                               line("Accra---A  B", "0.69", c1, c4), line("---", "0.69", c2, c3),
                               line("---A  B", "0.69", c2, c4), line("---A  B", "0.69", c3, c4)};
    // Point names: "Lagos" from "Lagos,", an empty name for Kano, and "A  B" for the ampersand
    // word.
    EXPECT_EQ(readBytes("cities.kml"),
              overlay({point(c1, "Accra", "0.00", kMapIcon), point(c2, "Lagos", "0.00", kMapIcon),
                       point(c3, "", "0.00", kMapIcon), point(c4, "A  B", "0.00", kMapIcon),
                       cityLinks[0], cityLinks[1], cityLinks[2], cityLinks[3], cityLinks[4],
                       cityLinks[5]}));
    // The network overlay reads the partner's word as stored: "Lagos," and
    // its first trailing blank make a ", ".
    EXPECT_EQ(readBytes("network.kml"),
              overlay({line("Accra---Lagos", "0.69", c1, c2), cityLinks[1], cityLinks[2],
                       cityLinks[3], cityLinks[4], cityLinks[5]}));
}

TEST(KmlOverlays, NamesOfAnyBytesAreWrittenAsXmlText) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine,
                        Matrix{{"V1", "V2", "V3"}, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}});
    testing::openWordTable(fixture.run.engine, {});
    // A Windows-1252 letter; "<", "&" and "]]>"; a control byte, and a "]]>"
    // that only the removal of "&" forms.
    testing::openPlaceTable(fixture.run.engine, {Place::at(1, 1, "M\xfcnchen, Deutschland", "V1"),
                                                 Place::at(2, 2, "A<B & ]]>C, X", "V2"),
                                                 Place::at(3, 3, "O\x01k]]&>, Y", "V3")});
    writeAllOverlays(fixture.run);

    // The one Windows-1252 byte comes out as a two-byte UTF-8 sequence. split shows how "]]>"
    // inside CDATA is written: the section closes after "]]" and a new one opens before ">".
    const std::string munich = "M\xc3\xbcnchen", split = "]]]]><![CDATA[>";
    const std::string c1 = "1.00000, 1.00000", c2 = "2.00000, 2.00000", c3 = "3.00000, 3.00000";
    // In link descriptions "&" is dropped, "<" stays as it is and the control byte vanishes
    // ("O\x01k" gives "Ok"). "]]&>" becomes "]]>" once the "&" goes, and only then is it split.
    const Lines links[] = {line(munich + "---A<B  " + split + "C", "0.69", c1, c2),
                           line(munich + "---Ok" + split, "0.69", c1, c3),
                           line("A<B  " + split + "C---Ok" + split, "0.69", c2, c3)};
    // In point names "<" becomes "&lt;" and the ">" of "]]>" becomes "&gt;", with the ampersand
    // again dropped.
    EXPECT_EQ(readBytes("cities.kml"),
              overlay({point(c1, munich, "0.00", kMapIcon),
                       point(c2, "A&lt;B  ]]&gt;C", "0.00", kMapIcon),
                       point(c3, "Ok]]&gt;", "0.00", kMapIcon), links[0], links[1], links[2]}));
    EXPECT_EQ(readBytes("network.kml"), overlay({links[0], links[1], links[2]}));
}

TEST(KmlOverlays, AnEmptyPlaceTableGivesHeaderAndFooterOnly) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, Matrix{{"V1"}, {{0}}});
    testing::openWordTable(fixture.run.engine, {{"A", 1, "V1"}});
    testing::openPlaceTable(fixture.run.engine, {});
    // A matrix and the word "A" exist, but with no places each file holds only the seven framing
    // lines.
    writeAllOverlays(fixture.run);
    const std::string sevenLines = linesOf({"<?xml version=\"1.0\" standalone=\"yes\"?>",
                                            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">",
                                            "  <Document>", "   <Folder>", "    </Folder>",
                                            " </Document>", "</kml>"});
    for (const char* file : {"cities.kml", "cities2.kml", "network.kml"}) {
        EXPECT_EQ(readBytes(file), sevenLines) << file;
    }
}

TEST(KmlOverlays, EachOverlayHoldsOnlyItsOwnCaptureAndReplacesAnOlderFile) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openAmsterdamLeiden(fixture.run.engine);
    // A longer, older network.kml, so a file overwritten only in part would show leftover bytes.
    testing::writeBytes("network.kml", std::string(5000, 'x'));
    writeCitiesOverlay(fixture.run);
    writeNetworkOverlay(fixture.run);
    // After cities.kml is written, network.kml holds just its own Amsterdam-Leiden link (width
    // 1.39, ln 4) and nothing from cities.kml or the old file.
    EXPECT_EQ(readBytes("network.kml"), overlay({line("Amsterdam---Leiden", "1.39",
                                                      "4.89517, 52.37022", "4.49700, 52.16017")}));
    EXPECT_FALSE(std::filesystem::exists("temp.txt"));  // an overlay is never read back
}

}  // namespace
}  // namespace norvel
