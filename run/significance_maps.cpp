/*
 * Writes the five z-test map files, one row per city in count order, through one shared pass that
 * each map configures with its z field, its observed and expected ratios, its labels and its
 * output name. A row's colour and stars come from significanceOf on the z field and the city's
 * desc count; its label shows the two ratios, and its point size is ln(1 + desc). Only the I3 map
 * also writes the location list, after its own capture has ended and from the same ordered table.
 */
#include "run/significance_maps.h"
#include "run/outputs.h"

#include <string>
#include <string_view>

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

// What a label value is divided by.
enum class Divisor {
    I3Total,      // i3f_tot
    R6Total,      // r6f_tot
    ObservedSum,  // sobs
    ItemSum,      // sdesc
    // Items divides by the city's own desc, so each city has its own divisor.
    Items,        // the city's own desc
};

// A value of the label: a field of the city, per mille or as it is, divided
// by a total of the run or by the city's count.
struct Ratio {
    std::string_view field;
    bool perMille;
    Divisor divisor;
};

// threeStarLabel replaces label only on a row that earns three stars; the two differ only in the
// per-publication map.
struct MapPass {
    std::string_view zField;
    Ratio observed;
    Ratio expected;
    std::string_view label;
    std::string_view threeStarLabel;
    std::string_view output;
    bool withLocationList;
};

// The per-mille sign is the single byte 0x89 of the Windows code page the
// tables' texts are in.
constexpr MapPass kI3Map{
    "zscore", {"observed", true, Divisor::I3Total}, {"expected", true, Divisor::I3Total},
    "; \x89" "I3 (obs/exp = ", "; \x89" "I3 (obs/exp = ", kI3MapFile, true};
constexpr MapPass kRi3rMap{
    "zaverage", {"observed", false, Divisor::Items}, {"expected", false, Divisor::Items},
    "; RI3R = (obs/exp) = (", "; RI3R = (obs/exp) = (", kRi3rMapFile, false};
constexpr MapPass kI3PerPublicationMap{
    "zperc", {"observed", true, Divisor::ObservedSum}, {"desc", true, Divisor::ItemSum},
    "; \x89" "I3/\x89" "Pub = (obs/exp) = (", "; \x89" "I3/\x89" "Pub (obs/exp) = (",
    kI3PerPublicationMapFile, false};
constexpr MapPass kR6Map{
    "zscore6", {"observed6", true, Divisor::R6Total}, {"expected6", true, Divisor::R6Total},
    "; \x89" "R6 (obs/exp = ", "; \x89" "R6 (obs/exp = ", kR6MapFile, false};
constexpr MapPass kR6PerNMap{
    "zaverage6", {"observed6", false, Divisor::Items}, {"expected6", false, Divisor::Items},
    "; R6/N = (obs/exp) = (", "; R6/N = (obs/exp) = (", kR6PerNMapFile, false};

// The city table's fields that one pass reads, resolved once.
struct MapFields {
    StatisticsCityFields city;
    FieldRef z;
    FieldRef observed;
    FieldRef expected;
};

MapFields mapFields(const WorkArea& cities, const MapPass& pass) {
    return {StatisticsCityFields::of(cities), cities.requireField(pass.zField),
            cities.requireField(pass.observed.field), cities.requireField(pass.expected.field)};
}

// The switch covers every Divisor; the 0 after it is reached only for a value outside the enum.
Number divisorOf(Divisor divisor, const RunVariables& vars, const Number& items) {
    switch (divisor) {
        case Divisor::I3Total: return vars.i3f_tot;
        case Divisor::R6Total: return vars.r6f_tot;
        case Divisor::ObservedSum: return vars.sobs;
        case Divisor::ItemSum: return vars.sdesc;
        case Divisor::Items: return items;
    }
    return wholeNumber(0);
}

