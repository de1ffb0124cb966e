// The co-occurrence pair scan: order, end rules, self pair, unreadable
// columns and the table positions it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/pair_scan.h"
#include "run/place_values.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::Matrix;
using testing::PhaseRun;
using testing::Place;
using testing::TempFolder;

struct VariableNumberCase {
    const char* varname;
    double number;
};

TEST(VariableNumber, ReadsTheNumberAfterTheFirstCharacter) {
    const VariableNumberCase cases[] = {
        {"V12", 12},  {"V12       ", 12}, {"V 7", 7},   {"v0003", 3}, {"V12x", 12},
        {"V-3", -3},  {"V+4", 4},         {"V1.5", 1.5}, {"X.5", 0.5}, {"V1e2", 1},
        {"", 0},      {"          ", 0},  {"V", 0},     {"VX1", 0},   {" 12", 12},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(variableNumber(c.varname), c.number) << '"' << c.varname << '"';
    }
}

TEST(CellPlainlyZero, OnlyTextsThatReadZeroWithoutParsing) {
    const std::pair<const char*, bool> cases[] = {
        {"    ", true},  {"   0", true},  {" 0.00", true}, {"   .", true},  {"****", true},
        {"  -0", false}, {" 0.5", false}, {"  10", false}, {" 100", false}, {"  -3", false},
    };
    for (const auto& [text, zero] : cases) EXPECT_EQ(cellPlainlyZero(text), zero) << '"' << text << '"';
}

// A visited pair as the actions saw it.
struct Visit {
    long place;
    long partner;
    double cell;
    bool operator==(const Visit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Visit& v) {
    return out << "(" << v.place << "," << v.partner << ":" << v.cell << ")";
}

struct Scan {
    std::vector<long> placeSteps;
    std::vector<Visit> pairs;
};

Scan scan(Run& run, PartnerStart start) {
    Scan result;
    long place = 0;
    forEachLinkedPair(
        run, start,
        [&](WorkArea& places) {
            place = places.recordNumber();
            result.placeSteps.push_back(place);
        },
        [&](WorkArea& places, const Number& cell) {
            result.pairs.push_back({place, places.recordNumber(), cell.value});
        });
    return result;
}

std::vector<Place> placesWith(const std::vector<std::string>& varnames) {
    std::vector<Place> places;
    for (const std::string& varname : varnames) {
        Place place;
        place.word = "Place " + varname + ", Land";
        place.varname = varname;
        places.push_back(place);
    }
    return places;
}

// Cell of (place i, partner j) = 10 * j + i, so every cell tells its pair:
// the row is the partner's, the column the place's. Diagonal 0.
Matrix telltaleMatrix(int size) {
    Matrix matrix;
    for (int i = 1; i <= size; ++i) matrix.fields.push_back("V" + std::to_string(i));
    for (int row = 1; row <= size; ++row) {
        std::vector<double> cells;
        for (int column = 1; column <= size; ++column) {
            cells.push_back(row == column ? 0 : 10 * row + column);
        }
        matrix.rows.push_back(cells);
    }
    return matrix;
}

TEST(PairScan, VisitsLaterPartnersInOrderReadingThePartnersRowAndThePlacesColumn) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(3));
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2", "V3"}));

    const Scan next = scan(fixture.run, PartnerStart::NextPlace);
    EXPECT_EQ(next.placeSteps, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(next.pairs, (std::vector<Visit>{{1, 2, 21}, {1, 3, 31}, {2, 3, 32}}));

    const Scan same = scan(fixture.run, PartnerStart::SamePlace);
    EXPECT_EQ(same.pairs, next.pairs) << "the self pairs read the zero diagonal";
    EXPECT_TRUE(fixture.errors.errors.empty());
}

TEST(PairScan, UsesOnlyCellsAboveZeroAndNeverTheMirrorCell) {
    struct Case {
        double cellInLaterRow;    // record of B's variable, A's column
        double cellInEarlierRow;  // record of A's variable, B's column
        std::vector<Visit> pairs;
    };
    const Case cases[] = {
        {3, 0, {{1, 2, 3}}},
        {0, 3, {}},
        {0.5, 0, {{1, 2, 0.5}}},
        {-2, 5, {}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        PhaseRun fixture;
        testing::openMatrix(fixture.run.engine,
                            Matrix{{"A1", "B2"}, {{0, c.cellInEarlierRow}, {c.cellInLaterRow, 0}}, 5, 1});
        testing::openPlaceTable(fixture.run.engine, placesWith({"A1", "B2"}));
        EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs, c.pairs)
            << c.cellInLaterRow << " / " << c.cellInEarlierRow;
    }
}

