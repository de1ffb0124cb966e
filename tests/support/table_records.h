// Fixed-width cells and table records as a table file stores them, for
// comparing whole records.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf_format.h"

namespace norvel::testing {

// The text cut or padded with blanks on the right to the width: a character
// cell.
std::string left(std::string_view text, std::size_t width);
// The text padded with blanks on the left to the width: a numeric cell.
std::string right(std::string_view text, std::size_t width);
// A cell of blanks only.
std::string blank(std::size_t width);

// A table file read back byte by byte: its layout and each record's bytes,
// the deletion mark included. A file whose header cannot be read throws.
struct TableFile {
    dbf::Layout layout;
    std::vector<std::string> records;
    std::size_t size = 0;  // of the whole file
};
TableFile readTableFile(const std::string& name);
std::vector<std::string> tableRecords(const std::string& name);

}  // namespace norvel::testing
