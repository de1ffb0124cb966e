#include "run/field_kinds.h"

namespace norvel {

bool servesUse(char type, FieldUse use) {
    if (use == FieldUse::Number) return isNumericType(type);
    // Date and logical fields hold their values as characters, which the
    // run reads like any text.
    return type == 'C' || type == 'D' || type == 'L';
}

FieldRef requireFieldFor(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                         std::string_view fieldName, FieldUse use) {
    const FieldRef field = area.requireField(fieldName);  // a missing field ends the run
    const char type = area.table().fieldSpec(field.index).type;
    if (servesUse(type, use)) return field;
    const std::string name(fieldName);
    const std::string file(tableFile);
    reportFatal(errors, ErrorCode::NoSuchField,
                "field \"" + name + "\" of table \"" + file + "\" is " + fieldKindText(type) +
                    "; the run needs " + (use == FieldUse::Number ? "a numeric" : "a character") +
                    " field there",
                name + " of " + file);
}

FieldRef requireFieldFor(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                         const NeededField& needed) {
    return requireFieldFor(area, errors, tableFile, needed.name, needed.use);
}

}  // namespace norvel
