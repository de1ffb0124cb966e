// Indexes: key orders, the seek rule, indexes that follow changes of their
// tables, switching between indexes, and index files.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "run/text.h"
#include "support/dbf_fixture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfFile;
using testing::DbfRow;
using testing::numberField;
using testing::readBytes;
using testing::RecordingReporter;
using testing::TempFolder;
using testing::textField;
using testing::writeBytes;
using testing::writeDbf;


// Builds a table with one character field WORD, by default 8 wide, and one row per word, so record
// n holds words[n-1]. The seek cases below rely on that width of 8.
DbfFile oneTextField(const std::vector<std::string>& words, int width = 8) {
    DbfFile file;
    file.fields = {textField("WORD", width)};
    for (const std::string& word : words) file.rows.push_back(DbfRow{{word}});
    return file;
}

// Country keys: COUNTRY and COUNTRY2 of the country table.
DbfFile countryTable() {
    DbfFile file;
    // The rows give each key a known order. By COUNTRY it is BERN 4, DELFT 3, LEIDEN 2, PARIS 1.
    // By COUNTRY2 it is FRANCE 1, the equal NETHERLAND keys 2 and 3, then SWISS 4. I3F holds 1 to
    // 4, so its negated order is 4, 3, 2, 1.
    file.fields = {textField("COUNTRY", 10), textField("COUNTRY2", 10), numberField("I3F", 4)};
    file.rows = {DbfRow{{"PARIS", "FRANCE", "1"}}, DbfRow{{"LEIDEN", "NETHERLAND", "2"}},
                 DbfRow{{"DELFT", "NETHERLAND", "3"}}, DbfRow{{"BERN", "SWISS", "4"}}};
    return file;
}

// Each test gets its own temporary folder, and table and index files are named relative to the
// working directory. errors is declared before engine because engine is built with a reference to
// it, and members are constructed in declaration order.
class IndexTest : public ::testing::Test {
protected:
    TempFolder folder;
    RecordingReporter errors;
    Engine engine{errors, systemFiles(), testing::fixedDate};

    // Each call writes base.dbf over any earlier file and opens it, so a loop that reuses a name
    // starts every case from the given rows. The returned area is the engine's current one.
    WorkArea& open(const std::string& base, const DbfFile& file) {
        writeDbf(base + ".dbf", file);
        engine.openTable(base);
        return engine.current();
    }

    // Record numbers in the controlling order, from the first.
    static std::vector<long> order(WorkArea& area) {
        std::vector<long> records;
        // forEachRecord visits records in the controlling index's order, or in record order when
        // no index controls, so the vector holds exactly that order.
        area.forEachRecord([&] { records.push_back(area.recordNumber()); });
        return records;
    }
};