TEST(PairScan, CellKeepsItsFieldsWidthAndDecimals) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, Matrix{{"V1", "V2"}, {{0, 0}, {3, 0}}, 7, 2});
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2"}));
    Number seen;
    forEachLinkedPair(
        fixture.run, PartnerStart::NextPlace, [](WorkArea&) {},
        [&](WorkArea&, const Number& cell) { seen = cell; });
    EXPECT_EQ(seen.value, 3);
    EXPECT_EQ(seen.width, 7);
    EXPECT_EQ(seen.decimals, 2);
}

TEST(PairScan, APartnerWithoutMatrixRecordEndsTheEarlierPlacesPartners) {
    // Four places; the second one's varname (also the name of the matrix's
    // second field) gives a number that names no matrix record, or is blank.
    struct Case {
        const char* what;
        std::string second;
        PartnerStart start;
        std::vector<Visit> pairs;
    };
    const Case cases[] = {
        {"above the count, next", "V9", PartnerStart::NextPlace,
         {{2, 3, 32}, {2, 4, 42}, {3, 4, 43}}},
        {"above the count, same", "V9", PartnerStart::SamePlace, {{3, 4, 43}}},
        {"number 0", "V0", PartnerStart::SamePlace, {{3, 4, 43}}},
        {"negative", "V-2", PartnerStart::SamePlace, {{3, 4, 43}}},
        {"blank", "", PartnerStart::SamePlace, {{3, 4, 43}}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        PhaseRun fixture;
        Matrix matrix = telltaleMatrix(4);
        if (!c.second.empty() && c.second != "V-2") matrix.fields[1] = c.second;
        testing::openMatrix(fixture.run.engine, matrix);
        testing::openPlaceTable(fixture.run.engine, placesWith({"V1", c.second, "V3", "V4"}));
        EXPECT_EQ(scan(fixture.run, c.start).pairs, c.pairs) << c.what;
        EXPECT_TRUE(fixture.errors.errors.empty()) << c.what;
    }
}

TEST(PairScan, ABlankPartnerInTheMiddleCutsOffTheLaterPartnersOfEveryEarlierPlace) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(4));
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2", "", "V4"}));
    EXPECT_EQ(scan(fixture.run, PartnerStart::SamePlace).pairs, (std::vector<Visit>{{1, 2, 21}}));
    EXPECT_TRUE(fixture.errors.errors.empty());
}

TEST(PairScan, OnePlaceHasOnlyItsSelfPair) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, Matrix{{"V1"}, {{5}}});
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1"}));
    EXPECT_TRUE(scan(fixture.run, PartnerStart::NextPlace).pairs.empty());
    // A diagonal that was not set to 0 shows that the self pair is read.
    EXPECT_EQ(scan(fixture.run, PartnerStart::SamePlace).pairs, (std::vector<Visit>{{1, 1, 5}}));
}

TEST(PairScan, AnEmptyPlaceTableRunsNeitherActionAndLeavesTheMatrixWhereItWas) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(3));
    fixture.run.engine.area(kMatrixArea).goToRecord(2);
    testing::openPlaceTable(fixture.run.engine, {});
    fixture.run.engine.selectArea(kMatrixArea);
    const Scan result = scan(fixture.run, PartnerStart::SamePlace);
    EXPECT_TRUE(result.placeSteps.empty());
    EXPECT_TRUE(result.pairs.empty());
    EXPECT_EQ(fixture.run.engine.selectedArea(), kPlaceArea);
    EXPECT_TRUE(fixture.run.engine.area(kPlaceArea).atEnd());
    EXPECT_EQ(fixture.run.engine.area(kMatrixArea).recordNumber(), 2);
}

TEST(PairScan, LeavesThePlaceTableSelectedAndBothTablesAtTheirEnd) {
    for (PartnerStart start : {PartnerStart::NextPlace, PartnerStart::SamePlace}) {
        TempFolder folder;
        PhaseRun fixture;
        testing::openMatrix(fixture.run.engine, telltaleMatrix(3));
        testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2", "V3"}));
        fixture.run.engine.selectArea(kMatrixArea);
        scan(fixture.run, start);
        EXPECT_EQ(fixture.run.engine.selectedArea(), kPlaceArea);
        EXPECT_TRUE(fixture.run.engine.area(kPlaceArea).atEnd());
        EXPECT_TRUE(fixture.run.engine.area(kMatrixArea).atEnd());
    }
}

