// The place table: its creation through the structure table, the import of
// the geocoder output, the filters, the matching through the country table
// and one place per word; and phases 1 to 6 on the bundled sample folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/input_preparation.h"
#include "run/place_table.h"
#include "run/text.h"
#include "support/dbf_fixture.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfField;
using testing::DbfFile;
using testing::DbfRow;
using testing::numberField;
using testing::PhaseRun;
using testing::readBytes;
using testing::TempFolder;
using testing::textField;
using testing::writeBytes;
using testing::writeDbf;

// A place as "geo.dbf" stores it, every field as its text.
struct Place {
    // Every field is held as its text, so an empty string is how a blank field appears, such as
    // the count and country of a geocoder line that ends after its name.
    std::string latit, longit, postcode, word, varname, count, country;
};

DbfFile placeTable(const std::vector<Place>& places) {
    // The widths 10+10+120+200+10+6+40 = 396, plus the deletion flag byte, give the record length
    // 397; the 32-byte header, seven 32-byte field descriptors and the terminator byte give the
    // header length 257.
    DbfFile file = testing::createdOnFixedDate({numberField("LATIT", 10, 5), numberField("LONGIT", 10, 5),
                                 textField("POSTCODE", 120), textField("WORD", 200),
                                 textField("VARNAME", 10), numberField("COUNT", 6),
                                 textField("COUNTRY", 40)});
    for (const Place& p : places) {
        file.rows.push_back(DbfRow{{p.latit, p.longit, p.postcode, p.word, p.varname, p.count, p.country}});
    }
    return file;
}

// ---------------------------------------------------------------- phase 4

TEST(PlaceTableCreation, GeoDbfIsCreatedEmptyThroughTheSevenStructureRecords) {
    TempFolder folder;
    PhaseRun phase;
    // The old geo.dbf and temp.dbf hold bytes that are no dBase table, so the test shows that
    // createPlaceTable replaces both files instead of reading or keeping them.
    writeBytes("geo.dbf", "an earlier place table");
    writeBytes("temp.dbf", "an earlier structure table");

    createPlaceTable(phase.run);

    EXPECT_EQ(phase.run.engine.selectedArea(), 3);
    EXPECT_EQ(phase.run.engine.area(3).recordCount(), 0);
    // The files are read only after every table is closed, so the bytes compared are those the
    // closed tables leave on disk.
    phase.run.engine.closeAllTables();

    const std::string geo = readBytes("geo.dbf");
    EXPECT_EQ(geo, testing::dbfBytes(placeTable({})));
    // Bytes 8 to 11 of a dBase header hold the header length and record length, two bytes each,
    // little-endian: 0x0101 = 257 and 0x018D = 397.
    EXPECT_EQ(geo.substr(8, 4), std::string("\x01\x01\x8d\x01", 4)) << "header 257, record 397";

    // The structure table has one record per field of geo.dbf, in field order, with its lower-case
    // name, type letter, length and decimals; character fields leave the decimals blank.
    DbfFile structure = testing::createdOnFixedDate({textField("FIELD_NAME", 10), textField("FIELD_TYPE", 1),
                                      numberField("FIELD_LEN", 3), numberField("FIELD_DEC", 4)});
    structure.rows = {DbfRow{{"latit", "n", "10", "5"}},   DbfRow{{"longit", "n", "10", "5"}},
                      DbfRow{{"postcode", "c", "120", ""}}, DbfRow{{"word", "c", "200", ""}},
                      DbfRow{{"varname", "c", "10", ""}},   DbfRow{{"count", "n", "6", ""}},
                      DbfRow{{"country", "c", "40", ""}}};
    EXPECT_EQ(readBytes("temp.dbf"), testing::dbfBytes(structure));
    EXPECT_TRUE(phase.errors.errors.empty());
}

// ---------------------------------------------------------------- phase 6

const std::string kLongDisplay = "Llanfair, Wales, " + std::string(78, 'x');  // 95 characters

// The sibling tables that the matching reads: keys in mixed case (phase 3
// upper-cases them), a second form in `country2`, words without a word
// record, a variable without a display record, two variables with one
// display text, and a display text longer than the place table keeps.
struct Siblings {
    // These become words.dbf, vq1.dbf and words2.dbf in placesFrom, which writes them before phase
    // 3 reads them.
    DbfFile words, countries, display;

