// What the two text imports share: the table's fields in order, and the
// lines of the text file read as the import's line buffer reads them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine.h"

namespace norvel {

// Appends one record per line of the file and hands each line to `fill`,
// with the table's fields in order. A line is read through a buffer of the
// sum of the field widths, plus two bytes per field, plus 1,024 bytes: it
// ends after its line feed, or one byte before the buffer is full, where
// the rest is read as a further line. Every CR, LF and byte 26 at its end is
// removed. A missing or empty file adds nothing.
// With `kept`, a line for which it gives false adds no record.
using LineFill = std::function<void(const std::vector<FieldRef>& fields, std::string_view line)>;
using LineKept = std::function<bool(std::string_view line)>;
void appendImportedLines(WorkArea& area, std::string_view fileName, const LineFill& fill,
                         const LineKept& kept = {});

}  // namespace norvel
