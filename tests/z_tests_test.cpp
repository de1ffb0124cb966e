// Phases 28, 30, 32, 34 and 36: the five z-tests, their stored values, the
// cities they skip and the run-wide sums of the I3 per publication test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/z_tests.h"
#include "support/console_capture.h"
#include "support/fixed_date.h"
#include "support/recording_reporter.h"
#include "support/statistics_fixture.h"
#include "support/temp_folder.h"

namespace norvel {
namespace {

using testing::CityRecord;
using testing::cityRecord;
using testing::readBytes;
using testing::RecordingReporter;
using testing::TempFolder;

constexpr std::string_view kClear = "\x1b[2J\x1b[H";

int clearsIn(const std::string& screen) {
    int count = 0;
    for (auto at = screen.find(kClear); at != std::string::npos; at = screen.find(kClear, at + 1)) {
        ++count;
    }
    return count;
}


// A city table in area 3 ordered by descending desc, as the chi-square
// report leaves it, on a terminal console so that clears can be counted.
class ZTests : public ::testing::Test {
protected:
    void start(const std::vector<CityRecord>& cities, bool ordered = true) {
        run_.reset();
        run_ = std::make_unique<norvel::Run>(screen_.console(), errors_, systemFiles(), testing::fixedDate);
        run_->engine.setDecimals(5);
        testing::writeCityTable(run_->engine, cities);
        if (ordered) cities_().createIndex("desc", IndexKey::negated("desc"));
    }
    WorkArea& cities_() { return run_->engine.area(3); }
    // The stored text of a field of record n, as it stands in the record.
    std::string stored(long record, std::string_view field) {
        cities_().goToRecord(record);
        return std::string(cities_().text(field));
    }
    bool marked(long record) {
        cities_().goToRecord(record);
        return cities_().isDeleted();
    }
    void runAllTests() {
        runI3Test(*run_);
        runRi3rTest(*run_);
        runI3PerPublicationTest(*run_);
        runR6Test(*run_);
        runR6PerNTest(*run_);
    }

