/*
 * Fills a structure table with one record per field row, then has the engine create the new table
 * from those records, in the order the engine needs.
 */
#include "platform/field_rows.h"

namespace norvel {

void appendFieldRows(WorkArea& structure, std::span<const FieldRow> rows) {
    for (const FieldRow& row : rows) {
        // appendBlank makes the new record current, so the writes below land in it.
        structure.appendBlank();
        structure.setText("FIELD_NAME", row.name);
        structure.setText("FIELD_TYPE", std::string_view(&row.type, 1));
        structure.setNumber("FIELD_LEN", wholeNumber(row.width));
        if (row.decimals != 0) structure.setNumber("FIELD_DEC", wholeNumber(row.decimals));
    }
}

void createTableWithFields(Engine& engine, std::string_view baseName,
                           std::string_view structureBaseName, std::span<const FieldRow> rows) {
    engine.createStructureTable(structureBaseName);
    // createStructureTable left the empty structure table open in the current area, which is why
    // current() is the area to fill.
    appendFieldRows(engine.current(), rows);
    engine.createTableFrom(baseName, structureBaseName);
}

}  // namespace norvel
