#include "run/pair_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "run/place_values.h"
#include "run/text.h"

namespace norvel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool namesRecord(double number, long recordCount) {
    return number >= 1 && number <= static_cast<double>(recordCount);
}

// True when the cell's stored text cannot read as a number above 0.
bool plainlyNotAboveZero(std::string_view text) {
    if (cellPlainlyZero(text)) return true;
    return text[text.find_first_not_of(' ')] == '-';
}

std::string fileOf(WorkArea& area) { return area.alias() + ".dbf"; }

// Each place's `varname` without trailing blanks, index r - 1 for record r.
std::vector<std::string> varnamesOf(WorkArea& places) {
    const FieldRef varname = places.requireField("varname");
    const long count = places.recordCount();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (long record = 1; record <= count; ++record) {
        places.goToRecord(record);
        names.emplace_back(trimRight(places.text(varname)));
    }
    return names;
}

struct FoundPair {
    long place;
    long partner;
    Number cell;
};

std::size_t at(long record) { return static_cast<std::size_t>(record - 1); }
std::size_t slotOf(long value) { return static_cast<std::size_t>(value); }

// The matrix record of each place, by place record (0: none), and each
// place's column, set into `links`.
std::vector<long> matrixRecordOfEachPlace(const WorkArea& matrix, long matrixRecords,
                                          LinkedPairs& links) {
    const long placeCount = static_cast<long>(links.varnames.size());
    std::vector<long> row(slotOf(placeCount) + 2, 0);
    for (long record = 1; record <= placeCount; ++record) {
        const double number = variableNumber(links.varnames[at(record)]);
        if (namesRecord(number, matrixRecords)) row[slotOf(record)] = static_cast<long>(number);
        PlaceLinks& place = links.places[at(record)];
        place.column = matrixColumn(matrix, links.varnames[at(record)]);
        place.ownRecord = row[slotOf(record)] != 0;
    }
    return row;
}

// The places grouped by their matrix record, and for each the first earlier
// place whose scan reaches it.
struct PlacesByRecord {
    std::vector<long> firstPlace;   // by place record
    std::vector<long> begin;        // by matrix record: where its places start in `places`
    std::vector<long> places;
};

PlacesByRecord groupByMatrixRecord(const std::vector<long>& row, long placeCount, long matrixRecords) {
    PlacesByRecord grouped;
    grouped.firstPlace.assign(slotOf(placeCount) + 1, 1);
    grouped.begin.assign(slotOf(matrixRecords) + 2, 0);
    long lastWithoutRecord = 0;
    for (long record = 1; record <= placeCount; ++record) {
        const long r = row[slotOf(record)];
        if (r == 0) {
            lastWithoutRecord = record;
            continue;
        }
        grouped.firstPlace[slotOf(record)] = std::max(lastWithoutRecord, 1L);
        ++grouped.begin[slotOf(r) + 1];
    }
    for (std::size_t r = 1; r < grouped.begin.size(); ++r) grouped.begin[r] += grouped.begin[r - 1];
    grouped.places.resize(slotOf(grouped.begin.back()));
    std::vector<long> next(grouped.begin.begin(), grouped.begin.end() - 1);
    for (long record = 1; record <= placeCount; ++record) {
        const long r = row[slotOf(record)];
        if (r != 0) grouped.places[slotOf(next[slotOf(r)]++)] = record;
    }
    return grouped;
}

// Reads each matrix record once, in record order: the cells of its places
// with the earlier places that reach them (the pairs above 0), and their
// own diagonal cells.
std::vector<FoundPair> readPairCells(const Table& table, const PlacesByRecord& grouped,
                                     LinkedPairs& links) {
    std::vector<FoundPair> found;
    for (long r = 1; r <= table.recordCount(); ++r) {
        const long begin = grouped.begin[slotOf(r)];
        const long end = grouped.begin[slotOf(r) + 1];
        if (begin == end) continue;
        const std::string_view bytes = table.recordBytes(r);
        for (long k = begin; k < end; ++k) {
            const long partner = grouped.places[slotOf(k)];
            PlaceLinks& self = links.places[at(partner)];
            if (self.column && !plainlyNotAboveZero(self.column->in(bytes))) {
                self.selfCell = table.number(r, *self.column);
            }
            for (long place = grouped.firstPlace[slotOf(partner)]; place < partner; ++place) {
                const std::optional<FieldRef>& column = links.places[at(place)].column;
                if (!column || plainlyNotAboveZero(column->in(bytes))) continue;
                const Number cell = table.number(r, *column);
                if (cell.value > 0) found.push_back({place, partner, cell});
            }
        }
    }
    return found;
}

// The pairs in scan order: by place, then by partner.
void storeInScanOrder(std::vector<FoundPair> found, LinkedPairs& links) {
    std::sort(found.begin(), found.end(), [](const FoundPair& a, const FoundPair& b) {
        return a.place != b.place ? a.place < b.place : a.partner < b.partner;
    });
    links.pairs.reserve(found.size());
    std::size_t next = 0;
    for (long record = 1; record <= static_cast<long>(links.places.size()); ++record) {
        PlaceLinks& place = links.places[at(record)];
        place.firstPair = links.pairs.size();
        for (; next < found.size() && found[next].place == record; ++next) {
            links.pairs.push_back({found[next].partner, found[next].cell});
        }
        place.endPair = links.pairs.size();
    }
}

