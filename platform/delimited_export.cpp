/*
 * Writes a table as comma-separated lines. The readable fields are chosen once by position, each
 * record in the area's order is appended to a text buffer, and the buffer goes to a ReplacingFile
 * whenever it reaches 64 KiB and once more at the end. The result is the status returned by
 * commit.
 */
#include "platform/delimited_export.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/number.h"
#include "platform/text.h"

namespace norvel {

namespace {

// A threshold, not a cap: the buffer may exceed it by one record's line before it is written.
constexpr std::size_t kFlushSize = 64 * 1024;

std::vector<FieldRef> allFields(const WorkArea& area) {
    std::vector<FieldRef> fields;
    for (int position = 1; position <= area.fieldCount(); ++position) {
        // By position: a foreign table may hold two fields of one name.
        // Fields the engine does not read (memos, ...) are left out.
        if (auto field = area.fieldAt(position); field && field->readable()) fields.push_back(*field);
    }
    return fields;
}

void appendRecord(const WorkArea& area, const std::vector<FieldRef>& fields, std::string& out) {
    bool first = true;
    for (const FieldRef& field : fields) {
        if (!first) out += ',';
        first = false;
        if (field.numeric) {
            out += trim(formatNumber(area.number(field)));
        } else {
            out += '"';
            out += trimRight(area.text(field));
            out += '"';
        }
    }
    out += "\r\n";
}

}  // namespace

Status copyToDelimited(WorkArea& area, std::string_view fileName) {
    const std::vector<FieldRef> fields = allFields(area);
    ReplacingFile file(area.files(), fileName);
    std::string pending;
    // The loop itself leaves the area at its end, as the header promises.
    for (area.goTop(); !area.atEnd(); area.skipRecords()) {
        appendRecord(area, fields, pending);
        if (pending.size() >= kFlushSize) {
            file.write(pending);
            pending.clear();
        }
    }
    // Written even when empty, so the rest after the last 64 KiB block always reaches the file
    // before commit.
    file.write(pending);
    return file.commit();
}

}  // namespace norvel
