#include "run/pair_scan.h"

#include <string>
#include <vector>

#include "run/place_values.h"
#include "run/text.h"

namespace norvel {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Each place's variable number, read once per pass: index r for record r,
// and one more entry, 0, for the end of the table (a blank `varname`).
std::vector<double> variableNumbers(WorkArea& places, FieldRef varname) {
    const long count = places.recordCount();
    std::vector<double> numbers(static_cast<std::size_t>(count) + 2, 0.0);
    for (long record = 1; record <= count; ++record) {
        places.goToRecord(record);
        numbers[static_cast<std::size_t>(record)] = variableNumber(places.text(varname));
    }
    return numbers;
}

bool namesRecord(double number, long recordCount) {
    return number >= 1 && number <= static_cast<double>(recordCount);
}

// True when the cell's stored text cannot read as a number above 0.
bool plainlyNotAboveZero(std::string_view text) {
    if (cellPlainlyZero(text)) return true;
    return text[text.find_first_not_of(' ')] == '-';
}

std::string fileOf(WorkArea& area) { return area.alias() + ".dbf"; }

// Visits the partners of one place, from `first` on, until a partner's
// variable number names no matrix record; leaves the matrix at its end.
// The place table stands on the place.
void visitPartners(Run& run, WorkArea& places, WorkArea& matrix, std::string_view column,
                   long first, const std::vector<double>& numbers, const PairAction& pairAction) {
    const long place = places.recordNumber();
    const long matrixRecords = matrix.recordCount();
    std::optional<FieldRef> cellField;
    for (long partner = first; namesRecord(numbers[static_cast<std::size_t>(partner)], matrixRecords);
         ++partner) {
        if (!cellField) {
            cellField = matrixColumn(matrix, column);
            if (!cellField) {
                reportUnreadableColumn(run, column, place, "its pairs are not used");
                break;
            }
        }
        matrix.goToRecord(static_cast<long>(numbers[static_cast<std::size_t>(partner)]));
        if (plainlyNotAboveZero(matrix.text(*cellField))) continue;
        const Number cell = matrix.number(*cellField);
        if (cell.value > 0) {
            places.goToRecord(partner);
            pairAction(places, cell);
        }
    }
    matrix.goToRecord(0);  // outside 1..count: the end
}

}  // namespace

bool cellPlainlyZero(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || text[first] == '*') return true;
    return text.find_first_not_of(" 0.", first) == std::string_view::npos;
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
        const FieldRef varname = places.requireField("varname");
        const std::vector<double> numbers = variableNumbers(places, varname);
        for (long place = 1; place <= placeCount; ++place) {
            places.goToRecord(place);
            placeStep(places);
            places.goToRecord(place);
            const std::string column(trimRight(places.text(varname)));
            const long first = start == PartnerStart::nextPlace ? place + 1 : place;
            visitPartners(run, places, matrix, column, first, numbers, pairAction);
        }
    }
    places.goToRecord(placeCount + 1);
}

}  // namespace norvel