TEST(PairScan, ThePairActionStandsOnThePartnerAndThePlaceStepOnThePlace) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(3));
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2", "V3"}));
    std::vector<std::string> seen;
    forEachLinkedPair(
        fixture.run, PartnerStart::NextPlace,
        [&](WorkArea& places) { seen.push_back("place " + std::string(places.text("varname"))); },
        [&](WorkArea& places, const Number&) {
            seen.push_back("partner " + std::string(places.text("varname")));
        });
    const std::string blanks(8, ' ');
    EXPECT_EQ(seen, (std::vector<std::string>{"place V1" + blanks, "partner V2" + blanks,
                                              "partner V3" + blanks, "place V2" + blanks,
                                              "partner V3" + blanks, "place V3" + blanks}));
}

TEST(PairScan, AnUnreadableColumnIsReportedOncePerPlaceAndItsPairsAreNotUsed) {
    struct Case {
        const char* what;
        std::string varname;  // of the first place
        PartnerStart start;
        int reports;
        const char* inText;
    };
    const Case cases[] = {
        {"no such field", "W7", PartnerStart::NextPlace, 1, "\"W7\""},
        {"no such field, own record", "W2", PartnerStart::SamePlace, 1, "\"W2\""},
        {"blank, next", "", PartnerStart::NextPlace, 1, "blank varname"},
        // A blank varname as the place with SamePlace: its own number 0 ends
        // its scan before any cell is read.
        {"blank, same", "", PartnerStart::SamePlace, 0, ""},
        {"not numeric", "NAME", PartnerStart::NextPlace, 1, "not numeric"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        PhaseRun fixture;
        const Matrix matrix = telltaleMatrix(3);
        if (c.varname != "NAME") {
            testing::openMatrix(fixture.run.engine, matrix);
        } else {
            // The matrix with a character column besides its numeric ones.
            testing::createTable(fixture.run.engine, kMatrixArea, "coocc",
                                 {{"V1", 'N', 4}, {"V2", 'N', 4}, {"V3", 'N', 4}, {"NAME", 'C', 4}});
            WorkArea& m = fixture.run.engine.current();
            for (const auto& row : matrix.rows) {
                m.appendBlank();
                for (std::size_t f = 0; f < row.size(); ++f) {
                    m.setNumber(matrix.fields[f], wholeNumber(row[f]));
                }
                m.setText("NAME", "1");
            }
        }
        testing::openPlaceTable(fixture.run.engine, placesWith({c.varname, "V2", "V3"}));
        const Scan result = scan(fixture.run, c.start);
        EXPECT_EQ(result.pairs, (std::vector<Visit>{{2, 3, 32}})) << c.what;
        ASSERT_EQ(static_cast<int>(fixture.errors.errors.size()), c.reports) << c.what;
        if (c.reports == 0) continue;
        const RunError& error = fixture.errors.errors[0];
        EXPECT_EQ(error.code, ErrorCode::CellNotReadable);
        EXPECT_EQ(error.severity, Severity::Recoverable);
        EXPECT_NE(error.text.find("coocc.dbf"), std::string::npos) << error.text;
        EXPECT_NE(error.text.find("record 1 of geo.dbf"), std::string::npos) << error.text;
        EXPECT_NE(error.text.find(c.inText), std::string::npos) << error.text;
        EXPECT_TRUE(fixture.run.engine.area(kMatrixArea).atEnd()) << c.what;
    }
}


// Every step of a pass as the run sees it, reports included where they fall
// among the actions.
std::vector<std::string> passEvents(PhaseRun& fixture, PartnerStart start) {
    std::vector<std::string> events;
    std::size_t reported = fixture.errors.errors.size();
    long place = 0;
    const auto reportsSoFar = [&] {
        for (; reported < fixture.errors.errors.size(); ++reported) {
            events.push_back("report " + fixture.errors.errors[reported].text);
        }
    };
    forEachLinkedPair(
        fixture.run, start,
        [&](WorkArea& places) {
            reportsSoFar();
            place = places.recordNumber();
            events.push_back("place " + std::to_string(place));
        },
        [&](WorkArea& places, const Number& cell) {
            reportsSoFar();
            events.push_back("pair " + std::to_string(place) + "-" +
                             std::to_string(places.recordNumber()) + " " + formatNumber(cell));
        });
    reportsSoFar();
    return events;
}

// Places in an order unrelated to their variable numbers, as real geocoder
// output comes: the pairs and reports are those of the scan in place order,
// pass after pass, whatever the passes' partner starts.
TEST(PairScan, PlacesOutOfVariableOrderGiveTheScansPairsAndReportsInEveryPass) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(5));
    // Q2 names record 2 but no field; V9 names no record and no field.
    testing::openPlaceTable(fixture.run.engine,
                            placesWith({"V4", "Q2", "V1", "V5", "V9", "V3", "V2"}));
    const std::string q2 =
        "report coocc.dbf: no field \"Q2\" for the column of the place at record 2 of geo.dbf; "
        "its pairs are not used";
    const std::string v9 =
        "report coocc.dbf: no field \"V9\" for the column of the place at record 5 of geo.dbf; "
        "its pairs are not used";
    // Cell = 10 * partner's variable + place's variable; V9 ends the scans
    // of places 1 to 4 at record 5.
    const std::vector<std::string> next = {
        "place 1", "pair 1-2   24", "pair 1-3   14", "pair 1-4   54",
        "place 2", q2,
        "place 3", "pair 3-4   51",
        "place 4",
        "place 5", v9,
        "place 6", "pair 6-7   23",
        "place 7"};
    const std::vector<std::string> same = {
        "place 1", "pair 1-2   24", "pair 1-3   14", "pair 1-4   54",
        "place 2", q2,
        "place 3", "pair 3-4   51",
        "place 4",
        "place 5",  // its own number names no record: no cell read, no report
        "place 6", "pair 6-7   23",
        "place 7"};
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_EQ(passEvents(fixture, PartnerStart::NextPlace), next) << "pass " << pass;
        EXPECT_EQ(passEvents(fixture, PartnerStart::SamePlace), same) << "pass " << pass;
    }
}

