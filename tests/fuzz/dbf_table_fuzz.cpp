// The dBase reader on any bytes: the table opens or is refused with a
// report; an open table reads every field of every record, moves, seeks
// through an index, takes changes and is written back, and the file read
// anew holds what the engine held; then it is exported, and serves as the
// structure of a new table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "platform/delimited_export.h"
#include "platform/engine.h"
#include "table_check.h"

namespace norvel::fuzz {
namespace {

TableDate fixedDate() { return TableDate{2024, 5, 17}; }

std::optional<FieldRef> firstField(WorkArea& area, bool numeric) {
    for (int position = 1; position <= area.fieldCount(); ++position) {
        const FieldRef field = *area.fieldAt(position);
        if (field.readable() && field.numeric == numeric) return field;
    }
    return std::nullopt;
}

void moveAround(WorkArea& area) {
    const long count = area.recordCount();
    for (long r : {-1L, 0L, 1L, count / 2, count, count + 1}) {
        area.goToRecord(r);
        area.skipRecords(-2);
        area.skipRecords(3);
    }
}

void seekThroughIndexes(WorkArea& area) {
    if (const auto text = firstField(area, false)) {
        area.createIndex(inFolder("bytext"), IndexKey::onField(area.fieldName(text->index + 1)));
        area.goToRecord(area.recordCount());
        const std::string key(area.text(*text));
        area.seekKey(key);
        area.seekKey(key.substr(0, key.size() / 2));
        readEveryField(area);
    }
    if (const auto number = firstField(area, true)) {
        area.createIndex(inFolder("bynumber"), IndexKey::negated(area.fieldName(number->index + 1)));
        readEveryField(area);
    }
    area.clearIndexes();
}

// Changes the first record the way the run changes its input tables: texts
// upper-cased, numbers stored anew; then a record is appended.
void changeRecords(WorkArea& area) {
    area.goTop();
    if (!area.atEnd()) {
        for (int position = 1; position <= area.fieldCount(); ++position) {
            const FieldRef field = *area.fieldAt(position);
            if (!field.readable()) continue;
            if (field.numeric) {
                area.setNumber(field, area.number(field));
            } else {
                std::string text(area.text(field));
                for (char& c : text) {
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                }
                area.setText(field, text);
            }
        }
    }
    area.appendBlank();
}

void exercise(const std::string& fileName) {
    EndingReporter reporter;
    asOneRun([&] {
        Engine engine(reporter, systemFiles(), fixedDate);
        engine.openTable(inFolder("t"));
        WorkArea& area = engine.current();
        readEveryField(area);
        moveAround(area);
        seekThroughIndexes(area);

        changeRecords(area);
        engine.flushAll();  // in place
        expectFileHolds(fileName, recordsOf(area.table()));

        // Read anew from the file: the index written above and its order.
        engine.closeTable();
        engine.openTable(inFolder("t"));
        if (firstField(area, false)) area.openIndex(inFolder("bytext"));
        area.goTop();
        area.deleteRecord();
        area.packTable();  // the whole file
        expectFileHolds(fileName, recordsOf(area.table()));
        readEveryField(area);
        if (!copyToDelimited(area, inFolder("t.txt"))) std::abort();

        // The table as the structure of a new one: one field per record.
        engine.selectArea(2);
        engine.createTableFrom(inFolder("made"), inFolder("t"));
        readEveryField(engine.current());
    });
}

}  // namespace
}  // namespace norvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace norvel::fuzz;
    makePrivateFolder();
    emptyPrivateFolder();
    writeFileBytes(inFolder("t.dbf"), std::string_view(reinterpret_cast<const char*>(data), size));
    exercise(inFolder("t.dbf"));
    emptyPrivateFolder();
    return 0;
}
