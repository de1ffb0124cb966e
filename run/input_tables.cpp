// Fields the run needs of its input tables, checked once where a table opens.
#include "run/input_tables.h"

namespace norvel {

FieldRef requireField(WorkArea& area, ErrorReporter& errors, std::string_view tableFile,
                      const NeededField& needed) {
    return requireFieldFor(area, errors, tableFile, needed.name, needed.use);
}

FieldRef requireTextField(WorkArea& area, ErrorReporter& errors,
                          std::string_view tableFile, std::string_view name) {
    return requireField(area, errors, tableFile, {name, FieldUse::Text});
}

FieldRef requireNumericField(WorkArea& area, ErrorReporter& errors,
                             std::string_view tableFile, std::string_view name) {
    return requireField(area, errors, tableFile, {name, FieldUse::Number});
}

}  // namespace norvel