// The pairs found by one pass are used by the next only while the matrix and
// the places' variables are unchanged.
TEST(PairScan, APassAfterAChangeOfTheMatrixOrOfAVarnameReadsTheTablesAnew) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(3));
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2", "V3"}));
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs,
              (std::vector<Visit>{{1, 2, 21}, {1, 3, 31}, {2, 3, 32}}));

    WorkArea& matrix = fixture.run.engine.area(kMatrixArea);
    matrix.goToRecord(3);
    matrix.setNumber("V1", wholeNumber(0));
    matrix.goToRecord(1);
    matrix.setNumber("V1", wholeNumber(7));  // the diagonal, read by SamePlace only
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs,
              (std::vector<Visit>{{1, 2, 21}, {2, 3, 32}}));
    EXPECT_EQ(scan(fixture.run, PartnerStart::SamePlace).pairs,
              (std::vector<Visit>{{1, 1, 7}, {1, 2, 21}, {2, 3, 32}}));

    WorkArea& places = fixture.run.engine.area(kPlaceArea);
    places.goToRecord(2);
    places.setText("varname", "V1");  // row 1 for place 2, column V1 for its partners
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs, (std::vector<Visit>{{1, 2, 7}}));
}

// The pairs found are tied to the matrix table itself and to its count of
// changes: another matrix opened in its place, even one of the same size
// filled with as many stores, and a change that puts back the bytes it
// replaced are read anew.
TEST(PairScan, AnotherMatrixOrAnyChangeOfItIsReadAnew) {
    TempFolder folder;
    PhaseRun fixture;
    testing::openMatrix(fixture.run.engine, telltaleMatrix(3));
    testing::openPlaceTable(fixture.run.engine, placesWith({"V1", "V2", "V3"}));
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs,
              (std::vector<Visit>{{1, 2, 21}, {1, 3, 31}, {2, 3, 32}}));

    Matrix other = telltaleMatrix(3);
    other.rows[1][0] = 5;  // place 1, partner 2
    testing::openMatrix(fixture.run.engine, other);
    fixture.run.engine.selectArea(kPlaceArea);
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs,
              (std::vector<Visit>{{1, 2, 5}, {1, 3, 31}, {2, 3, 32}}));

    WorkArea& matrix = fixture.run.engine.area(kMatrixArea);
    const std::uint64_t before = matrix.table().changeCount();
    matrix.goToRecord(2);
    matrix.setNumber("V1", wholeNumber(0));
    matrix.setNumber("V1", wholeNumber(5));  // back to the bytes it held
    EXPECT_GT(matrix.table().changeCount(), before);
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs,
              (std::vector<Visit>{{1, 2, 5}, {1, 3, 31}, {2, 3, 32}}));
    matrix.appendBlank();  // a fourth row, which no place names
    EXPECT_EQ(scan(fixture.run, PartnerStart::NextPlace).pairs,
              (std::vector<Visit>{{1, 2, 5}, {1, 3, 31}, {2, 3, 32}}));
}

}  // namespace
}  // namespace norvel