    Siblings() {
        // A country record pairs COUNTRY, the form the word table uses, with COUNTRY2, another
        // form a geocoder may give; "Boston, MA, USA" thus leads to "Boston, MA, United States".
        countries.fields = {textField("UT", 4), textField("COUNTRY", 40), textField("COUNTRY2", 40),
                            numberField("I3F", 6, 2)};
        const std::vector<std::pair<std::string, std::string>> keys = {
            {"Amsterdam, Netherlands", "Amsterdam, NL"}, {"amsterdam, netherlands", "amsterdam, nl"},
            {"Paris, France", "Paris 05, France"},       {"Boston, MA, United States", "Boston, MA, USA"},
            {"Namedy, Germany", "Namedy, Germany"},      {"Leiden, Netherlands", "Leiden, NL"},
            {"Lagos, Nigeria", "Lagos"},                 {"Utrecht, Netherlands", "Utrecht"},
            {"Delft, Netherlands", "Delft"},             {"Rome, Italy", "Roma"},
            {"Ile de France, France", "Idf"},            {"Llanfair, Wales", "Llanfair"},
        };
        for (const auto& [country, country2] : keys) countries.rows.push_back(DbfRow{{"r", country, country2, "1.00"}});

        words.fields = {textField("WORD", 40), numberField("WORDCOUNT", 5), textField("VARNAME", 10),
                        numberField("FREQ", 3)};
        const std::vector<std::string> wordKeys = {
            "AMSTERDAM, NETHERLANDS", "PARIS, FRANCE", "BOSTON, MA, UNITED STATES", "NAMEDY, GERMANY",
            "LEIDEN, NETHERLANDS",    "ROME, ITALY",   "LAGOS, NIGERIA",            "ILE DE FRANCE, FRANCE",
            "LLANFAIR, WALES"};
        // Word record v gets varname V(v+1): Amsterdam V1, Paris V2, Boston V3, Namedy V4, Leiden
        // V5, Rome V6, Lagos V7, Ile de France V8, Llanfair V9; Utrecht and Delft have no word
        // record.
        for (std::size_t v = 0; v < wordKeys.size(); ++v) {
            words.rows.push_back(DbfRow{{wordKeys[v], "0", "V" + std::to_string(v + 1), "7"}});
        }

        display.fields = {textField("VARNAME", 10), textField("WORD", 120)};
        // V6 has no display record, V2 and V8 share "Paris, France", and V9 carries the
        // 95-character kLongDisplay.
        display.rows = {DbfRow{{"V1", "Amsterdam, Netherlands"}}, DbfRow{{"V2", "Paris, France"}},
                        DbfRow{{"V3", "Boston, MA, United States"}}, DbfRow{{"V4", "Namedy, Germany"}},
                        DbfRow{{"V5", "Leiden, Netherlands"}},    DbfRow{{"V7", "Lagos, Nigeria"}},
                        DbfRow{{"V8", "Paris, France"}},          DbfRow{{"V9", kLongDisplay}}};
    }
};

// Runs phases 3, 4 and 6 on the sibling tables and the normalised geocoder
// output; gives "geo.dbf" as the file holds it afterwards.
std::string placesFrom(PhaseRun& phase, const Siblings& siblings, const std::vector<std::string>& geoLines) {
    writeDbf("words.dbf", siblings.words);
    writeDbf("vq1.dbf", siblings.countries);
    writeDbf("words2.dbf", siblings.display);
    std::string geo;
    // Each geocoder line is ended with CR LF, including the last.
    for (const std::string& line : geoLines) geo += line + "\r\n";
    writeBytes("geo2.txt", geo);

    // Phase 3 upper-cases the sibling tables' keys before the import seeks in them, so it runs
    // first; the place table must exist before importPlaces fills it.
    prepareSiblingTables(phase.run);
    createPlaceTable(phase.run);
    importPlaces(phase.run);
    phase.run.engine.closeAllTables();
    return readBytes("geo.dbf");
}

const std::string kHeaderRow = "latitude,longitude,name,desc,color,count,country";

