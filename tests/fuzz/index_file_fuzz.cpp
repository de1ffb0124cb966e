// The index file reader on any bytes, over a small table of text and
// numeric fields: the index opens or is refused with a report; an open
// index gives exactly the order its key gives, seeks, follows changes and
// is written back and read anew.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dbf_format.h"
#include "platform/engine.h"
#include "platform/table_index.h"
#include "table_check.h"

namespace norvel::fuzz {
namespace {

TableDate fixedDate() { return TableDate{2024, 5, 17}; }

// WORD C6, CODE C3, COUNT N5.1, with equal and blank keys among them.
const std::string& tableBytes() {
    static const std::string bytes = [] {
        const std::vector<FieldSpec> fields = {
            {"WORD", 'C', 6, 0}, {"CODE", 'C', 3, 0}, {"COUNT", 'N', 5, 1}};
        struct Row {
            char mark;
            std::string word, code, count;
        };
        const std::vector<Row> rows = {{' ', "Ede", "NL", "10.0"}, {' ', "eden", "BE", "-2.5"},
                                       {' ', "", "US", ""},        {'*', "Ede", "NL", "3.0"},
                                       {' ', "Ed", "ZZ", "9.5"},   {' ', "Zwolle", "NL", "100.0"}};
        std::string out = dbf::newHeader(fields, fixedDate());
        dbf::stampHeader(out, fixedDate(), static_cast<long>(rows.size()));
        for (const Row& row : rows) {
            out += row.mark;
            out += row.word + std::string(6 - row.word.size(), ' ');
            out += row.code + std::string(3 - row.code.size(), ' ');
            out += std::string(5 - row.count.size(), ' ') + row.count;
        }
        out += '\x1a';
        return out;
    }();
    return bytes;
}

std::vector<long> orderOf(WorkArea& area) {
    std::vector<long> records;
    area.forEachRecord([&] { records.push_back(area.recordNumber()); });
    return records;
}

void exercise(std::string_view indexBytes) {
    IndexFile reading;
    const Status read = readIndexFile(indexBytes, reading);
    if (!read.ok() && reading.order) std::abort();  // no order without a key
    EndingReporter reporter;
    asOneRun([&] {
        Engine engine(reporter, systemFiles(), fixedDate);
        engine.openTable(inFolder("t"));
        WorkArea& area = engine.current();
        area.openIndex(inFolder("t"));
        const std::vector<long> fromFile = orderOf(area);
        // The order in use is the one the key gives, whatever the file said.
        area.createIndex(inFolder("check"), reading.key);
        if (orderOf(area) != fromFile) std::abort();

        area.openIndex(inFolder("t"));
        if (area.table().index(inFolder("t"))->isText()) {
            area.seekKey("Ede");
            area.seekKey("");
            area.seekKey(std::string(20, 'z'));
        }
        readEveryField(area);
        area.goTop();
        if (!area.atEnd()) area.setText("WORD", "Aa");
        area.appendBlank();
        area.setNumber("COUNT", wholeNumber(-7));
        const std::vector<long> changed = orderOf(area);
        engine.flushAll();

        engine.closeTable();
        engine.openTable(inFolder("t"));
        area.openIndex(inFolder("t"));
        if (orderOf(area) != changed) std::abort();
    });
}

}  // namespace
}  // namespace norvel::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace norvel::fuzz;
    makePrivateFolder();
    emptyPrivateFolder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    writeFileBytes(inFolder("t.dbf"), tableBytes());
    writeFileBytes(inFolder("t.idx"), bytes);
    exercise(bytes);
    emptyPrivateFolder();
    return 0;
}
