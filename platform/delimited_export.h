// The table engine's comma-separated export: every record of a table as one
// line of text, fields joined by ",", character values between double
// quotes, each line ended by CR LF.
#pragma once

#include <string_view>

#include "platform/engine.h"

#include "platform/status.h"

namespace norvel {

// Writes every record of the area's table, from the first in its controlling
// order to the end, into the file, replacing it. Numbers are written as
// their text with the field's decimals and without blanks; character values
// without trailing blanks, between double quotes, with nothing escaped;
// fields of a kind the engine does not read (memos, ...) are left out.
// Leaves the table at its end. A failure leaves the old file unchanged.
Status copyToDelimited(WorkArea& area, std::string_view fileName);

}  // namespace norvel
