// Field kinds as the run names and uses them: which dBase types serve a
// text or a number, how messages name each kind, and that only a needed
// field of a kind its use cannot take ends the run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/field_kinds.h"
#include "run/input_preparation.h"
#include "support/dbf_fixture.h"
#include "support/first_half_tables.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::DbfField;
using testing::DbfFile;
using testing::DbfRow;
using testing::numberField;
using testing::PhaseRun;
using testing::TempFolder;
using testing::writeDbf;

// One dBase type byte, the text fieldKindText must give for it, and whether servesUse accepts it
// for text and for number uses.
struct KindCase {
    char type;
    const char* name;
    bool text;    // serves where the run reads text
    bool number;  // serves where the run reads numbers
};

TEST(FieldKinds, EachTypeIsNamedAsWhatItIsAndServesOnlyItsUses) {
    const std::vector<KindCase> cases = {
        {'C', "a character field", true, false}, {'N', "a numeric field", false, true},
        {'F', "a float field", false, true},     {'D', "a date field", true, false},
        {'L', "a logical field", true, false},   {'M', "a memo field", false, false},
        {'I', "a field of type \"I\"", false, false}, {'\x01', "a field of type byte 1", false, false},
    };
    // A type outside C, N, F, D, L and M is named by its letter in quotes, or by its number when
    // the byte is not printable, as 'I' and byte 1 show; none of these serves either use.
    for (const KindCase& c : cases) {
        EXPECT_EQ(fieldKindText(c.type), c.name);
        EXPECT_EQ(servesUse(c.type, FieldUse::Text), c.text) << c.name;
        EXPECT_EQ(servesUse(c.type, FieldUse::Number), c.number) << c.name;
    }
}

// An empty reported text means requireFieldFor must return the field and record no error;
// otherwise it must throw RunEnded after recording exactly one error whose text contains it.
struct NeedCase {
    DbfField field;
    FieldUse use;
    const char* reported;  // empty: the field serves
};

TEST(FieldKinds, OnlyANeededFieldOfTheWrongKindEndsTheRunAndItsKindIsNamed) {
    const std::vector<NeedCase> cases = {
        {{"KEY", 'C', 8, 0}, FieldUse::Text, ""},
        {{"KEY", 'D', 8, 0}, FieldUse::Text, ""},
        {{"KEY", 'F', 8, 2}, FieldUse::Number, ""},
        {{"KEY", 'D', 8, 0}, FieldUse::Number, "\"key\" of table \"t.dbf\" is a date field"},
        {{"KEY", 'L', 1, 0}, FieldUse::Number, "is a logical field"},
        {{"KEY", 'N', 8, 0}, FieldUse::Text, "is a numeric field; the run needs a character field"},
    };
    for (const NeedCase& c : cases) {
        // A fresh folder and phase for each case, so t.dbf and the recorded errors start empty
        // every time.
        TempFolder folder;
        PhaseRun phase;
        DbfFile table;
        table.fields = {c.field};
        // A logical field gets "T"; every other kind gets the eight-character date text, which
        // fits the width of 8 the other cases use.
        table.rows = {DbfRow{{c.field.type == 'L' ? "T" : "19950714"}}};
        writeDbf("t.dbf", table);
        phase.run.engine.openTable("t");
        WorkArea& area = phase.run.engine.current();

        if (std::string(c.reported).empty()) {
            const FieldRef field = requireFieldFor(area, phase.errors, "t.dbf", "key", c.use);
            EXPECT_EQ(field.width, c.field.width);
            EXPECT_TRUE(phase.errors.errors.empty()) << c.field.type;
        } else {
            // A field of the wrong kind is reported under the same code as a missing one, and the
            // message names it as passed, "key", though the column is KEY.
            EXPECT_THROW(requireFieldFor(area, phase.errors, "t.dbf", "key", c.use), RunEnded);
            ASSERT_EQ(phase.errors.errors.size(), 1u);
            EXPECT_EQ(phase.errors.errors[0].code, ErrorCode::NoSuchField);
            EXPECT_NE(phase.errors.errors[0].text.find(c.reported), std::string::npos)
                << phase.errors.errors[0].text;
        }
    }
}

TEST(FieldKinds, AMatrixColumnOfDatesIsCalledADateField) {
    TempFolder folder;
    PhaseRun phase;
    DbfFile matrix;
    matrix.fields = {numberField("V1", 3), DbfField{"SEEN", 'D', 8, 0}};
    matrix.rows = {DbfRow{{"2", "19950714"}}, DbfRow{{"3", "19960101"}}};
    writeDbf("coocc.dbf", matrix);

    // Not wrapped in EXPECT_THROW: the date column is recorded once in phase.errors and the call
    // returns.
    prepareCooccurrenceMatrix(phase.run);

    ASSERT_EQ(phase.errors.errors.size(), 1u);
    const std::string& text = phase.errors.errors[0].text;
    EXPECT_NE(text.find("\"SEEN\" is a date field, not a number"), std::string::npos) << text;
    // A date type serves text uses, so the message must not call the column a character field.
    EXPECT_EQ(text.find("character"), std::string::npos) << text;
}

}  // namespace
}  // namespace norvel