// Finds every pair of places (earlier i, later j) that a scan visits and
// whose cell is greater than 0, reading the matrix once in record order:
// j's row is the record of j's variable number; i runs over the earlier
// places whose scan reaches j, that is, the places from the last one before
// j whose variable number names no matrix record.
void findLinkedPairs(WorkArea& matrix, LinkedPairs& links) {
    const Table& table = matrix.table();
    const long placeCount = static_cast<long>(links.varnames.size());
    links.places.assign(slotOf(placeCount), PlaceLinks{});
    links.pairs.clear();
    const std::vector<long> row = matrixRecordOfEachPlace(matrix, table.recordCount(), links);
    const PlacesByRecord grouped = groupByMatrixRecord(row, placeCount, table.recordCount());
    storeInScanOrder(readPairCells(table, grouped, links), links);
}

// The linked pairs for the tables as they stand: those found by an earlier
// pass when the places' variables and the matrix are unchanged since then,
// otherwise found anew.
const LinkedPairs& linkedPairs(Run& run, WorkArea& places, WorkArea& matrix) {
    LinkedPairs& links = run.linkedPairs;
    std::vector<std::string> varnames = varnamesOf(places);
    const Table& table = matrix.table();
    const bool sameMatrix = !links.matrix.expired() && links.matrix.lock().get() == &table &&
                            links.matrixChanges == table.changeCount();
    if (links.found && sameMatrix && links.varnames == varnames) return links;
    links = LinkedPairs{};
    links.varnames = std::move(varnames);
    links.matrix = table.weak_from_this();
    links.matrixChanges = table.changeCount();
    findLinkedPairs(matrix, links);
    links.found = true;
    return links;
}

}  // namespace

bool cellPlainlyZero(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size() || text[at] == '*') return true;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c != ' ' && c != '0' && c != '.') return false;
    }
    return true;
}

double variableNumber(std::string_view varname) {
    std::string_view text = trimRight(varname);
    if (text.empty()) return 0;
    text = trimLeft(text.substr(1));
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
    double value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) value = value * 10 + (text[pos] - '0');
    if (pos < text.size() && text[pos] == '.') {
        double scale = 0.1;
        for (++pos; pos < text.size() && isDigit(text[pos]); ++pos, scale /= 10) {
            value += (text[pos] - '0') * scale;
        }
    }
    return negative ? -value : value;
}

std::optional<FieldRef> matrixColumn(const WorkArea& matrix, std::string_view varname) {
    const std::string_view name = trimRight(varname);
    if (name.empty()) return std::nullopt;
    std::optional<FieldRef> field = matrix.findField(name);
    if (field && !field->numeric) return std::nullopt;
    return field;
}

void reportUnreadableColumn(Run& run, std::string_view varname, long placeRecord,
                            std::string_view consequence) {
    WorkArea& matrix = run.engine.area(kMatrixArea);
    const std::string name(trimRight(varname));
    const std::string place = "the place at record " + std::to_string(placeRecord) + " of " +
                              fileOf(run.engine.area(kPlaceArea));
    std::string problem;
    if (name.empty()) {
        problem = place + " has a blank varname, which names no column";
    } else if (!matrix.findField(name)) {
        problem = "no field \"" + name + "\" for the column of " + place;
    } else {
        problem = "field \"" + name + "\", the column of " + place + ", is not numeric";
    }
    const std::string file = fileOf(matrix);
    run.errors.report(RunError{ErrorCode::CellNotReadable,
                               file + ": " + problem + "; " + std::string(consequence),
                               Severity::Recoverable, "column " + name + " of " + file});
}

void forEachLinkedPair(Run& run, PartnerStart start, const PlaceStep& placeStep,
                       const PairAction& pairAction) {
    run.engine.selectArea(kPlaceArea);
    WorkArea& places = run.engine.current();
    const long placeCount = places.recordCount();
    if (placeCount > 0) {
        WorkArea& matrix = run.engine.area(kMatrixArea);
        const LinkedPairs& links = linkedPairs(run, places, matrix);
        for (long record = 1; record <= placeCount; ++record) {
            places.goToRecord(record);
            placeStep(places);
            const PlaceLinks& place = links.places[static_cast<std::size_t>(record - 1)];
            // The first partner's variable number must name a matrix record
            // for the place's column to be read at all.
            const bool samePlace = start == PartnerStart::SamePlace;
            const bool firstPartnerHasRecord =
                samePlace ? place.ownRecord
                          : record < placeCount && links.places[static_cast<std::size_t>(record)].ownRecord;
            if (!firstPartnerHasRecord) continue;
            if (!place.column) {
                reportUnreadableColumn(run, links.varnames[static_cast<std::size_t>(record - 1)],
                                       record, "its pairs are not used");
                continue;
            }
            if (samePlace && place.selfCell.value > 0) {
                places.goToRecord(record);
                pairAction(places, place.selfCell);
            }
            for (std::size_t k = place.firstPair; k < place.endPair; ++k) {
                places.goToRecord(links.pairs[k].partner);
                pairAction(places, links.pairs[k].cell);
            }
        }
        matrix.goToRecord(0);  // outside 1..count: the end
    }
    places.goToRecord(placeCount + 1);
}

}  // namespace norvel
