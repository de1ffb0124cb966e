// Fields the run needs of its input tables, checked once where a table opens.
#include "run/input_tables.h"

#include <string>

namespace norvel {

namespace {

FieldRef requireFieldOfKind(const WorkArea& area, ErrorReporter& errors,
                            std::string_view tableFile, std::string_view name, bool numeric) {
    const FieldRef field = area.requireField(name);
    if (field.numeric != numeric) {
        const std::string kind = numeric ? "numeric" : "character";
        const std::string found = numeric ? "character" : "numeric";
        errors.report(RunError{
            ErrorCode::NoSuchField,
            "no " + kind + " field \"" + std::string(name) + "\" in table \"" +
                std::string(tableFile) + "\": it is a " + found + " field",
            Severity::Fatal, std::string(name) + " of " + std::string(tableFile)});
    }
    return field;
}

}  // namespace

FieldRef requireTextField(const WorkArea& area, ErrorReporter& errors,
                          std::string_view tableFile, std::string_view name) {
    return requireFieldOfKind(area, errors, tableFile, name, false);
}

FieldRef requireNumericField(const WorkArea& area, ErrorReporter& errors,
                             std::string_view tableFile, std::string_view name) {
    return requireFieldOfKind(area, errors, tableFile, name, true);
}

}  // namespace norvel
