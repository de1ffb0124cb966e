#include "run/field_kinds.h"

namespace norvel {

bool servesUse(char type, FieldUse use) {
    if (use == FieldUse::Number) return type == 'N' || type == 'F';
    // Date and logical fields hold their values as characters, which the
    // run reads like any text.
    return type == 'C' || type == 'D' || type == 'L';
}

FieldRef requireFieldFor(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                         std::string_view fieldName, FieldUse use) {
    const FieldRef field = area.requireField(fieldName);
    // A missing field has been reported; when the run goes on, the reference
    // names no field and reads as empty.
    if (!area.hasTable() || !area.table().holds(field)) return field;
    const char type = area.table().fieldSpec(field.index).type;
    if (servesUse(type, use)) return field;
    const std::string name(fieldName);
    const std::string file(tableFile);
    errors.report(RunError{
        ErrorCode::NoSuchField,
        "field \"" + name + "\" of table \"" + file + "\" is " + fieldKindText(type) +
            "; the run needs " + (use == FieldUse::Number ? "a numeric" : "a character") +
            " field there",
        Severity::Fatal, name + " of " + file});
    return field;
}

FieldRef requireFieldFor(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                         const NeededField& needed) {
    return requireFieldFor(area, errors, tableFile, needed.name, needed.use);
}

}  // namespace norvel
