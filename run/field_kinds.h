// The kinds of dBase fields as the run uses them (platform/table.h names
// them for messages: fieldKindText).
#pragma once

#include <string>
#include <string_view>

#include "platform/engine.h"

namespace norvel {

// What the run does with a field's values: reads them as text (a character
// field; date and logical fields read as their stored characters) or as
// numbers (a numeric or float field).
enum class FieldUse { Text, Number };

// A field that the run needs, by name, and what it does with its values.
struct NeededField {
    std::string_view name;
    FieldUse use;
};

// Whether a field of the given dBase type can serve the use.
bool servesUse(char type, FieldUse use);

// The field of the table by name. A missing field, or one of a kind the use
// cannot take, is a fatal error that names the table file, the field and
// its kind: the run ends.
FieldRef requireFieldFor(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                         std::string_view name, FieldUse use);
FieldRef requireFieldFor(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                         const NeededField& needed);

}  // namespace norvel
