#include "run/gps_input.h"
#include "run/outputs.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/files.h"
#include "run/formats/capture.h"
#include "run/formats/captured_output.h"
#include "run/formats/finishing_copy.h"
#include "run/formats/number_text.h"
#include "run/pair_scan.h"
#include "run/place_values.h"
#include "run/printed_lines.h"
#include "run/run_files.h"
#include "run/text.h"

namespace norvel {

namespace {

// The sums of the matrix columns that the places name, over every matrix
// record, each added up in record order; read in one pass over the matrix.
class ColumnSums {
public:
    ColumnSums(Run& run, WorkArea& places, const PlaceFields& fields)
        : matrix_(run.engine.area(kMatrixArea)) {
        const Table& table = matrix_.table();
        for (long record = 1; record <= places.recordCount(); ++record) {
            places.goToRecord(record);
            const std::optional<FieldRef> column = matrixColumn(matrix_, places.text(fields.varname));
            if (column && !sums_.contains(column->index)) {
                columns_.push_back(*column);
                sums_[column->index] = wholeNumber(0);
            }
        }
        for (long record = 1; record <= table.recordCount(); ++record) {
            const std::string_view bytes = table.recordBytes(record);
            for (const FieldRef& column : columns_) {
                // A zero cell adds nothing to the sum, whose sign alone is used.
                if (!cellPlainlyZero(column.in(bytes))) {
                    Number& sum = sums_[column.index];
                    sum = sum + table.number(record, column);
                }
            }
        }
    }

