// The comma-separated text import of the table engine: each line of a text
// file becomes one record, its columns taken into the fields in their order.
#pragma once

#include <string_view>

#include "platform/engine.h"

namespace norvel {

// Appends one record per line of the file to the area's table, in file
// order. Lines are read through a buffer of the sum of the field widths plus
// two bytes per field plus 1,024 bytes: a read takes at most one byte less,
// line feed included, so a longer line is split and its rest read as the
// next line; only a line feed ends a line. Every CR, LF and byte 26 at the
// end of a line is removed; a line left empty gives a blank record.
//
// Columns are separated by ",". A character field takes a column that
// begins with a double quote up to the next double quote (commas kept) and
// skips the rest up to the next ","; any other column after its leading
// blanks and tabs, up to the next ",". A numeric field reads the first
// `width` bytes of its column as sign, digits, point, digits after leading
// blanks (anything else reads 0; an empty column stores 0). Texts are cut
// to their fields and numbers too wide for their fields are left blank,
// both without a report. Columns beyond the last field are ignored; fields
// without a column stay blank. A field of a kind the engine does not read
// (a memo, ...) passes its column over and stays blank. An empty or missing
// file adds nothing.
void appendFromDelimited(WorkArea& area, std::string_view fileName);

}  // namespace norvel