// The product is formed first, then divided.
Number ratioOf(const Ratio& ratio, const Number& value, const Number& items, const Run& run) {
    // Example: per mille with a value of 3 and a total of 600 gives 3000 / 600 = 5, carried with
    // the engine's decimals setting.
    const Number numerator = ratio.perMille ? wholeNumber(1000) * value : value;
    return divide(numerator, divisorOf(ratio.divisor, run.vars, items), run.engine.decimals());
}

// A label value in six characters with 2 decimals ("******" when wider).
std::string labelValue(const Number& value) { return numberText(value, 6, 2); }

std::string mapRow(const Run& run, const MapPass& pass, const WorkArea& cities,
                   const MapFields& fields) {
    // desc serves both as the count behind the strong colours (at least 5) and as the divisor of
    // the RI3R and R6/N ratios.
    const Number items = cities.number(fields.city.desc);
    const Significance mark =
        significanceOf(cities.number(fields.z).value, items.value, StarSteps::With);
    const Number observed = ratioOf(pass.observed, cities.number(fields.observed), items, run);
    const Number expected = ratioOf(pass.expected, cities.number(fields.expected), items, run);
    // Point size is ln(1 + desc), so a city with a desc of 0 gets a size of 0.
    const Number size = naturalLog(wholeNumber(1) + items, run.engine.decimals());

    std::string row = "W,";
    row += trim(cities.text(fields.city.latit));
    row += ',';
    row += trim(cities.text(fields.city.longit));
    row += ',';
    row += trim(cities.text(fields.city.city));
    row += ",N = ";
    row += numberText(items);
    // Three stars switch the row to the alternate label; the stars themselves follow the closing
    // bracket.
    row += mark.stars == 3 ? pass.threeStarLabel : pass.label;
    row += labelValue(observed);
    row += '/';
    row += labelValue(expected);
    row += ')';
    row.append(static_cast<std::size_t>(mark.stars), '*');
    row += ',';
    row += mark.colour;
    row += ',';
    row += numberText(size);
    row += ",,";
    return row;
}

// "latitude;longitude;city" and one row per city in the map's order, written
// as the capture file itself.
void writeLocationList(Run& run, WorkArea& cities, const StatisticsCityFields& fields) {
    // Opening the captured output before the header line makes the header the list's first line;
    // end() closes it.
    CapturedOutput list(run.channel, run.errors, kLocationList);
    run.channel.printLine("latitude;longitude;city");
    for (cities.goTop(); !cities.atEnd(); cities.skipRecords()) {
        std::string row(trim(cities.text(fields.latit)));
        row += ';';
        row += trim(cities.text(fields.longit));
        row += ';';
        row += trim(cities.text(fields.city));
        row += ", ";
        row += trimRight(cities.text(fields.country));
        run.channel.printLine(row);
    }
    list.end();
}

void writeSignificanceMap(Run& run, const MapPass& pass) {
    beginCapture(run.channel);
    printGpsHeaderRow(run);
    // The loop starts wherever orderCitiesByCount leaves the table and has no goTop of its own.
    WorkArea& cities = orderCitiesByCount(run);
    const MapFields fields = mapFields(cities, pass);
    for (; !cities.atEnd(); cities.skipRecords()) {
        run.channel.printLine(mapRow(run, pass, cities, fields));
    }
    // Capture ends before the location list, which sets up its own captured output and goes back
    // to the top itself.
    endCapture(run.channel);
    if (pass.withLocationList) writeLocationList(run, cities, fields.city);
    // The map's captured text becomes the named output only after the optional location list has
    // been written.
    finishCapturedOutput(run, pass.output, Replacements::Standard);
}

}  // namespace

// Each public entry only picks its pass; the I3 map alone writes the location list.
void writeI3Map(Run& run) { writeSignificanceMap(run, kI3Map); }

void writeRi3rMap(Run& run) { writeSignificanceMap(run, kRi3rMap); }

void writeI3PerPublicationMap(Run& run) { writeSignificanceMap(run, kI3PerPublicationMap); }

void writeR6Map(Run& run) { writeSignificanceMap(run, kR6Map); }

void writeR6PerNMap(Run& run) { writeSignificanceMap(run, kR6PerNMap); }

}  // namespace norvel