TEST(PlaceImport, TheHeaderRowThePlacesAtZeroZeroAndLowerCaseNameTextsAreDropped) {
    TempFolder folder;
    PhaseRun phase;
    // The Paris line at 0,0 is dropped, while Leiden at latitude 0 but longitude 12.5 stays. Of
    // the two Namedy lines only the one in capitals stays, as V4. The empty last line gives no
    // place.
    const std::string places = placesFrom(phase, Siblings(), {
        kHeaderRow,
        "52.37,4.89,\"Amsterdam, NL\",city,,12,Netherlands",
        "0,0,\"Paris, France\",city,,3,France",
        "0,12.5,\"Leiden, Netherlands\"",
        "50.5,7.3,\"namedy, germany\",city,,1,Germany",
        "50.6,7.4,\"NAMEDY, GERMANY\",,,2",
        "",
    });
    // Leiden's line ends after its name, so COUNT and COUNTRY stay blank. Coordinates are written
    // with the five decimals of the 10-wide fields.
    EXPECT_EQ(places, testing::dbfBytes(placeTable({
        {"52.37000", "4.89000", "Amsterdam, NL", "Amsterdam, Netherlands", "V1", "12", "Netherlands"},
        {"0.00000", "12.50000", "Leiden, Netherlands", "Leiden, Netherlands", "V5", "", ""},
        {"50.60000", "7.40000", "NAMEDY, GERMANY", "Namedy, Germany", "V4", "2", ""},
    })));
    EXPECT_TRUE(phase.errors.errors.empty());
}

TEST(PlaceImport, PlacesMatchThroughCountry2ThenCountryAndTheRestGo) {
    TempFolder folder;
    PhaseRun phase;
    // COUNTRY2 is tried before COUNTRY; a line whose name matches neither form, like Ghent or the
    // Lagos text that starts with a blank and keeps its quote, is left out.
    const std::string places = placesFrom(phase, Siblings(), {
        kHeaderRow,
        "1,1,\"Paris, France\"",             // only `country` has it
        "2,2,\"Boston, MA, USA\"",           // only `country2` has it
        "3,3, \"Lagos, Nigeria\"",           // a blank before the quote: "Lagos is no key
        "4,4,Lagos",                         // unquoted, `country2`
        "5,5,\"amsterdam, netherlands\"",    // letter case does not count
        "6,6,\"Ghent, Belgium\"",            // no key at all
    });
    // POSTCODE keeps the name exactly as the geocoder gave it, while WORD holds the display text
    // of the variable that the match led to.
    EXPECT_EQ(places, testing::dbfBytes(placeTable({
        {"1.00000", "1.00000", "Paris, France", "Paris, France", "V2", "", ""},
        {"2.00000", "2.00000", "Boston, MA, USA", "Boston, MA, United States", "V3", "", ""},
        {"4.00000", "4.00000", "Lagos", "Lagos, Nigeria", "V7", "", ""},
        {"5.00000", "5.00000", "amsterdam, netherlands", "Amsterdam, Netherlands", "V1", "", ""},
    })));
}

TEST(PlaceImport, OnePlacePerWordAndTheEarliestLineWins) {
    TempFolder folder;
    PhaseRun phase;
    const std::string places = placesFrom(phase, Siblings(), {
        kHeaderRow,
        "10,10,\"Paris, France\"",
        "11,11,\"Amsterdam, NL\"",
        "12,12,Idf",                          // another variable, same display text
        "13,13,\"Amsterdam, Netherlands\"",  // the same word again
        "14,14,Utrecht",                      // no word record: blank word
        "15,15,Delft",                        // blank too: blank words count as one
    });
    // Idf leads to V8, whose display text is again "Paris, France", so it is dropped like the
    // second Amsterdam line: duplicates are judged by the stored display text. Utrecht keeps a
    // blank WORD and VARNAME, and Delft, blank too, is then a duplicate of it.
    EXPECT_EQ(places, testing::dbfBytes(placeTable({
        {"10.00000", "10.00000", "Paris, France", "Paris, France", "V2", "", ""},
        {"11.00000", "11.00000", "Amsterdam, NL", "Amsterdam, Netherlands", "V1", "", ""},
        {"14.00000", "14.00000", "Utrecht", "", "", "", ""},
    })));
    // The import leaves word.idx on disk after the run.
    EXPECT_TRUE(std::filesystem::exists("word.idx"));
}

