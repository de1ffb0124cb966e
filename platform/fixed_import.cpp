// Fixed-column import: lines of a text file cut into the fields of a table.
#include "platform/fixed_import.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/import_lines.h"

namespace norvel {

namespace {

// The number the bytes of a numeric field begin with, stored only when it
// fits the field: this import reports no overflow, so a number too wide is
// left blank.
void storeNumericBytes(WorkArea& area, const FieldRef& field, std::string_view bytes) {
    const Number value = parseNumber(bytes);
    const std::string text = formatNumber(value, field.width, field.decimals);
    if (text.find('*') == std::string::npos) area.setNumber(field, value);
}

void fillRecord(WorkArea& area, const std::vector<FieldRef>& fields, std::string_view line) {
    std::size_t position = 0;
    for (const FieldRef& field : fields) {
        if (position >= line.size()) break;  // the rest of the record stays blank
        const std::string_view bytes = line.substr(position, static_cast<std::size_t>(field.width));
        position += static_cast<std::size_t>(field.width);
        if (!field.readable()) continue;  // its bytes are passed over
        if (field.numeric) {
            storeNumericBytes(area, field, bytes);
        } else {
            area.setText(field, bytes);
        }
    }
}

}  // namespace

void appendFromFixed(WorkArea& area, std::string_view fileName, const LineKept& kept) {
    appendImportedLines(
        area, fileName,
        [&](const std::vector<FieldRef>& fields, std::string_view line) { fillRecord(area, fields, line); },
        kept);
}

}  // namespace norvel
