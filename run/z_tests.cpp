/*
 * Computes five per-city z-tests that differ only in the fields they read, the field that stores
 * z, and how they form the two proportions and n. runZTest resolves the fields and, for the
 * per-publication test only, first sums the whole table. It then walks the city table, computing
 * each city's numerators, its n and pooledZ. A city with no positive desc or no defined pooled
 * proportion is marked deleted instead of being given a value.
 */
#include "run/z_tests.h"

#include <cmath>
#include <string_view>

#include "run/statistics_tables.h"

namespace norvel {

namespace {

// What a test takes as the two proportions' numerators and as n.
enum class Shares {
    Sums,            // the city's observed and expected sums, n = 100 desc
    PerItem,         // both sums divided by desc first, n = 100 desc
    PerPublication,  // per mille of all observed and of all items, n = 1000
};

struct ZTest {
    std::string_view zField;
    std::string_view observedField;
    std::string_view expectedField;
    Shares shares;
};

// Each test has its own z field, so the five passes do not overwrite one another.
constexpr ZTest kI3{"zscore", "observed", "expected", Shares::Sums};
constexpr ZTest kRi3r{"zaverage", "observed", "expected", Shares::PerItem};
constexpr ZTest kI3PerPublication{"zperc", "observed", "expected", Shares::PerPublication};
constexpr ZTest kR6{"zscore6", "observed6", "expected6", Shares::Sums};
constexpr ZTest kR6PerN{"zaverage6", "observed6", "expected6", Shares::PerItem};

// A division by zero gives 0, as everywhere in the run.
double quotient(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

// The sums over every city, marked ones included, that the I3 per
// publication test shares out.
struct CityTotals {
    double observed = 0;
    double items = 0;
};

// Stores both sums in sobs and sdesc as well as returning them as doubles.
CityTotals cityTotals(Run& run, WorkArea& cities, const FieldRef& observed, const FieldRef& desc) {
    Number observedSum = wholeNumber(0);
    Number itemSum = wholeNumber(0);
    cities.goTop();
    cities.forEachRecord([&] {
        observedSum = observedSum + cities.number(observed);
        itemSum = itemSum + cities.number(desc);
    });
    run.vars.sobs = observedSum;
    run.vars.sdesc = itemSum;
    return {observedSum.value, itemSum.value};
}

// The numerators of p1 and p2 for the current city.
struct Numerators {
    double first = 0;
    double second = 0;
};

Numerators numeratorsOf(const ZTest& test, double observed, double expected, double items,
                        const CityTotals& totals) {
    switch (test.shares) {
        case Shares::Sums:
            return {observed, expected};
        case Shares::PerItem:
            return {quotient(observed, items), quotient(expected, items)};
        case Shares::PerPublication:
            // Per mille of the totals: a city with 5 of 200 observed and 3 of 60 items gives 25
            // and 50. The second numerator is taken from desc, not from the expected field.
            return {quotient(1000 * observed, totals.observed),
                    quotient(1000 * items, totals.items)};
    }
    return {};
}

double sampleSize(const ZTest& test, double items) {
    return test.shares == Shares::PerPublication ? 1000.0 : 100 * items;
}

void markDeleted(WorkArea& cities) {
    if (!cities.isDeleted()) cities.deleteRecord();
}

void runZTest(Run& run, const ZTest& test) {
    run.engine.setShowDeleted(true);
    run.engine.selectArea(kStatisticsCityArea);
    WorkArea& cities = run.engine.current();
    const FieldRef desc = cities.requireField("desc");
    const FieldRef observed = cities.requireField(test.observedField);
    const FieldRef expected = cities.requireField(test.expectedField);
    const FieldRef z = cities.requireField(test.zField);

    CityTotals totals;
    if (test.shares == Shares::PerPublication) totals = cityTotals(run, cities, observed, desc);

    // Numerators are formed before the desc check. A city whose desc is 0, negative or not a
    // number is still skipped, marked deleted and keeps its z field.
    for (cities.goTop(); !cities.atEnd(); cities.skipRecords()) {
        const double items = cities.number(desc).value;
        const Numerators numerators = numeratorsOf(
            test, cities.number(observed).value, cities.number(expected).value, items, totals);
        if (!(items > 0)) {
            markDeleted(cities);
            continue;
        }
        const double n = sampleSize(test, items);
        const std::optional<double> value =
            pooledZ(quotient(numerators.first, n), quotient(numerators.second, n), n);
        // A pooled proportion of 0 or at least 1 gives no value; console output is switched on and
        // cleared before the city is marked deleted.
        if (!value) {
            run.channel.setConsoleOutput(true);
            run.channel.clearScreen();
            markDeleted(cities);
            continue;
        }
        cities.setNumber(z, *value);
    }
}

}  // namespace

std::optional<double> pooledZ(double phat1, double phat2, double n) {
    // Under Sums, observed 30, expected 20 and desc 2 give n 200, p1 0.15 and p2 0.1. So phat is
    // 0.125, e is 0.125 × 0.875 × 0.01 = 0.00109375, r is about 0.0331 and z is about 1.51.
    const double phat = quotient((n * phat1) + (n * phat2), 2 * n);
    if (phat >= 1 || phat == 0) return std::nullopt;
    const double a = phat1 - phat2;
    const double b = 1 - phat;
    const double c = phat * b;
    const double d = quotient(2, n);
    const double e = c * d;
    // A zero root makes quotient return 0, so z is 0 rather than infinite.
    const double r = e < 0 ? 0.0 : std::sqrt(e);
    return quotient(a, r);
}

void runI3Test(Run& run) { runZTest(run, kI3); }

void runRi3rTest(Run& run) { runZTest(run, kRi3r); }

void runI3PerPublicationTest(Run& run) { runZTest(run, kI3PerPublication); }

void runR6Test(Run& run) { runZTest(run, kR6); }

void runR6PerNTest(Run& run) { runZTest(run, kR6PerN); }

}  // namespace norvel