TEST(PlaceImport, APlaceKeepsItsVariableWithoutDisplayTextAndAtMost80CharactersOfIt) {
    TempFolder folder;
    PhaseRun phase;
    // Roma reaches V6 through COUNTRY2; V6 has no display record, so WORD is blank but VARNAME is
    // kept. Llanfair reaches V9, whose 95-character display text is cut to its first 80 in the
    // 200-wide WORD field.
    const std::string places = placesFrom(phase, Siblings(), {kHeaderRow, "1,1,Roma", "2,2,Llanfair"});
    EXPECT_EQ(places, testing::dbfBytes(placeTable({
        {"1.00000", "1.00000", "Roma", "", "V6", "", ""},
        {"2.00000", "2.00000", "Llanfair", kLongDisplay.substr(0, 80), "V9", "", ""},
    })));
}

TEST(PlaceImport, LeavesThePlaceTableWithoutIndexAndTheCountryTableInPhysicalOrder) {
    TempFolder folder;
    PhaseRun phase;
    Siblings siblings;
    writeDbf("words.dbf", siblings.words);
    writeDbf("vq1.dbf", siblings.countries);
    writeDbf("words2.dbf", siblings.display);
    writeBytes("geo2.txt", kHeaderRow + "\r\n3,3,Lagos\r\n1,1,\"Paris, France\"\r\n2,2,Roma\r\n");
    prepareSiblingTables(phase.run);
    createPlaceTable(phase.run);
    importPlaces(phase.run);

    // Each walk runs top to end with skipRecords; a controlling index would visit the records in
    // key order, so getting plain record numbers 1 to n shows that neither table is ordered by an
    // index.
    struct Walk { int area; std::vector<long> records; };
    for (const Walk& walk : {Walk{3, {1, 2, 3}}, Walk{4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}) {
        WorkArea& area = phase.run.engine.area(walk.area);
        if (walk.area == 4) {
            // Only the country table's position after the import is checked, and before the walk,
            // since the walk moves it.
            EXPECT_EQ(area.recordNumber(), 1) << "the country table stands at its first record";
        }
        std::vector<long> walked;
        for (area.goTop(); !area.atEnd(); area.skipRecords()) walked.push_back(area.recordNumber());
        EXPECT_EQ(walked, walk.records) << "area " << walk.area;
    }
    EXPECT_EQ(phase.run.engine.selectedArea(), 3);
}

TEST(PlaceImport, AGeocoderFileWithoutPlacesLeavesAnEmptyPlaceTable) {
    for (const bool headerOnly : {true, false}) {
        TempFolder folder;
        PhaseRun phase;
        // An empty geo2.txt and one holding only the header line both leave geo.dbf byte-equal to
        // the table as createPlaceTable makes it.
        const std::string places = placesFrom(phase, Siblings(), headerOnly ? std::vector<std::string>{kHeaderRow}
                                                                          : std::vector<std::string>{});
        EXPECT_EQ(places, testing::dbfBytes(placeTable({}))) << (headerOnly ? "header only" : "empty");
    }
}

// The seek compares over the shorter of the two lengths: with a key field
// of W characters, W <= 120 matches a key equal to the text's first W
// characters; W > 120 a key whose first 120 characters equal the text.
struct SeekCase {
    // Width of COUNTRY, COUNTRY2 and WORD in this case's sibling tables.
    int width;
    // Key stored in both the country and the word table.
    std::string longKey;
    // Geocoded name that is meant to find longKey.
    std::string longText;
    std::string storedText;  // the geocoded text as the place table keeps it
};

TEST(PlaceImport, TheCountrySeekComparesOverTheShorterLength) {
    // Width 20: the 26-letter text matches the 20-letter key, as its first 20 letters are the key,
    // and POSTCODE keeps all 26. Width 150: the key is 120 A plus XYZ and the text 120 A plus QQ;
    // they agree over 120 characters, so they match, and POSTCODE keeps only 120 A.
    const std::vector<SeekCase> cases = {
        {20, "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {150, std::string(120, 'A') + "XYZ", std::string(120, 'A') + "QQ", std::string(120, 'A')},
    };
    for (const SeekCase& c : cases) {
        TempFolder folder;
        PhaseRun phase;
        Siblings siblings;
        // The siblings' fields are replaced so the keys have width W; the country table here has
        // no UT or I3F field.
        siblings.countries.fields = {textField("COUNTRY", c.width), textField("COUNTRY2", c.width)};
        siblings.countries.rows = {DbfRow{{"Paris, France", "Paris, France"}}, DbfRow{{c.longKey, c.longKey}}};
        siblings.words.fields = {textField("WORD", c.width), numberField("WORDCOUNT", 5), textField("VARNAME", 10)};
        siblings.words.rows = {DbfRow{{"PARIS, FRANCE", "1", "V1"}}, DbfRow{{c.longKey, "1", "V2"}}};
        siblings.display.rows = {DbfRow{{"V1", "Paris, France"}}, DbfRow{{"V2", "Long key"}}};

        const std::string places = placesFrom(phase, siblings, {
            kHeaderRow,
            "1,1,Paris",                          // shorter than the key: no match
            "2,2,\"Paris, France\"",
            "3,3," + c.longText,
            "4,4,\"Paris, France, Europe\"",      // longer, and differs within the key
        });
        EXPECT_EQ(places, testing::dbfBytes(placeTable({
            {"2.00000", "2.00000", "Paris, France", "Paris, France", "V1", "", ""},
            {"3.00000", "3.00000", c.storedText, "Long key", "V2", "", ""},
        }))) << "key width " << c.width;
    }
}

// ---------------------------------------------------------------- the sample

// The matrix export that phase 2 must write for a matrix of whole numbers,
// read straight from the file's bytes: one line per record, its cells
// without blanks (a blank cell is 0), the diagonal 0.
std::string wholeNumberMatrixExport(const std::string& dbf) {
    // Reads an unsigned little-endian integer of size bytes at offset at, taking the last byte
    // first: bytes 01 01 give 1 * 256 + 1 = 257.
    const auto little = [&](std::size_t at, int size) {
        long value = 0;
        for (int i = size - 1; i >= 0; --i) value = value * 256 + static_cast<unsigned char>(dbf[at + i]);
        return value;
    };
    // The dBase header holds the record count at offset 4 (four bytes), and the header and record
    // lengths at offsets 8 and 10 (two bytes each).
    const long records = little(4, 4), headerLength = little(8, 2), recordLength = little(10, 2);
    std::vector<int> widths;
    // Field descriptors follow at 32-byte steps from offset 32 up to the 0x0D terminator; byte 16
    // of each is the field's width.
    for (std::size_t at = 32; dbf[at] != '\x0D'; at += 32) widths.push_back(static_cast<unsigned char>(dbf[at + 16]));
    std::string text;
    for (long r = 0; r < records; ++r) {
        // The 1 skips the deletion flag that starts every record.
        std::size_t at = static_cast<std::size_t>(headerLength + r * recordLength + 1);
        for (std::size_t f = 0; f < widths.size(); ++f) {
            const std::string cell(trim(std::string_view(dbf).substr(at, static_cast<std::size_t>(widths[f]))));
            // Cell f of record r, both counted from 0, is on the diagonal when f equals r and is
            // written as 0 whatever it holds; a blank cell is also 0, so a record with a blank, 3
            // and 5 gives "0,3,5".
            text += (f > 0 ? "," : "") + (static_cast<long>(f) == r || cell.empty() ? std::string("0") : cell);
            at += static_cast<std::size_t>(widths[f]);
        }
        text += "\n";
    }
    return text;
}

TEST(SampleFolder, PhasesOneToSixLeaveTheExpectedPlacesAndMatrixExport) {
    TempFolder folder;
    std::filesystem::copy(std::filesystem::path(NORVEL_SOURCE_DIR) / "examples" / "sample", folder.path());
    // The matrix and word table are read before any phase runs, so the export is checked against
    // the sample's own bytes.
    const std::string matrixBefore = readBytes("coocc.dbf");
    const std::string wordsBefore = readBytes("words.dbf");
    PhaseRun phase;

    normaliseGeocoderOutput(phase.run);
    prepareCooccurrenceMatrix(phase.run);
    prepareSiblingTables(phase.run);
    createPlaceTable(phase.run);
    importPlaces(phase.run);
    EXPECT_TRUE(phase.run.vars.vcoocc);
    phase.run.engine.closeAllTables();

    EXPECT_EQ(readBytes("coocc.txt"), wholeNumberMatrixExport(matrixBefore));
    // The first four bytes, the version byte and the last-update date of a dBase header, may
    // differ; from byte 4 on the run must leave words.dbf as it was.
    EXPECT_EQ(readBytes("words.dbf").substr(4), wordsBefore.substr(4))
        << "the sample's word counts are the counts the run computes";
    // POSTCODE keeps the geocoder's form, as in "Roma, Italy" or "Wien, Austria", while WORD holds
    // the display text of the matched variable; the rows are not in varname order.
    EXPECT_EQ(readBytes("geo.dbf"), testing::dbfBytes(placeTable({
        {"52.36757", "4.90414", "Amsterdam, Netherlands", "Amsterdam, Netherlands", "V17", "11", "Netherlands"},
        {"52.16011", "4.49701", "Leiden, Netherlands", "Leiden, Netherlands", "V26", "5", "Netherlands"},
        {"48.85661", "2.35222", "Paris, France", "Paris, France", "V5", "31", "France"},
        {"51.50735", "-0.12776", "London, United Kingdom", "London, United Kingdom", "V1", "48", "United Kingdom"},
        {"52.52001", "13.40495", "Berlin, Germany", "Berlin, Germany", "V8", "21", "Germany"},
        {"40.41678", "-3.70379", "Madrid, Spain", "Madrid, Spain", "V10", "19", "Spain"},
        {"41.90278", "12.49637", "Roma, Italy", "Rome, Italy", "V22", "7", "Italy"},
        {"59.32932", "18.06858", "Stockholm, Sweden", "Stockholm, Sweden", "V14", "14", "Sweden"},
        {"48.20817", "16.37382", "Wien, Austria", "Vienna, Austria", "V15", "12", "Austria"},
        {"52.22968", "21.01223", "Warsaw, Poland", "Warsaw, Poland", "V23", "7", "Poland"},
        {"42.36008", "-71.05888", "Boston, MA, USA", "Boston, MA, United States", "V4", "35", "United States"},
        {"40.71278", "-74.00597", "New York, NY, USA", "New York, NY, United States", "V3", "36", "United States"},
        {"41.87811", "-87.62980", "Chicago, IL, USA", "Chicago, IL, United States", "V11", "18", "United States"},
        {"37.87159", "-122.27274", "Berkeley, CA, USA", "Berkeley, CA, United States", "V12", "16", "United States"},
        {"43.65323", "-79.38318", "Toronto, Canada", "Toronto, Canada", "V16", "12", "Canada"},
        {"19.43261", "-99.13321", "Mexico City, Mexico", "Mexico City, Mexico", "V30", "4", "Mexico"},
        {"-23.55052", "-46.63331", "Sao Paulo, SP, Brazil", "Sao Paulo, Brazil", "V18", "11", "Brazil"},
        {"-34.60368", "-58.38156", "Buenos Aires, Argentina", "Buenos Aires, Argentina", "V21", "8", "Argentina"},
        {"-33.44889", "-70.66927", "Santiago, Chile", "Santiago, Chile", "V27", "5", "Chile"},
        {"35.68949", "139.69171", "Tokyo, Japan", "Tokyo, Japan", "V6", "26", "Japan"},
        {"39.90421", "116.40740", "Beijing, Peoples R China", "Beijing, China", "V2", "46", "China"},
        {"31.23039", "121.47370", "Shanghai, Peoples R China", "Shanghai, China", "V7", "23", "China"},
        {"37.56654", "126.97797", "Seoul, South Korea", "Seoul, South Korea", "V9", "20", "South Korea"},
        {"1.35208", "103.81984", "Singapore", "Singapore, Singapore", "V20", "10", "Singapore"},
        {"12.97160", "77.59456", "Bangalore, Karnataka, India", "Bangalore, India", "V19", "11", "India"},
        {"35.68920", "51.38897", "Tehran, Iran", "Tehran, Iran", "V28", "5", "Iran"},
        {"-33.92487", "18.42406", "Cape Town, South Africa", "Cape Town, South Africa", "V24", "7", "South Africa"},
        {"-1.29207", "36.82195", "Nairobi, Kenya", "Nairobi, Kenya", "V32", "1", "Kenya"},
        {"30.04442", "31.23571", "Cairo, Egypt", "Cairo, Egypt", "V29", "5", "Egypt"},
        {"6.52438", "3.37921", "Lagos, Nigeria", "Lagos, Nigeria", "V31", "3", "Nigeria"},
        {"-33.86882", "151.20930", "Sydney, Australia", "Sydney, Australia", "V13", "16", "Australia"},
        {"-36.84846", "174.76333", "Auckland, New Zealand", "Auckland, New Zealand", "V25", "6", "New Zealand"},
    })));
    // The whole run on the sample reports no error.
    EXPECT_TRUE(phase.errors.errors.empty());
}

}  // namespace
}  // namespace norvel
