// Tables made through a structure table: one structure record per field,
// from which the engine creates the table.
#pragma once

#include <span>
#include <string_view>

#include "platform/engine.h"

namespace norvel {

// One field of a table to be made: one record of the structure table.
struct FieldRow {
    std::string_view name;
    char type;         // stored in FIELD_TYPE as given; either case serves
    int width;
    int decimals = 0;  // 0 leaves FIELD_DEC blank, which the engine reads as 0
};

// Appends one record per row to the structure table, in the rows' order.
void appendFieldRows(WorkArea& structure, std::span<const FieldRow> rows);

// Creates the structure table "<structureBaseName>.dbf" in the current area,
// fills it with the rows and creates "<baseName>.dbf" from it, empty and
// open in the current area.
void createTableWithFields(Engine& engine, std::string_view baseName,
                           std::string_view structureBaseName, std::span<const FieldRow> rows);

}  // namespace norvel
