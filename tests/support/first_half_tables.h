// Fixtures for the phases between the place table and the reset: the place
// table, the word table and the co-occurrence matrix as phase 6 leaves them,
// open in their work areas, and a run whose console is a temporary file.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/field_rows.h"
#include "run/run.h"
#include "support/console_capture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"

namespace norvel::testing {

// A place as the geocoder import and the matching leave it.
struct Place {
    double latit = 0;
    double longit = 0;
    std::string word;
    std::string varname;
    std::string postcode;
    double count = 0;
    std::string country;

    static Place at(double latit, double longit, std::string word, std::string varname) {
        Place place;
        place.latit = latit;
        place.longit = longit;
        place.word = std::move(word);
        place.varname = std::move(varname);
        return place;
    }
};

struct Word {
    std::string word;  // upper case, the index key
    double wordcount = 0;
    std::string varname;
};

// A square (or not) table of numeric fields, one row per record.
struct Matrix {
    std::vector<std::string> fields;
    std::vector<std::vector<double>> rows;
    int width = 4;
    int decimals = 0;
};

// "<name>.dbf" with the fields, created through "temp.dbf", empty and open
// in the area.
void createTable(Engine& engine, int area, std::string_view name,
                 const std::vector<FieldRow>& fields);

// "geo.dbf" with the seven fields of phase 4, open in area 3 at its first
// record.
void openPlaceTable(Engine& engine, const std::vector<Place>& places);
// "words.dbf" open in area 2 under its index "words" on `word`.
void openWordTable(Engine& engine, const std::vector<Word>& words);
// "coocc.dbf" open in area 1 at its first record.
void openMatrix(Engine& engine, const Matrix& matrix);

// Amsterdam (word count 12, "V1") and Leiden (3, "V2") as places 1 and 2,
// linked by a cell of 3 in Leiden's row, Amsterdam's column; Leiden's
// column sums to 0.
void openAmsterdamLeiden(Engine& engine);

// A run on a console that draws into a temporary file (no terminal), with
// a recording error reporter.
class PhaseRun {
public:
    PhaseRun();
    ~PhaseRun();
    PhaseRun(const PhaseRun&) = delete;
    PhaseRun& operator=(const PhaseRun&) = delete;

    // Everything drawn on the console so far.
    std::string consoleText();

private:
    CapturedConsole screen_;

public:
    RecordingReporter errors;
    Run run;
};

// The lines of a text joined, each followed by a line feed.
std::string linesOf(const std::vector<std::string>& lines);

}  // namespace norvel::testing
