// The matrix's linked cells as the pair scan finds them: found once, in one
// pass over the matrix in record order, and used by every later pass while
// the places' variables and the matrix are still what they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/number.h"
#include "platform/table.h"

namespace norvel {

// A pair whose cell is greater than 0, seen from the earlier place.
struct LinkedPair {
    long partner = 0;  // record number of the later place
    Number cell;       // width and decimals of its matrix field
};

// What the scan of one place needs, whatever the partner start.
struct PlaceLinks {
    std::optional<FieldRef> column;  // empty: the column cannot be read
    bool ownRecord = false;          // its own variable number names a matrix record
    Number selfCell;                 // its diagonal cell as read; 0 when not read
    std::size_t firstPair = 0;       // its later partners: pairs[firstPair, endPair)
    std::size_t endPair = 0;
};

struct LinkedPairs {
    // What the pairs were found from: each place's `varname` without
    // trailing blanks, the matrix table and its change count then. The
    // pairs hold while all three are the same.
    std::vector<std::string> varnames;
    std::weak_ptr<const Table> matrix;
    std::uint64_t matrixChanges = 0;
    bool found = false;

    std::vector<PlaceLinks> places;  // index r - 1 for place record r
    std::vector<LinkedPair> pairs;   // by place, then by partner
};

}  // namespace norvel
