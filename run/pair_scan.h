// The co-occurrence pair scan: the walk over the pairs of places (earlier,
// later) in place-table order that reads each pair's matrix cell and hands
// the pairs whose cell is greater than 0 to the output that runs it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "run/run.h"

namespace norvel {

// Where a place's partners begin: at the next place, or at the place itself
// (the self pair reads the matrix diagonal, 0 after phase 2).
enum class PartnerStart { NextPlace, SamePlace };

// Run with the place table on the place, before its partners are visited.
using PlaceStep = std::function<void(WorkArea& places)>;
// Run with the place table on the partner, for each pair whose cell is
// greater than 0; the cell keeps its matrix field's width and decimals.
using PairAction = std::function<void(WorkArea& places, const Number& cell)>;

// The scan over the place table (area 3) and the matrix (area 1). A pair's
// cell lies on the matrix record numbered by the partner's variable number,
// in the field named by the place's `varname`. A partner whose variable
// number names no matrix record ends that place's partners. A place whose
// column cannot be read (blank `varname`, no such field, not numeric) is
// reported once, as recoverable, and none of its pairs is used.
// The pairs are found once, in one pass over the matrix in record order,
// and kept in the run; a later pass uses them while every place's `varname`
// and every byte of the matrix are as they were, and finds them anew
// otherwise. Each pass still runs its place steps, reports and pair actions
// in scan order, with the place table on the place or the partner.
// Ends with the place area selected, the place table at its end and, after
// at least one place, the matrix at its end. The actions must not change
// `varname`.
void forEachLinkedPair(Run& run, PartnerStart start, const PlaceStep& placeStep,
                       const PairAction& pairAction);

// True when a cell's stored text plainly reads 0: blank, asterisks (an
// overflow), or only zeros and points. Most cells of a sparse matrix are
// such, and need not be parsed.
bool cellPlainlyZero(std::string_view cellText);

// The variable number of a `varname`: trailing blanks removed, the first
// character dropped, leading blanks removed, then an optional sign, digits,
// an optional point and digits; 0 when no number begins there.
double variableNumber(std::string_view varname);

// The matrix field that holds a place's column, named by its `varname`
// without trailing blanks; empty when the name is blank, names no field or
// names a field that is not numeric.
std::optional<FieldRef> matrixColumn(const WorkArea& matrix, std::string_view varname);

// Reports, as a recoverable CellNotReadable error, that the column of the
// place at this record cannot be read (matrixColumn gave nothing), naming
// the matrix file, the column and the place; `consequence` says what the
// run does without it.
void reportUnreadableColumn(Run& run, std::string_view varname, long placeRecord,
                            std::string_view consequence);

}  // namespace norvel