    TempFolder folder_;
    testing::CapturedConsole screen_{/*terminal=*/true};
    RecordingReporter errors_;
    std::unique_ptr<norvel::Run> run_;
};

TEST_F(ZTests, WorkedExamplesStoredRoundedToTheirFields) {
    // A: desc 10, observed 600, expected 400; B: desc 30, observed 400.
    CityRecord a = cityRecord("52.1", "4.3", "A", "X", 10, 600, 400, 0, 600, 400);
    CityRecord b = cityRecord("48.8", "2.3", "B", "Y", 30, 400, 1200, 0, 400, 1200);
    start({a, b});
    runAllTests();

    EXPECT_EQ(stored(1, "zscore"), "    8.944");
    EXPECT_EQ(stored(1, "zaverage"), "    2.052");
    EXPECT_EQ(stored(1, "zperc"), "  15.8316");
    EXPECT_EQ(stored(2, "zperc"), " -15.8316");
    EXPECT_EQ(stored(1, "zscore6"), "    8.944");
    EXPECT_EQ(stored(1, "zaverage6"), "    2.052");
    // B: p1 0.4/3 against p2 0.4 with n 3000.
    EXPECT_EQ(stored(2, "zscore"), "  -23.355");
    EXPECT_EQ(stored(2, "zscore6"), "  -23.355");
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(marked(2));
    EXPECT_EQ(clearsIn(screen_.text()), 0);
    EXPECT_TRUE(errors_.errors.empty());
}

TEST_F(ZTests, PerPublicationSumsAreLeftForTheMapPass) {
    CityRecord a = cityRecord("", "", "A", "", 10, 600.25, 0, 0, 0, 0);
    CityRecord b = cityRecord("", "", "B", "", 30, 399.5, 0, 0, 0, 0);
    b.deleted = true;  // marked records count in the sums
    start({a, b});
    runI3PerPublicationTest(*run_);

    EXPECT_DOUBLE_EQ(run_->vars.sobs.value, 999.75);
    EXPECT_EQ(run_->vars.sobs.decimals, 3);
    EXPECT_DOUBLE_EQ(run_->vars.sdesc.value, 40);
    EXPECT_EQ(run_->vars.sdesc.decimals, 0);
}

TEST_F(ZTests, SingleCityPerPublication) {
    // Observed 0: no observed total, p1 0 against p2 1.
    start({cityRecord("", "", "Solo", "", 4, 0, 2, 0, 0, 0)});
    runI3PerPublicationTest(*run_);
    EXPECT_EQ(stored(1, "zperc"), " -44.7214");
    EXPECT_FALSE(marked(1));
    EXPECT_EQ(clearsIn(screen_.text()), 0);
}

TEST_F(ZTests, SingleCityWithWholeObservedIsSkippedWithAClear) {
    // p1 = p2 = 1: the pooled proportion is 1.
    start({cityRecord("", "", "Solo", "", 4, 7, 2, 0, 0, 0)});
    runI3PerPublicationTest(*run_);
    EXPECT_EQ(stored(1, "zperc"), "         ");
    EXPECT_TRUE(marked(1));
    EXPECT_EQ(clearsIn(screen_.text()), 1);
}

TEST_F(ZTests, SkippedCitiesAreMarkedAndKeepTheirFieldsBlank) {
    std::vector<CityRecord> cities = {
        // 1: no items (a count left blank): marked, no clear.
        cityRecord("", "", "NoItems", "", 0, 5, 5, 0, 5, 5),
        // 2: nothing observed or expected: pooled 0 in every test.
        cityRecord("", "", "Nothing", "", 3, 0, 0, 0, 0, 0),
        // 3: marked by the sums already (observed 0), still tested.
        cityRecord("", "", "Marked", "", 5, 0, 2, 0, 0, 4),
        // 4: observed equal to expected.
        cityRecord("", "", "Even", "", 2, 30, 30, 0, 30, 30),
        // 5: both I3 proportions are 1: pooled 1.
        cityRecord("", "", "Full", "", 2, 200, 200, 0, 1, 1),
    };
    cities[2].deleted = true;
    start(cities);
    runI3Test(*run_);
    runRi3rTest(*run_);

    EXPECT_TRUE(marked(1));
    EXPECT_EQ(stored(1, "zscore"), "         ");
    EXPECT_EQ(stored(1, "zaverage"), "         ");
    EXPECT_TRUE(marked(2));
    EXPECT_EQ(stored(2, "zscore"), "         ");
    EXPECT_EQ(stored(2, "zaverage"), "         ");
    EXPECT_TRUE(marked(3));
    EXPECT_EQ(stored(3, "zscore"), "   -1.416");
    EXPECT_FALSE(marked(4));
    EXPECT_EQ(stored(4, "zscore"), "    0.000");
    EXPECT_EQ(stored(4, "zaverage"), "    0.000");
    // City 5 is skipped by I3 only: RI3R divides by desc once more and
    // computes (p1 = p2 = 0.5).
    EXPECT_TRUE(marked(5));
    EXPECT_EQ(stored(5, "zscore"), "         ");
    EXPECT_EQ(stored(5, "zaverage"), "    0.000");
    // One clear per city with a pooled proportion of 0 or 1 in each test:
    // cities 2 and 5 in I3, city 2 in RI3R. A count of 0 clears nothing.
    EXPECT_EQ(clearsIn(screen_.text()), 3);
    EXPECT_TRUE(errors_.errors.empty());
}

// Only negative sums can push a z beyond its field: the store reports the
// overflow, leaves the field blank and the test goes on to the next city.
TEST_F(ZTests, AValueTooWideForItsFieldIsReportedAndLeftBlank) {
    start({cityRecord("", "", "Skewed", "", 100, 10000, -9999.999),
           cityRecord("", "", "Plain", "", 10, 600, 400)});
    runI3Test(*run_);

    ASSERT_EQ(errors_.errors.size(), 1u);
    EXPECT_EQ(errors_.errors[0].code, ErrorCode::NumberTooWide);
    const std::string& text = errors_.errors[0].text;
    EXPECT_NE(text.find("\"ZSCORE\" of table \"ucities.dbf\""), std::string::npos) << text;
    EXPECT_EQ(stored(1, "zscore"), "         ");
    EXPECT_FALSE(marked(1));
    EXPECT_EQ(stored(2, "zscore"), "    8.944");
}

TEST_F(ZTests, EmptyCityTableWritesNothing) {
    start({});
    runAllTests();
    EXPECT_EQ(cities_().recordCount(), 0);
    EXPECT_EQ(run_->vars.sobs.value, 0);
    EXPECT_EQ(run_->vars.sdesc.value, 0);
    EXPECT_EQ(clearsIn(screen_.text()), 0);
}

// Several cities with equal and unequal counts, some skipped.
std::vector<CityRecord> mixedCities() {
    std::vector<CityRecord> cities = {
        cityRecord("", "", "C1", "", 4, 10, 12.5, 0, 3, 4.5),
        cityRecord("", "", "C2", "", 9, 0, 30, 0, 10, 8),
        cityRecord("", "", "C3", "", 4, 22, 12.5, 0, 0, 4.5),
        cityRecord("", "", "C4", "", 0, 1, 1, 0, 1, 1),
        cityRecord("", "", "C5", "", 15, 55, 45, 0, 17, 13),
        cityRecord("", "", "C6", "", 1, 0, 0, 0, 2, 1),
    };
    cities[1].deleted = true;
    return cities;
}

TEST_F(ZTests, VisitingOrderChangesNoValueAndNoMark) {
    start(mixedCities(), /*ordered=*/true);
    runAllTests();
    run_->engine.closeAllTables();
    const std::string byCount = readBytes("ucities.dbf");

    start(mixedCities(), /*ordered=*/false);
    runAllTests();
    run_->engine.closeAllTables();
    EXPECT_EQ(readBytes("ucities.dbf"), byCount);
}

struct PooledCase {
    double phat1;
    double phat2;
    double n;
    std::optional<double> z;
};

TEST(PooledZ, TwoProportionStatisticWithPooledVariance) {
    const std::vector<PooledCase> cases = {
        {0.6, 0.4, 1000, 0.2 / std::sqrt(0.0005)},
        {0.06, 0.04, 1000, 0.02 / std::sqrt(0.000095)},
        {0.4, 0.6, 1000, -0.2 / std::sqrt(0.0005)},
        {0.3, 0.3, 500, 0.0},
        {0, 0, 1000, std::nullopt},    // pooled 0
        {1, 1, 1000, std::nullopt},    // pooled 1
        {1.5, 0.9, 100, std::nullopt},  // pooled above 1
        {-0.5, 0.1, 100, 0.0},          // negative product under the root
    };
    for (const PooledCase& c : cases) {
        const std::optional<double> z = pooledZ(c.phat1, c.phat2, c.n);
        ASSERT_EQ(z.has_value(), c.z.has_value()) << c.phat1 << " " << c.phat2;
        if (z) {
            EXPECT_NEAR(*z, *c.z, 1e-12) << c.phat1 << " " << c.phat2;
        }
    }
}

}  // namespace
}  // namespace norvel
