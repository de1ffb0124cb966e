/*
 * Gives the fixed date and stamps it into DbfFile headers as the engine writes them.
 */
#include "support/fixed_date.h"

#include <utility>

namespace norvel::testing {

TableDate fixedDate() { return TableDate{2024, 5, 17}; }

DbfFile createdOnFixedDate(std::vector<DbfField> fields, std::vector<DbfRow> rows) {
    DbfFile file;
    file.fields = std::move(fields);
    file.rows = std::move(rows);
    // The version stays at its default 0x03; only the language driver differs from the DbfFile
    // defaults.
    file.languageDriver = 0x03;
    return changedOnFixedDate(std::move(file));
}

DbfFile changedOnFixedDate(DbfFile file) {
    const TableDate today = fixedDate();
    // The header year counts from 1900: 2024 is stored as 124.
    file.year = static_cast<unsigned char>(today.year - 1900);
    file.month = static_cast<unsigned char>(today.month);
    file.day = static_cast<unsigned char>(today.day);
    return file;
}

}  // namespace norvel::testing
