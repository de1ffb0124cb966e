// The input checks that come before the run changes anything: every input
// table opened and its needed fields checked, and the inputs that leave the
// run little or nothing to work on reported.
#pragma once

#include "run/run.h"

namespace norvel {

// Opens "words.dbf", "vq1.dbf", "words2.dbf" and, when it is there,
// "coocc.dbf", and checks each table's layout and the fields the run needs
// of it. A table that cannot be opened, or lacks a needed field or has it
// of the wrong kind, and a table the run changes in place ("words.dbf",
// "vq1.dbf", the matrix) that it may not write, end the run before any
// input is changed. A word, country or display table without records and a
// matrix with fewer records than variables are reported, and the run goes
// on. The tables are closed again.
void checkInputTables(Run& run);

// Whether the co-occurrence matrix "coocc.dbf" is there in any form. Only a
// name that is not there at all means a run without a matrix; a folder, a
// link that leads nowhere or in a loop, or a name that cannot be looked at
// is there, and the input checks end the run on it as on any table that
// cannot be opened.
bool cooccurrenceMatrixPresent(Run& run);

// Reports a place table that the geocoder output "geo.txt" left without any
// place: with why the file gave none (missing, a folder, unreadable, empty,
// or no place line). The run goes on with no place to map.
void reportNoPlace(Run& run);

// Reports a place table that had places from "geo.txt" and was left without
// any by the matching: no geocoded text matched a word. The run goes on with
// no place to map.
void reportNoPlaceMatched(Run& run);

}  // namespace norvel
