/*
 * Writes the chi-square map file and the chi-square report from the city table. Output printed
 * between beginCapture and endCapture becomes the map: the GPS header row, then one waypoint row
 * per city in the order orderCitiesByCount sets. The squared residuals are then summed over the
 * city table, and the report lines are printed on a cleared console while a CapturedOutput holds
 * the report file. The map is finished last from the earlier capture, with standard replacements.
 */
#include "run/chisquare_report.h"
#include "run/outputs.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "run/formats/capture.h"
#include "run/formats/captured_output.h"
#include "run/formats/finishing_copy.h"
#include "run/formats/number_text.h"
#include "run/run_files.h"
#include "run/significance.h"
#include "run/statistics_tables.h"
#include "run/text.h"

namespace norvel {

namespace {

// The report stands from row 11: the clear leaves the cursor on row 10.
constexpr int kReportRow = 10;
constexpr int kReportColumn = 1;

// One waypoint row: the city coloured by its residual, with its observed and
// expected I3 sums; its size grows with their distance.
std::string chiSquareRow(const WorkArea& cities, const StatisticsCityFields& fields) {
    const Number observed = cities.number(fields.observed);
    const Number expected = cities.number(fields.expected);
    // The residual is rated against the expected sum without star steps; its colour goes into the
    // row, and stars above zero only add a trailing asterisk.
    const Significance mark =
        significanceOf(cities.number(fields.residual).value, expected.value, StarSteps::Without);
    // The waypoint size is 1 plus the distance between the sums: observed 12 and expected 8.5 give
    // 4.5.
    const Number size = wholeNumber(1) + absolute(observed - expected);

    std::string row = "W,";
    row += trim(cities.text(fields.latit));
    row += ',';
    row += trim(cities.text(fields.longit));
    row += ',';
    row += trim(cities.text(fields.city));
    row += ", top-10% (obs/exp)= (";
    row += numberText(observed);
    row += '/';
    row += numberText(expected, 5, 1);
    row += mark.stars > 0 ? ") *," : "),";
    row += mark.colour;
    row += ',';
    row += numberText(size);
    row += ",,";
    return row;
}

void printChiSquareRows(Run& run) {
    WorkArea& cities = orderCitiesByCount(run);
    const StatisticsCityFields fields = StatisticsCityFields::of(cities);
    // There is no goTop here: the walk begins wherever orderCitiesByCount leaves the pointer and
    // follows its order to the end.
    for (; !cities.atEnd(); cities.skipRecords()) {
        run.channel.printLine(chiSquareRow(cities, fields));
    }
}

// The sum of the squared residuals of every city and the number of cities,
// marked ones included.
struct ChiSquare {
    Number value = wholeNumber(0);
    Number cities = wholeNumber(0);
};

ChiSquare chiSquareOf(Run& run) {
    WorkArea& cities = run.engine.area(kStatisticsCityArea);
    const FieldRef residual = cities.requireField("residual");
    const int decimals = run.engine.decimals();
    ChiSquare total;
    cities.goTop();
    cities.forEachRecord([&] {
        // Each residual is squared at the engine's decimals, and cities counts one per visited
        // record, so it ends equal to the number of city records.
        total.value = total.value + power(cities.number(residual), wholeNumber(2), decimals);
        total.cities = total.cities + wholeNumber(1);
    });
    return total;
}

void printReport(Run& run, const ChiSquare& chiSquare) {
    Channel& channel = run.channel;
    // Console output is switched on and the screen cleared, so the report lines also appear on
    // screen.
    channel.setConsoleOutput(true);
    channel.clearScreen();
    channel.clearRegion(kReportRow, kReportColumn);
    for (const std::string& line : chiSquareReportLines(chiSquare.value, chiSquare.cities)) {
        if (line.empty()) {
            channel.printLine();
        } else {
            channel.printLine(line);
        }
    }
}

}  // namespace

std::vector<std::string> chiSquareReportLines(const Number& chiSquare, const Number& cities) {
    return {
        "    The chisquare value is " + formatNumber(chiSquare),
        "    The N of cases is      " + formatNumber(cities),
        "",
        "    This information is written to the file chisq.txt. ",
        "    The input file for gps-visualizer is inp_chsq.txt. ",
        "",
        "    In this case all citations equal or above ",
        "    are included given the parameters chosen (percentile).",
        "",
    };
}

void writeChiSquareReport(Run& run) {
    beginCapture(run.channel);
    run.engine.selectArea(kStatisticsGpsRowArea);
    run.engine.openTable(baseNameOf(kGpsRowTable));
    printGpsHeaderRow(run);
    printChiSquareRows(run);
    endCapture(run.channel);

    // The totals are computed before the report's CapturedOutput opens, so only the report lines
    // fall inside it.
    const ChiSquare chiSquare = chiSquareOf(run);
    CapturedOutput report(run.channel, run.errors, kChiSquareReport);
    printReport(run, chiSquare);
    report.end();

    finishCapturedOutput(run, kChiSquareMap, Replacements::Standard);
}

}  // namespace norvel
