// The fixed-column text import of the table engine: each line of a text file
// becomes one record, its bytes cut into the fields in their order.
#pragma once

#include <string_view>

#include "platform/engine.h"
#include "platform/import_lines.h"

namespace norvel {

// Appends one record per line of the file to the area's table, in file
// order. Lines are read through a buffer of the sum of the field widths plus
// two bytes per field plus 1,024 bytes: a read takes at most one byte less,
// line feed included, so a longer line is split and its rest read as the
// next line; only a line feed ends a line. Every CR, LF and byte 26 at the
// end of a line is removed; a line left empty gives a blank record.
// Otherwise each field takes the next bytes of the line, as many as its
// width (blank-padded past the line's end); bytes beyond the record are
// dropped. A text field takes its bytes unchanged; a numeric field the
// number they begin with, or stays blank when that is too wide for it; a
// field of a kind the engine does not read (a memo, ...) passes its bytes
// over and stays blank. Nothing is reported. An empty or missing file adds nothing.
// Given `kept`, only the lines (line end removed) for which it gives true
// are appended: the table ends as if every line had been appended and the
// others then deleted and packed away, without ever holding them.
void appendFromFixed(WorkArea& area, std::string_view fileName, const LineKept& kept = {});

}  // namespace norvel