    // The place's column sum; a column that cannot be read is reported and
    // adds nothing. Leaves the matrix at its end.
    Number of(Run& run, std::string_view varname, long placeRecord) {
        matrix_.goToRecord(0);
        const std::optional<FieldRef> column = matrixColumn(matrix_, varname);
        if (!column) {
            if (matrix_.recordCount() > 0) {
                reportUnreadableColumn(run, varname, placeRecord,
                                       "its column sum is taken as 0 (an \"orange\" waypoint)");
            }
            return wholeNumber(0);
        }
        return sums_.at(column->index);
    }

private:
    WorkArea& matrix_;
    std::vector<FieldRef> columns_;
    std::unordered_map<int, Number> sums_;  // by field index
};

std::string latitudeLongitude(const WorkArea& places, const PlaceFields& fields) {
    return storedNumberText(places, fields.latit) + "," + storedNumberText(places, fields.longit);
}

// The waypoint row of the place table's current record; rewrites its
// `country` when its word text holds ", ". Gives whether it is "orange".
bool printWaypointRow(Run& run, WorkArea& places, const PlaceFields& fields,
                      WordCounts& wordCounts, std::optional<ColumnSums>& columnSums) {
    const std::string wordText(trimRight(places.text(fields.word)));
    if (wordText.find(", ") != std::string::npos) {
        places.setText(fields.country, countryOfWord(wordText, fields.country.width));
    }
    const std::string_view name = trimLeft(placeName(wordText, WithoutSeparator::WholeText));
    const Number count = wordCounts.of(wordText);
    const Number sum = columnSums
                           ? columnSums->of(run, places.text(fields.varname), places.recordNumber())
                           : wholeNumber(0);
    const bool linked = sum.value > 0;
    run.channel.printLine("W," + latitudeLongitude(places, fields) + "," + std::string(name) +
                          ",number = " + numberText(count) + "," + (linked ? "red" : "orange") +
                          "," + numberText(sizeFactor(count, run.engine.decimals())) + ",,");
    return !linked;
}

struct TrackEnd {
    std::string latitudeLongitude;
    std::string name;
};

// The texts of a cell in a track row: its own number text and the line
// width made from it.
struct CellTexts {
    std::string weight;
    std::string width;
};

void printTrack(PrintedLines& out, const TrackEnd& place, const TrackEnd& partner,
                const CellTexts& cell) {
    const std::string middle = "," + place.name + "---" + partner.name + ",weight = " +
                               cell.weight + ",,," + cell.width + ",";
    out << "T," + place.latitudeLongitude + middle << "T," + partner.latitudeLongitude + middle + "1"
        << "";
}

TrackEnd trackEnd(const WorkArea& places, const PlaceFields& fields) {
    return TrackEnd{latitudeLongitude(places, fields),
                    std::string(placeName(trimRight(places.text(fields.word)),
                                          WithoutSeparator::Empty))};
}

void writeUnconnectedCount(Run& run) {
    CapturedOutput output(run.channel, run.errors, kUnconnectedCount);
    run.channel.printLine(numberText(run.vars.vcount2));
    output.end();
}

}  // namespace

std::string countryOfWord(std::string_view wordText, int fieldWidth) {
    const auto cut = [fieldWidth](std::string_view text) {
        text = trim(text);
        return std::string(text.substr(0, static_cast<std::size_t>(std::max(fieldWidth, 0))));
    };
    std::string country = cut(wordText.substr(wordText.rfind(',') + 1));
    if (trimRight(country).starts_with("United States")) {
        country = cut(wordText.substr(wordText.find(',') + 1));
    }
    return country;
}

void writeWaypointRows(Run& run) {
    beginCapture(run.channel);
    run.channel.printLine(kGpsHeaderRow);
    run.engine.selectArea(kPlaceArea);
    WorkArea& places = run.engine.current();
    const PlaceFields fields = PlaceFields::of(places);
    WordCounts wordCounts(run);
    std::optional<ColumnSums> columnSums;
    if (run.vars.vcoocc) columnSums.emplace(run, places, fields);
    run.vars.vcount2 = wholeNumber(0);
    for (places.goTop(); !places.atEnd(); places.skipRecords()) {
        if (printWaypointRow(run, places, fields, wordCounts, columnSums)) {
            run.vars.vcount2 = run.vars.vcount2 + wholeNumber(1);
        }
    }
}

void writeTrackRows(Run& run) {
    run.engine.selectArea(kPlaceArea);
    run.engine.current().goTop();
    run.channel.printLine();
    const PlaceFields fields = PlaceFields::of(run.engine.current());
    TrackEnd place;
    PrintedLines out(run.channel);
    // Made once per place and per cell: the place table and the decimals
    // setting do not change while the rows are printed.
    std::vector<std::optional<TrackEnd>> ends(
        static_cast<std::size_t>(run.engine.current().recordCount()) + 1);
    std::map<std::pair<double, int>, CellTexts> cells;  // by value and decimals
    forEachLinkedPair(
        run, PartnerStart::SamePlace,
        [&](WorkArea& places) {
            out.print();
            place = trackEnd(places, fields);
        },
        [&](WorkArea& places, const Number& cell) {
            std::optional<TrackEnd>& partner = ends.at(static_cast<std::size_t>(places.recordNumber()));
            if (!partner) partner = trackEnd(places, fields);
            auto texts = cells.find({cell.value, cell.decimals});
            if (texts == cells.end()) {
                texts = cells
                            .emplace(std::pair{cell.value, cell.decimals},
                                     CellTexts{numberText(cell),
                                               numberText(naturalLog(cell + wholeNumber(1),
                                                                     run.engine.decimals()))})
                            .first;
            }
            printTrack(out, place, *partner, texts->second);
        });
    out.print();
    endCapture(run.channel);
    writeUnconnectedCount(run);
}

// The second half of the run is built from this file alone: without it the
// run cannot do its job. Without the matrix the capture file is still open
// here (the track rows never end it), so the copy reads the file being
// written. A copy that fails leaves an earlier file as it was.
void finishGpsInput(Run& run) {
    const Status finished =
        run.channel.captureFailed(kCaptureFile)
            ? run.channel.captureStatus(kCaptureFile)
            : finishCapture(run.files, kGpsInputFile, Replacements::Gps,
                            run.channel.captureFileOnDisk(kCaptureFile));
    if (!finished.ok()) {
        reportFatal(run.errors, ErrorCode::CannotWriteOutput,
                    finished.toString() + "; the city table is built from \"" +
                        std::string(kGpsInputFile) + "\"",
                    std::string(kGpsInputFile));
    }
}

}  // namespace norvel
