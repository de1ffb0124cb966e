/*
 * Gives the fuzz targets their shared checks. readEveryField walks the area in its current order
 * and touches each readable field. recordsOf copies the raw record bytes by record number.
 * expectFileHolds reopens a file from disk and compares those bytes, aborting on any difference.
 */
#include "table_check.h"

#include <cstdlib>

#include "platform/file_system.h"

namespace norvel::fuzz {

void readEveryField(WorkArea& area) {
    std::size_t seen = 0;
    for (area.goTop(); !area.atEnd(); area.skipRecords()) {
        for (int position = 1; position <= area.fieldCount(); ++position) {
            const FieldRef field = *area.fieldAt(position);
            if (!field.readable()) continue;
            if (field.numeric) {
                seen += formatNumber(area.number(field)).size();
            } else {
                const std::string_view text = area.text(field);
                // A text field must come back exactly its declared width, so any padding or
                // truncation error aborts the target.
                if (text.size() != static_cast<std::size_t>(field.width)) std::abort();
                seen += text.size();
            }
        }
        seen += area.isDeleted() ? 1 : 0;
    }
    (void)seen;
}

std::vector<std::string> recordsOf(const Table& table) {
    std::vector<std::string> records;
    for (long r = 1; r <= table.recordCount(); ++r) records.emplace_back(table.recordBytes(r));
    return records;
}

void expectFileHolds(const std::string& fileName, const std::vector<std::string>& records) {
    std::shared_ptr<Table> reread;
    if (!Table::open(systemFiles(), fileName, reread).ok()) std::abort();  // a table the engine wrote is whole
    if (recordsOf(*reread) != records) std::abort();
}

}  // namespace norvel::fuzz
