// The two Pajek networks differ only in the direction of their vertical
// axis; the place export is the table engine's comma-separated export.
#include "run/network_files.h"
#include "run/outputs.h"

#include <string>

#include "platform/delimited_export.h"
#include "run/formats/capture.h"
#include "run/formats/finishing_copy.h"
#include "run/formats/number_text.h"
#include "run/pair_scan.h"
#include "run/place_values.h"
#include "run/printed_lines.h"
#include "run/text.h"
#include "run/run_files.h"

namespace norvel {

namespace {

// Set on the engine at the start of each network, so the divisions in position and the size
// factors of the vertices are carried to 5 decimals.
constexpr int kNetworkDecimals = 5;
// A name shorter than this gets blanks up to 30 characters (a 12-character name gets 18), and one
// of 30 or more gets none, so the positions line up after short names.
constexpr std::size_t kNameColumn = 30;  // names are padded to this width

// Which end of the vertical axis is north: the Pajek network uses AtZero, the VOSviewer network
// AtOne.
enum class North { AtZero, AtOne };

// The vertex's x and y in the unit square, as texts of width 8 with 5
// decimals (asterisks when they do not fit).
std::string position(const WorkArea& places, const PlaceFields& fields, North north,
                     int decimals) {
    // Worked example: longitude 0 and latitude 45 give x = 180 / 360 = 0.5 and shifted = 135, so y
    // = 45 / 180 = 0.25 with AtZero and 135 / 180 = 0.75 with AtOne.
    const Number latit = places.number(fields.latit);
    const Number x = divide(places.number(fields.longit) + wholeNumber(180), wholeNumber(360),
                            decimals);
    const Number shifted = latit + wholeNumber(90);
    const Number y = divide(north == North::AtZero ? wholeNumber(180) - shifted : shifted,
                            wholeNumber(180), decimals);
    return numberText(x, 8, 5) + " " + numberText(y, 8, 5);
}

// Each vertex is numbered by its place record number, the same numbers printEdges uses for the
// ends of an edge. Its size comes from the word count of the word without trailing blanks.
void printVertices(Run& run, WorkArea& places, North north) {
    const PlaceFields fields = PlaceFields::of(places);
    WordCounts wordCounts(run);
    const int decimals = run.engine.decimals();
    for (places.goTop(); !places.atEnd(); places.skipRecords()) {
        const std::string wordText(trimRight(places.text(fields.word)));
        const std::string_view name = placeName(wordText, WithoutSeparator::WholeText);
        const std::string size = numberText(sizeFactor(wordCounts.of(wordText), decimals));
        const std::string fill(name.size() < kNameColumn ? kNameColumn - name.size() : 0, ' ');
        run.channel.printLine(numberText(wholeNumber(static_cast<double>(places.recordNumber()))) +
                              " \"" + std::string(name) + "\" " + fill +
                              position(places, fields, north, decimals) + "  x_fact " + size +
                              " y_fact " + size);
    }
}

// The first callback runs once per place: it prints the lines held for the previous place and
// keeps this place's number. The second runs once per linked pair and adds "place partner cell".
// The print after the scan gives out the last place's lines.
void printEdges(Run& run) {
    run.channel.printLine("*Edges ");
    std::string placeNumber;
    PrintedLines out(run.channel);
    forEachLinkedPair(
        run, PartnerStart::NextPlace,
        [&](WorkArea& places) {
            out.print();
            placeNumber = numberText(wholeNumber(static_cast<double>(places.recordNumber())));
        },
        [&](WorkArea& places, const Number& cell) {
            out << placeNumber + " " +
                       numberText(wholeNumber(static_cast<double>(places.recordNumber()))) + " " +
                       numberText(cell);
        });
    out.print();
}

// Order matters: the decimals are set before any number is made, and the vertex count is the
// record count, matching the numbers printVertices gives. Edges are printed only when the
// co-occurrence matrix is present, so without it the network has vertices only.
void writeNetwork(Run& run, std::string_view output, North north) {
    run.engine.setDecimals(kNetworkDecimals);
    beginCapture(run.channel);
    run.engine.selectArea(kPlaceArea);
    WorkArea& places = run.engine.current();
    places.goTop();
    run.channel.printLine("*Network of inter-city relations");
    run.channel.printLine("*Vertices   " +
                          numberText(wholeNumber(static_cast<double>(places.recordCount()))));
    printVertices(run, places, north);
    places.goTop();
    if (run.vars.vcoocc) printEdges(run);
    run.channel.printLine();
    endCapture(run.channel);
    finishCapturedOutput(run, output, Replacements::Standard);
}

// Every "," of the field becomes a blank, in every record.
void replaceCommas(WorkArea& places, FieldRef field) {
    // The export is comma-separated, so a comma left in the field would split its value over two
    // columns; records without a comma are not rewritten.
    for (places.goTop(); !places.atEnd(); places.skipRecords()) {
        std::string value(places.text(field));
        if (value.find(',') == std::string::npos) continue;
        for (char& c : value) {
            if (c == ',') c = ' ';
        }
        places.setText(field, value);
    }
}

}  // namespace

void writePajekNetwork(Run& run) { writeNetwork(run, kPajekNetwork, North::AtZero); }

void writeVosviewerNetwork(Run& run) { writeNetwork(run, kVosviewerNetwork, North::AtOne); }

void writePlaceExport(Run& run) {
    // Every table is closed and the place table reopened on its own before its fields are
    // rewritten and exported.
    run.engine.closeAllTables();
    run.engine.selectArea(kPlaceArea);
    run.engine.openTable(baseNameOf(kPlaceTable));
    WorkArea& places = run.engine.current();
    replaceCommas(places, places.requireField("postcode"));
    replaceCommas(places, places.requireField("word"));
    if (const Status exported = copyToDelimited(places, kCaptureFile); !exported.ok()) {
        // The capture file still holds an earlier output: no copy of it.
        run.errors.report(RunError{ErrorCode::CannotWriteOutput,
                                   exported.toString() +
                                       "; the place export cannot be written; rao.txt is not made",
                                   Severity::Recoverable, std::string(kCaptureFile)});
        return;
    }
    finishExportedOutput(run, kPlaceExport, Replacements::Standard);
}

}  // namespace norvel
