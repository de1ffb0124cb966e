// "ucities.dbf" after the run's statistics tail, read by a third-party dBase
// reader (dbfread, Debian package python3-dbfread), with its residuals and
// z values checked against statsmodels (python3-statsmodels): the Pearson
// residuals of a Poisson model with the cities' counts as exposure, and the
// two-proportion z-test with pooled variance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/chisquare_report.h"
#include "run/observed_expected.h"
#include "run/run_sequence.h"
#include "run/significance_maps.h"
#include "run/z_tests.h"
#include "support/console_capture.h"
#include "support/python_reader.h"
#include "support/recording_reporter.h"
#include "support/statistics_fixture.h"
#include "support/temp_folder.h"
#include "support/whole_run.h"

namespace norvel {
namespace {

using testing::cityRecord;
using testing::kPython;
using testing::RecordingReporter;
using testing::TempFolder;

// Prints the number of records marked deleted, every value that differs
// from its reference by more than its field's rounding allows, whether the
// chi-square value of "chisq.txt" agrees with the model's Pearson
// chi-square, and how many values were checked.
constexpr const char* kChecker = R"(import math
import numpy as np
import statsmodels.api as sm
from dbfread import DBF
from statsmodels.stats.proportion import proportions_ztest

table = DBF("ucities.dbf", encoding="cp1252", lowernames=True, load=True)
print("deleted", len(table.deleted))
rows = table.records
checked = 0

def check(city, field, stored, reference, tolerance):
    global checked
    checked += 1
    if reference is None:
        good = stored is None
    else:
        good = stored is not None and abs(stored - reference) <= tolerance
    if not good:
        print("mismatch", city, field, stored, reference)

def pooled(first, second, n):
    if n <= 0:
        return None
    p = (first + second) / (2 * n)
    if p <= 0 or p >= 1:
        return None
    z, _ = proportions_ztest([first, second], [n, n])
    return float(z)

desc = np.array([r["desc"] for r in rows], dtype=float)
observed = np.array([r["observed"] for r in rows], dtype=float)
fit = sm.GLM(observed, np.ones((len(rows), 1)), family=sm.families.Poisson(),
             exposure=desc).fit()
for r, residual in zip(rows, fit.resid_pearson):
    # The run divides by the expected sum as stored, to 3 decimals.
    check(r["city"], "residual", r["residual"], residual, 0.002)

report = open("chisq.txt", encoding="cp1252").read().split("\n")[1]
chisquare = float(report.split()[-1])
limit = 0.004 * float(np.sum(np.abs(fit.resid_pearson))) + 1e-5
print("chi-square", "agrees" if abs(chisquare - fit.pearson_chi2) <= limit else
      "differs %r %r" % (chisquare, fit.pearson_chi2))

sobs = sum(r["observed"] for r in rows)
sdesc = sum(r["desc"] for r in rows)
for r in rows:
    n = 100 * r["desc"]
    for field, first, second, size in (
            ("zscore", r["observed"], r["expected"], n),
            ("zaverage", r["observed"] / r["desc"], r["expected"] / r["desc"], n),
            ("zperc", 1000 * r["observed"] / sobs, 1000 * r["desc"] / sdesc, 1000),
            ("zscore6", r["observed6"], r["expected6"], n),
            ("zaverage6", r["observed6"] / r["desc"], r["expected6"] / r["desc"], n)):
        decimals = 4 if field == "zperc" else 3
        check(r["city"], field, r[field], pooled(first, second, size),
              0.5 * 10 ** -decimals + 1e-9)
print("checked", checked, "values of", len(rows), "cities")
)";

// Both tests skip rather than fail when either module cannot be imported.
bool modulesAvailable() { return testing::pythonImports("dbfread, statsmodels"); }

// The script opens "ucities.dbf" and "chisq.txt" by relative name. It must therefore be run in the
// folder where the run wrote them, and it returns what the script printed.
std::string runChecker() { return testing::runPythonScript("check_cities.py", kChecker); }

// One row of the country table. The key goes to "country", while "country2" stays blank.
struct CountryRecord {
    std::string key;
    double i3f;
    double r6f;
};

// The country table with the keys upper-cased as the run leaves them.
void writeCountryTable(Engine& engine, const std::vector<CountryRecord>& records) {
    // Both numeric fields keep 3 decimals, matching the Number values stored into them below.
    static constexpr FieldRow kFields[] = {
        {"country", 'c', 60, 0}, {"country2", 'c', 60, 0}, {"i3f", 'n', 10, 3}, {"r6f", 'n', 10, 3}};
    engine.selectArea(9);
    createTableWithFields(engine, "vq1", "temp", kFields);
    WorkArea& countries = engine.current();
    for (const CountryRecord& record : records) {
        countries.appendBlank();
        countries.setText("country", record.key);
        countries.setNumber("i3f", Number{record.i3f, kNoWidth, 3});
        countries.setNumber("r6f", Number{record.r6f, kNoWidth, 3});
    }
    // The table is closed once filled, so nothing in this function keeps it open for the phases
    // that follow.
    engine.closeTable();
}

// Phases 25 to 38 on six merged cities, one of them without any indicator
// record (marked deleted on the way, unmarked at the end).
void runStatisticsTail(Run& run) {
    Engine& engine = run.engine;
    // Five decimals, set before any table is written, as in the ZTests fixture.
    engine.setDecimals(5);
    testing::writeGpsRowTable(engine);
    // Keys repeat, so a city can have several rows. Amsterdam's three i3f values add to 43.625 and
    // Paris's to 99.75. Lyon has no row, which makes it the city without an indicator record.
    writeCountryTable(engine, {{"AMSTERDAM, NETHERLANDS", 14.5, 3},
                               {"PARIS, FRANCE", 60, 12},
                               {"AMSTERDAM, NETHERLANDS", 20, 2.25},
                               {"LEIDEN, NETHERLANDS", 3.5, 0.5},
                               {"PARIS, FRANCE", 31.75, 4},
                               {"LAGOS, NIGERIA", 12, 5.5},
                               {"AMSTERDAM, NETHERLANDS", 9.125, 1},
                               {"TOKYO, JAPAN", 4, 0.25},
                               {"LEIDEN, NETHERLANDS", 1, 0},
                               {"PARIS, FRANCE", 8, 3.5},
                               {"TOKYO, JAPAN", 2.5, 0.75}});
    // Six cities, matching the "of 6 cities" that the first test expects from the checker.
    testing::writeCityTable(engine, {cityRecord("52.37022", "4.89517", "Amsterdam", "Netherlands", 12),
                                     cityRecord("52.16017", "4.49700", "Leiden", "Netherlands", 5),
                                     cityRecord("48.85341", "2.34880", "Paris", "France", 30),
                                     cityRecord("6.45407", "3.39467", "Lagos", "Nigeria", 3),
                                     cityRecord("35.68950", "139.69171", "Tokyo", "Japan", 8),
                                     cityRecord("45.76404", "4.83566", "Lyon", "France", 2)});
    // The phases are called in their numbered order, and each map follows the test whose values it
    // shows.
    computeI3Sums(run);
    computeR6Sums(run);
    writeChiSquareReport(run);
    runI3Test(run);
    writeI3Map(run);
    runRi3rTest(run);
    writeRi3rMap(run);
    runI3PerPublicationTest(run);
    writeI3PerPublicationMap(run);
    runR6Test(run);
    writeR6Map(run);
    runR6PerNTest(run);
    writeR6PerNMap(run);
    // Comes last. The checker expects "deleted 0", so Lyon's mark must be gone once this returns.
    endRun(run);
}

// Six residuals plus five z fields for each of six cities give the 36 values the expected output
// counts.
TEST(ZTestsInterop, StoredResidualsAndZValuesAgreeWithStatsmodels) {
    if (!modulesAvailable()) {
        GTEST_SKIP() << "dbfread or statsmodels is not importable by " << kPython;
    }
    TempFolder folder;
    testing::CapturedConsole screen;
    RecordingReporter errors;
    {
        // Scoped so that the Run is destroyed before the checker opens the files it wrote.
        norvel::Run run(screen.console(), errors, systemFiles());
        runStatisticsTail(run);
    }
    // The worked values only count if the run reported nothing along the way.
    EXPECT_TRUE(errors.errors.empty());
    // Six residuals and thirty z values.
    EXPECT_EQ(runChecker(), "deleted 0\nchi-square agrees\nchecked 36 values of 6 cities\n");
}

// Runs the built program itself on a copy of the sample folder, so the source tree is never
// written to.
TEST(ZTestsInterop, SampleFolderRunAgreesWithStatsmodels) {
    if (!modulesAvailable()) {
        GTEST_SKIP() << "dbfread or statsmodels is not importable by " << kPython;
    }
    const std::filesystem::path sample =
        std::filesystem::path(NORVEL_SOURCE_DIR) / "examples" / "sample";
    // The sample folder is optional. Without its "vq1.dbf" the test skips.
    if (!std::filesystem::exists(sample / "vq1.dbf")) GTEST_SKIP() << "no sample folder";
    TempFolder folder;
    std::filesystem::copy(sample, folder.path());
    // Input comes from /dev/null, so any prompt reads end of input instead of waiting. On a
    // non-zero exit, the run's error output is shown.
    ASSERT_EQ(testing::runProgram(NORVEL_BINARY, folder.path(), "</dev/null >out.txt 2>err.txt"), 0)
        << testing::readBytes("err.txt");

    // No mismatch line between the chi-square line and the count.
    const std::string report = runChecker();
    // The prefix proves there are no deleted records and that the chi-square agrees. The other
    // checks rule out any mismatch line and an empty table passing with nothing checked.
    EXPECT_TRUE(report.starts_with("deleted 0\nchi-square agrees\nchecked ")) << report;
    EXPECT_TRUE(report.ends_with(" cities\n")) << report;
    EXPECT_EQ(report.find("mismatch"), std::string::npos) << report;
    EXPECT_EQ(report.find("values of 0 cities"), std::string::npos) << report;
}

}  // namespace
}  // namespace norvel