TEST_F(IndexTest, KeysOrderAsTheirKindSaysAndEqualKeysByRecordNumber) {
    struct Case {
        std::string label;
        DbfFile table;
        IndexKey key;
        std::vector<long> order;
    };
    DbfFile counts;
    counts.fields = {numberField("COUNT", 5, 1)};
    // Record 3 is blank. The expected orders put it after -2.5 and before 3, where a zero would
    // sort.
    for (std::string count : {"10", "-2.5", "", "10", "3", "9.5"}) counts.rows.push_back(DbfRow{{count}});
    DbfFile cities;
    cities.fields = {textField("CITY", 5), textField("COUNTRY", 4)};
    // CITY is 5 wide, so a joined key holds padded fields. "Ed   ZZ" sorts before "Ede  BE"
    // because a blank is below "e", and "Eden US" comes last. That gives 5, 2, 1, 4, 3, with the
    // equal records 1 and 4 in record order.
    cities.rows = {DbfRow{{"Ede", "NL"}}, DbfRow{{"Ede", "BE"}}, DbfRow{{"Eden", "US"}},
                   DbfRow{{"Ede", "NL"}}, DbfRow{{"Ed", "ZZ"}}};
    // In the text case the keys sort as "" (7), " z" (6), "B" (2 and 5), "a" (4), "b" (1), then
    // byte 0xE9 (3) last. Only an unsigned byte comparison puts that byte after the letters. The
    // negated case still keeps the two 10s as 1 before 4.
    const std::vector<Case> cases = {
        {"text as unsigned bytes",
         oneTextField({"b", "B", "\xE9t", "a", "B", " z", ""}, 6),
         IndexKey::onField("word"),
         {7, 6, 2, 5, 4, 1, 3}},
        {"numeric field by value", counts, IndexKey::onField("count"), {2, 3, 5, 6, 1, 4}},
        {"number", counts, IndexKey{IndexKey::Kind::Number, {"COUNT"}}, {2, 3, 5, 6, 1, 4}},
        {"negated number, descending", counts, IndexKey::negated("count"), {1, 4, 6, 5, 3, 2}},
        {"joined text fields", cities, IndexKey::joined({"city", "country"}), {5, 2, 1, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // open rewrites t.dbf for each case, so the index is created over that case's rows only.
        WorkArea& area = open("t", c.table);
        area.createIndex("t", c.key);
        EXPECT_EQ(area.recordNumber(), c.order.front());  // its first record is current
        EXPECT_EQ(order(area), c.order);
    }
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(IndexTest, ASeekFindsTheFirstKeyThatEqualsTheTextOverTheShorterLength) {
    // In index order the keys are EDE 6, LEIDEN 3, PARI 5, PARIS 2, PARIS 4, PARISX 1. A seek
    // compares over the shorter of the text and the key, so "PAR" stops on PARI and "PARIS" stops
    // on record 2, the first of the equal keys.
    WorkArea& words = open("words", oneTextField({"PARISX", "PARIS", "LEIDEN", "PARIS", "PARI", "EDE"}));
    words.createIndex("words", IndexKey::onField("word"));
    struct Case {
        std::string text;
        long found;  // 0: not found
    };
    const std::vector<Case> cases = {
        {"PARIS", 2},             // shorter: the first key that begins with it
        {"PARIS ", 2},            // its trailing blank counts
        {"PARISX", 1},
        {"PAR", 5},
        {"PARIS   and more", 2},  // longer: the key equals its first 8 characters
        {"PARISXYZW", 0},
        {"paris", 0},
        {"", 6},                  // agrees with every key
        {"LEIDEN  ", 3},
        {"AMS", 0},
        {"ZZZ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        // Each case starts from the top, so no expectation depends on where the previous seek left
        // the pointer.
        words.goTop();
        EXPECT_EQ(words.seekKey(c.text), c.found != 0);
        EXPECT_EQ(words.wasFound(), c.found != 0);
        // A failed seek leaves the pointer on record 7, one past the six records, and at the end.
        EXPECT_EQ(words.recordNumber(), c.found != 0 ? c.found : 7);
        EXPECT_EQ(words.atEnd(), c.found == 0);
    }
    words.seekKey("PARIS");
    // skipRecords follows the index, so it moves from PARIS in record 2 to PARIS in record 4, not
    // to record 3.
    words.skipRecords();
    EXPECT_EQ(words.recordNumber(), 4);  // the next in index order
    EXPECT_FALSE(words.wasFound());      // a move after the seek
}

TEST_F(IndexTest, ASeekNeedsAnIndexOnText) {
    // With no index controlling, a seek ends the run with BadArgument and leaves the area at its
    // end. A seek on an index over a negated number is refused as well.
    WorkArea& counts = open("c", countryTable());
    EXPECT_THROW(counts.seekKey("PARIS"), RunEnded);
    EXPECT_EQ(errors.errors.back().code, ErrorCode::BadArgument);
    EXPECT_TRUE(counts.atEnd());
    counts.createIndex("i3f", IndexKey::negated("i3f"));
    EXPECT_THROW(counts.seekKey("1"), RunEnded);
    EXPECT_NE(errors.errors.back().text.find("orders by a number"), std::string::npos);
}

TEST_F(IndexTest, AnIndexFollowsWritesToItsKeyAndAppends) {
    WorkArea& words = open("words", oneTextField({"DELFT", "EDE", "LEIDEN", "PARIS"}));
    words.createIndex("words", IndexKey::onField("word"));
    EXPECT_EQ(order(words), (std::vector<long>{1, 2, 3, 4}));

    words.seekKey("EDE");
    words.setText("word", "ZWOLLE");  // the record moves to the end; the pointer stays on it
    EXPECT_EQ(words.recordNumber(), 2);
    words.skipRecords();
    // ZWOLLE is now the last key, so one skip from record 2 reaches the end.
    EXPECT_TRUE(words.atEnd());
    EXPECT_EQ(order(words), (std::vector<long>{1, 3, 4, 2}));

    // A blank record's key is all blanks and sorts before every word. Record 5 therefore comes
    // first, until writing GOUDA moves it between DELFT and LEIDEN.
    words.appendBlank();
    EXPECT_EQ(words.recordNumber(), 5);
    EXPECT_EQ(order(words), (std::vector<long>{5, 1, 3, 4, 2}));
    words.goToRecord(5);
    words.setText("word", "GOUDA");
    EXPECT_EQ(order(words), (std::vector<long>{1, 5, 3, 4, 2}));
    EXPECT_TRUE(words.seekKey("GOUDA"));
    EXPECT_EQ(words.recordNumber(), 5);

    DbfFile counts;
    counts.fields = {numberField("DESC", 4)};
    for (std::string desc : {"5", "7", "5", "1"}) counts.rows.push_back(DbfRow{{desc}});
    WorkArea& cities = open("ucities", counts);
    cities.createIndex("desc", IndexKey::negated("desc"));
    // Negated DESC orders 7 (record 2), 5 (1), 5 (3), 1 (4). Setting record 4 to 6 then makes it
    // second.
    EXPECT_EQ(order(cities), (std::vector<long>{2, 1, 3, 4}));
    cities.goToRecord(4);
    cities.setNumber("desc", wholeNumber(6));
    EXPECT_EQ(order(cities), (std::vector<long>{2, 4, 1, 3}));
    cities.goToRecord(2);
    cities.setNumber("desc", wholeNumber(5));  // equal keys: record order
    // Record 2, changed to 5, joins the equal keys of records 1 and 3 in record-number order,
    // landing between them rather than after them.
    EXPECT_EQ(order(cities), (std::vector<long>{4, 1, 2, 3}));
}

TEST_F(IndexTest, ARecordLoopWritingTheKeyOfAnotherIndexKeepsBoth) {
    // Upper-casing country2 while the index on country controls, as the
    // run does with the country table.
    DbfFile lower = countryTable();
    for (DbfRow& row : lower.rows) {
        // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
        for (char& c : row.cells[1]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    WorkArea& countries = open("vq1", lower);
    // The index on country is created second, and it is the one that controls, as the order 4, 3,
    // 2, 1 below shows.
    countries.createIndex("country2", IndexKey::onField("country2"));
    countries.createIndex("country", IndexKey::onField("country"));
    countries.forEachRecord([&] {
        countries.setText("country2", upperCase(countries.text("country2")));
    });
    // The loop wrote country2 in every record, yet the country order is unchanged.
    EXPECT_EQ(order(countries), (std::vector<long>{4, 3, 2, 1}));
    countries.openIndex("country2");
    // This seek finds upper-case NETHERLAND only if the country2 index took the writes made while
    // it was not controlling. Records 2 and 3 hold that key, and record 2 is found first.
    EXPECT_TRUE(countries.seekKey("NETHERLAND"));
    EXPECT_EQ(countries.recordNumber(), 2);
    EXPECT_EQ(order(countries), (std::vector<long>{1, 2, 3, 4}));
}

TEST_F(IndexTest, OpeningAnIndexSwitchesBetweenTheIndexesInMemory) {
    WorkArea& countries = open("vq1", countryTable());
    countries.createIndex("country", IndexKey::onField("country"));
    countries.createIndex("country2", IndexKey::onField("country2"));
    // With the index files gone, openIndex can only switch to the indexes held in memory. A
    // missing file would be reported, and errors must stay empty.
    std::filesystem::remove("country.idx");
    std::filesystem::remove("country2.idx");
    // Three rounds show that repeated switches keep giving the same positions.
    for (int round = 0; round < 3; ++round) {
        countries.openIndex("country");
        EXPECT_EQ(countries.recordNumber(), 4);  // BERN, its first record
        EXPECT_TRUE(countries.seekKey("LEIDEN"));
        EXPECT_EQ(countries.recordNumber(), 2);
        countries.openIndex("country2");
        EXPECT_TRUE(countries.seekKey("NETHERLAND"));
        EXPECT_EQ(countries.recordNumber(), 2);
        countries.skipRecords();
        // skipRecords follows country2, from the first NETHERLAND record (2) to the second (3).
        EXPECT_EQ(countries.recordNumber(), 3);
    }
    countries.goToRecord(1);
    countries.setText("country", "AMSTERDAM");  // while "country" is not open
    countries.openIndex("country");
    // AMSTERDAM sorts before BERN, so the country index took the write made while country2
    // controlled.
    EXPECT_EQ(order(countries), (std::vector<long>{1, 4, 3, 2}));
    countries.goToRecord(3);
    countries.clearIndexes();
    EXPECT_EQ(countries.recordNumber(), 3);  // the pointer stays
    // With no index controlling, the order falls back to record order.
    EXPECT_EQ(order(countries), (std::vector<long>{1, 2, 3, 4}));
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(IndexTest, TheIndexFileHoldsTheKeyAndTheOrder) {
    WorkArea& words = open("words", oneTextField({"PARIS", "EDE", "LEIDEN"}));
    words.createIndex("words", IndexKey::onField("word"));
    // The file holds a header line, the table name, and the key kind with its field in upper case
    // even though "word" was given. Then come the record count and one record number per line in
    // key order: EDE 2, LEIDEN 3, PARIS 1.
    EXPECT_EQ(readBytes("words.idx"),
              "norvel index 1\ntable words.dbf\nkey fields WORD\nrecords 3\n2\n3\n1\n");
    WorkArea& cities = open("ucities", countryTable());
    cities.createIndex("city", IndexKey::joined({"country", "country2"}));
    // On the country table both keys give 4, 3, 2, 1, so the two files differ only in their key
    // lines.
    cities.createIndex("desc", IndexKey::negated("i3f"));
    EXPECT_EQ(readBytes("city.idx"),
              "norvel index 1\ntable ucities.dbf\nkey fields COUNTRY COUNTRY2\nrecords 4\n4\n3\n2\n1\n");
    EXPECT_EQ(readBytes("desc.idx"),
              "norvel index 1\ntable ucities.dbf\nkey negated I3F\nrecords 4\n4\n3\n2\n1\n");
}

TEST_F(IndexTest, AnIndexFileIsReadWhenTheTableHasNoSuchIndexInMemory) {
    // These are the bytes a fresh index on PARIS, EDE, LEIDEN would write.
    const std::string right = "norvel index 1\ntable words.dbf\nkey fields WORD\nrecords 3\n2\n3\n1\n";
    struct Case {
        std::string label;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"its own file", right},
        {"a stale order", "norvel index 1\ntable words.dbf\nkey fields WORD\nrecords 3\n1\n2\n3\n"},
        {"a record twice", "norvel index 1\ntable words.dbf\nkey fields WORD\nrecords 3\n2\n2\n1\n"},
        {"too few records", "norvel index 1\ntable words.dbf\nkey fields WORD\nrecords 2\n2\n3\n"},
        {"a damaged order", "norvel index 1\ntable words.dbf\nkey fields WORD\nrecords 3\n2\nx\n1\n"},
        {"another table's file", "norvel index 1\ntable other.dbf\nkey fields word\nrecords 1\n1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Reopening the table each round leaves no index in memory, so openIndex must read the
        // file just written.
        WorkArea& words = open("words", oneTextField({"PARIS", "EDE", "LEIDEN"}));
        writeBytes("words.idx", c.file);
        // The resulting order is the one the table's keys give, whatever order, count or table
        // name the file lists. Even another table's file with a lower-case field name yields it
        // here.
        words.openIndex("words");
        EXPECT_EQ(words.recordNumber(), 2);
        EXPECT_EQ(order(words), (std::vector<long>{2, 3, 1}));
        engine.closeTable();
        // closeTable writes the index back, so every case leaves the same file as the first.
        EXPECT_EQ(readBytes("words.idx"), right);  // a rebuilt order is written back
    }
    EXPECT_TRUE(errors.errors.empty());
}

TEST_F(IndexTest, AnIndexFileWithoutAUsableKeyIsReported) {
    struct Case {
        std::string label;
        std::string file;  // empty: no file
        ErrorCode code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no file", "", ErrorCode::CannotOpenTable, "cannot open index \"words.idx\": no such file"},
        {"a foreign file", "some other program's index", ErrorCode::DamagedTable,
         "index \"words.idx\" is damaged: its key cannot be read"},
        {"an unknown key kind",
         "norvel index 1\ntable words.dbf\nkey upper WORD\nrecords 0\n", ErrorCode::DamagedTable,
         "index \"words.idx\" is damaged: its key cannot be read"},
        {"a field the table lacks",
         "norvel index 1\ntable words.dbf\nkey fields CITY\nrecords 0\n", ErrorCode::NoSuchField,
         "index \"words.idx\" does not fit table \"words.dbf\": no field \"CITY\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WorkArea& words = open("words", oneTextField({"PARIS", "EDE"}));
        // Removing any file left by an earlier case means each case sees only its own bytes, or
        // none.
        std::filesystem::remove("words.idx");
        if (!c.file.empty()) writeBytes("words.idx", c.file);
        words.goToRecord(2);
        EXPECT_THROW(words.openIndex("words"), RunEnded);
        EXPECT_EQ(errors.errors.back().code, c.code);
        // rfind from position 0 checks only that the reported text begins with the expected one.
        EXPECT_EQ(errors.errors.back().text.rfind(c.text, 0), 0u) << errors.errors.back().text;
        EXPECT_EQ(words.recordNumber(), 2);  // the area as it was
        EXPECT_EQ(order(words), (std::vector<long>{1, 2}));
    }
}

TEST_F(IndexTest, PackingRenumbersAndRebuildsTheOpenIndex) {
    WorkArea& places = open("geo", oneTextField({"PARIS", "EDE", "PARIS", "LEIDEN", "EDE", "ASSEN"}));
    places.createIndex("word", IndexKey::onField("word"));
    // Both indexes have the same key. Only word is opened again before the pack, so other is not
    // controlling when the table is packed.
    places.createIndex("other", IndexKey::onField("word"));
    places.openIndex("word");
    // One place per word, the earliest kept.
    places.goTop();
    // Equal keys sort by record number, so the inner loop keeps the first record of each word and
    // deletes the later ones: EDE 5 and PARIS 3.
    while (!places.atEnd()) {
        const std::string word(places.text("word"));
        places.skipRecords();
        while (!places.atEnd() && places.text("word") == word) {
            places.deleteRecord();
            places.skipRecords();
        }
    }
    places.packTable();
    EXPECT_EQ(places.recordNumber(), 4);  // ASSEN, the first in index order
    // After the pack, the kept records 1, 2, 4 and 6 become 1 PARIS, 2 EDE, 3 LEIDEN and 4 ASSEN,
    // which gives 4, 2, 3, 1 in key order.
    EXPECT_EQ(order(places), (std::vector<long>{4, 2, 3, 1}));
    EXPECT_EQ(readBytes("word.idx"),
              "norvel index 1\ntable geo.dbf\nkey fields WORD\nrecords 4\n4\n2\n3\n1\n");
    places.openIndex("other");  // closed while packing: rebuilt now
    EXPECT_EQ(order(places), (std::vector<long>{4, 2, 3, 1}));
    places.clearIndexes();
    std::vector<std::string> words;
    places.forEachRecord([&] { words.emplace_back(places.text("word")); });
    // text returns the field padded with blanks to its width of 8.
    EXPECT_EQ(words, (std::vector<std::string>{"PARIS   ", "EDE     ", "LEIDEN  ", "ASSEN   "}));
}

TEST_F(IndexTest, KeysThatCannotBeBuiltAreReported) {
    WorkArea& countries = open("vq1", countryTable());
    struct Case {
        std::string label;
        IndexKey key;
        ErrorCode code;
    };
    const std::vector<Case> cases = {
        {"missing field", IndexKey::onField("city"), ErrorCode::NoSuchField},
        {"negated text", IndexKey::negated("country"), ErrorCode::BadArgument},
        {"joined with a number", IndexKey::joined({"country", "i3f"}), ErrorCode::BadArgument},
        {"no field", IndexKey::joined({}), ErrorCode::BadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case uses the name bad, so a file left by one failed create would also fail the
        // next case's check.
        EXPECT_THROW(countries.createIndex("bad", c.key), RunEnded);
        EXPECT_EQ(errors.errors.back().code, c.code);
        EXPECT_FALSE(std::filesystem::exists("bad.idx"));
    }
}

// The processor time this thread has used, in seconds: the work done,
// whatever else the machine is busy with.
double processorSeconds() {
    // now is value-initialised, so the result is zero if clock_gettime does not fill it.
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500000000 ns give 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The run switches between two indexes of a large table once per place and
// seeks in each; every switch and seek must stay cheap. Measured in the
// processor time of the work, which a busy machine does not stretch as it
// stretches the time on the clock.
TEST_F(IndexTest, SwitchingAndSeekingInALargeTableStayCheap) {
    constexpr int kRecords = 50000;
    DbfFile file;
    file.fields = {textField("COUNTRY", 12), textField("COUNTRY2", 12)};
    for (int i = 0; i < kRecords; ++i) {
        // 7919 shares no factor with 50000, so i maps to each key from 0 to 49999 exactly once, in
        // a scattered order. For example, i = 1 gives 7919 and i = 7 gives 5433.
        const std::string key = std::to_string((i * 7919) % kRecords);
        file.rows.push_back(DbfRow{{"C" + key, "D" + key}});
    }
    WorkArea& countries = open("vq1", file);
    countries.createIndex("country", IndexKey::onField("country"));
    countries.createIndex("country2", IndexKey::onField("country2"));
    // The timing starts after both indexes exist, so only the switches and seeks are measured.
    const double start = processorSeconds();
    int found = 0;
    for (int i = 0; i < kRecords; ++i) {
        countries.openIndex("country2");
        // A seek compares over the shorter length, so the trailing blank makes the match exact:
        // "D1 " finds key D1 but can never stop on D10.
        found += countries.seekKey("D" + std::to_string(i) + " ") ? 1 : 0;
        countries.openIndex("country");
        found += countries.seekKey("C" + std::to_string(i) + " ") ? 1 : 0;
    }
    const double seconds = processorSeconds() - start;
    // Every key appears once in each column, so all 100,000 seeks succeed.
    EXPECT_EQ(found, 2 * kRecords);
    // A few hundredths of a second; rebuilding an index on every switch would
    // take many minutes.
    EXPECT_LT(seconds, 20.0) << "100,000 switches and seeks took " << seconds << " s of processor time";
}

}  // namespace
}  // namespace norvel
