// The one date that the tests' engines and runs stamp into table headers,
// and the header of a table as the engine writes it on that date.
#pragma once

#include <vector>

#include "platform/table.h"
#include "support/dbf_fixture.h"

namespace norvel::testing {

// 17 May 2024.
TableDate fixedDate();

// A table that the engine creates on the fixed date: version 3, the date,
// language driver 0x03.
DbfFile createdOnFixedDate(std::vector<DbfField> fields, std::vector<DbfRow> rows = {});

// A table changed in place on the fixed date: its bytes but for the date.
DbfFile changedOnFixedDate(DbfFile file);

}  // namespace norvel::testing
