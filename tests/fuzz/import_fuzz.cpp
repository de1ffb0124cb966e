/*
 * Drives both text-import fuzz targets. chosenFields reads the leading input bytes through Choices
 * to pick a field layout, and that layout is written as an empty dBase file t.dbf; the remaining
 * bytes become in.txt. The import then runs inside asOneRun on a fresh engine, every field is
 * read, and the flushed file must hold the same records the engine holds. Past the end of the
 * input Choices yields zeros, so an empty input gives one C field of width 1.
 */
#include "import_fuzz.h"

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/dbf_format.h"
#include "table_check.h"

namespace norvel::fuzz {
namespace {

TableDate fixedDate() { return TableDate{2024, 5, 17}; }

// One to four fields: text, numeric with or without decimals, date,
// logical, and a memo field that the imports leave as it is.
std::vector<FieldSpec> chosenFields(Choices& choices) {
    std::vector<FieldSpec> fields;
    const unsigned count = 1 + choices.below(4);
    for (unsigned i = 0; i < count; ++i) {
        FieldSpec field;
        field.name = "F" + std::to_string(i + 1);
        const unsigned kind = choices.below(6);
        const unsigned size = choices.byte();
        switch (kind) {
            case 0:
            case 1:
                field.type = 'C';
                field.width = 1 + static_cast<int>(size % (kind == 0 ? 12 : 254));
                break;
            case 2:
                field.type = 'N';
                field.width = 1 + static_cast<int>(size % 20);
                // Decimals come from the high part of the same byte and stay below width - 1: byte
                // 250 gives width 1 + 250 % 20 = 11 and decimals (250 / 20) % 10 = 2.
                field.decimals = field.width > 2 ? static_cast<int>(size / 20) % (field.width - 1) : 0;
                // Widths reach 20, so decimals could reach 18 before this cap at 15.
                if (field.decimals > 15) field.decimals = 15;
                break;
            case 3:
                field.type = 'D';
                field.width = 8;
                break;
            case 4:
                field.type = 'L';
                field.width = 1;
                break;
            default:
                field.type = 'M';
                field.width = 10;
                break;
        }
        fields.push_back(field);
    }
    return fields;
}

}  // namespace

void importInput(const std::uint8_t* data, std::size_t size, const Import& import) {
    makePrivateFolder();
    emptyPrivateFolder();
    Choices choices(data, size);
    const std::vector<FieldSpec> fields = chosenFields(choices);
    writeFileBytes(inFolder("t.dbf"), dbf::newHeader(fields, fixedDate()));
    writeFileBytes(inFolder("in.txt"), choices.rest());

    EndingReporter reporter;
    asOneRun([&] {
        Engine engine(reporter, systemFiles(), fixedDate);
        engine.openTable(inFolder("t"));
        WorkArea& area = engine.current();
        import(area, inFolder("in.txt"));
        readEveryField(area);
        engine.flushAll();
        expectFileHolds(inFolder("t.dbf"), recordsOf(area.table()));
    });
    emptyPrivateFolder();
}

}  // namespace norvel::fuzz
