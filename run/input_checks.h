// The input checks that come before the run changes anything: every input
// table opened and its needed fields checked, and the inputs that leave the
// run little or nothing to work on reported.
#pragma once

#include "run/run.h"

namespace norvel {

// Opens "words.dbf", "vq1.dbf", "words2.dbf" and, when it exists,
// "coocc.dbf", and checks each table's layout and the fields the run needs
// of it. A table that cannot be opened, or lacks a needed field or has it
// of the wrong kind, ends the run before any input is changed. A word,
// country or display table without records and a matrix with fewer records
// than variables are reported, and the run goes on. The tables are closed
// again.
void checkInputTables(Run& run);

// Reports a place table that the geocoder output "geo.txt" left without any
// place: with why the file gave none (missing, a folder, unreadable, empty,
// or no place line). The run goes on with no place to map.
void reportNoPlace(Run& run);

}  // namespace norvel
