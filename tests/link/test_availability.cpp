#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "link/analysis.hpp"
#include "link/midpoint.hpp"
#include "link/availability.hpp"
#include "link/batch.hpp"
#include "link/real_links.hpp"
#include "link/run.hpp"
#include "link/test_analysis_fixture.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

using reallinks::gridOf;
using reallinks::RealLink;

// The margins the calculation's analysis gives with these inputs: geoclimate
// read from the maps afresh, the profile sampled afresh.
PerDirection analysedMargins(const InitialData& id, const HeightGrid& grid) {
    ProfileOptions po;
    po.computeAzimuths = true;
    po.applyObstacles = true;
    PathProfile p =
        samplePathProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon, po);
    return analysePath(p, id, linkGeoClimate(id, testdata::geoDataPath())).results.marginDb;
}

class RealLinkTest : public ::testing::TestWithParam<RealLink> {};

// Fed back as the entered availability, the achieved availability gives a
// margin of 0 dB in its direction; the root lies within 1e-4 in
// log10(100 − availability).
TEST_P(RealLinkTest, AchievedAvailabilityGivesZeroMargin) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    const AvailabilityFigures f = availabilityFigures(model);
    ASSERT_FALSE(f.stopped);
    for (int dir : {kDir12, kDir21}) {
        const AchievedAvailability& a = f.achieved[static_cast<std::size_t>(dir)];
        SCOPED_TRACE(std::string(l.name) + " direction " + (dir == kDir12 ? "1->2" : "2->1"));
        ASSERT_FALSE(a.limited);
        EXPECT_LE(a.evaluations, 20);
        InitialData fed = id;
        fed.availabilityPct = a.availabilityPct;
        const double m = analysedMargins(fed, gridOf(l))[static_cast<std::size_t>(dir)];
        EXPECT_NEAR(m, 0.0, 0.01);
        EXPECT_EQ(m, a.marginDb);  // the reported margin is the run's own
        EXPECT_DOUBLE_EQ(a.outageMinutesPerYear, (100 - a.availabilityPct) / 100 * 525960);
        // The margin changes sign across ±1e-4 in log10 of the unavailability.
        const double u = std::log10(100 - a.availabilityPct);
        const double higher = 100 - std::pow(10.0, u - 1e-4);  // less outage: less margin
        const double lower = 100 - std::pow(10.0, u + 1e-4);
        EXPECT_LT(model.margin(dir, higher), 0);
        EXPECT_GT(model.margin(dir, lower), 0);
    }
}

// The curve equals the analysis of a run with the availability entered.
TEST_P(RealLinkTest, MarginCurveEqualsTheRunAtEachAvailability) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    const MarginCurve c = marginByAvailability(model);
    ASSERT_EQ(c.availabilityPct.size(), 11u);
    for (std::size_t k = 0; k < c.availabilityPct.size(); ++k) {
        InitialData at = id;
        at.availabilityPct = c.availabilityPct[k];
        const PerDirection m = analysedMargins(at, gridOf(l));
        EXPECT_NEAR(c.marginDb12[k], m[kDir12], 1e-6) << l.name << " " << c.availabilityPct[k];
        EXPECT_NEAR(c.marginDb21[k], m[kDir21], 1e-6) << l.name << " " << c.availabilityPct[k];
        if (k > 0) EXPECT_LT(c.marginDb12[k], c.marginDb12[k - 1]) << "the margin falls as the availability rises";
    }
    // availabilityFigures gives the same curve, and its chart the model's
    // margins from the lowest of 50 %, the entered and the achieved availabilities.
    const AvailabilityFigures f = availabilityFigures(model);
    EXPECT_EQ(f.curve.marginDb12, c.marginDb12);
    EXPECT_EQ(f.curve.marginDb21, c.marginDb21);
    const double from = std::min({id.availabilityPct, f.achieved[0].availabilityPct, f.achieved[1].availabilityPct});
    EXPECT_EQ(f.chart.availabilityPct, chartAvailabilities(from));
    for (std::size_t k = 0; k < f.chart.availabilityPct.size(); k += 7)
        EXPECT_EQ(f.chart.marginDb21[k], model.margin(kDir21, f.chart.availabilityPct[k]));
}

// The margin with the loss prepared once per direction is the model's,
// to the bit, over the whole range of availabilities.
TEST_P(RealLinkTest, PreparedDistributionIsTheModelsMargin) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    for (int dir : {kDir12, kDir21}) {
        const MarginDistribution d(model, dir);
        for (double a : chartAvailabilities(kAvailabilityLowPct))
            EXPECT_EQ(d.margin(a), model.margin(dir, a)) << l.name << " " << dir << " " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(Real, RealLinkTest, ::testing::ValuesIn(reallinks::links()),
                         [](const ::testing::TestParamInfo<RealLink>& i) { return std::string(i.param.name); });

// The whole calculation run, margin along the path included, agrees with the
// model at the entered availability.
TEST(AchievedAvailability, ModelMatchesTheCalculationRunAndBatch) {
    const RealLink& l = reallinks::links()[0];
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    ZoneGrid zones;
    const RunResult run = calculationRun(id, testdata::geoDataPath(), gridOf(l), zones);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    const AvailabilityFigures f = availabilityFigures(model);
    for (int dir : {kDir12, kDir21}) {
        const auto d = static_cast<std::size_t>(dir);
        EXPECT_EQ(model.margin(dir, id.availabilityPct), run.analysis.results.marginDb[d]);
        // The run carries the figures, and the results their achieved availabilities.
        EXPECT_EQ(run.availability.achieved[d].availabilityPct, f.achieved[d].availabilityPct);
        EXPECT_EQ(run.analysis.results.achievedAvailabilityPct[d], f.achieved[d].availabilityPct);
        EXPECT_EQ(run.analysis.results.achievedAvailabilityLimited[d], f.achieved[d].limited);
    }
    EXPECT_EQ(run.availability.curve.marginDb12, f.curve.marginDb12);
    EXPECT_EQ(run.availability.chart.marginDb21, f.chart.marginDb21);
    // A batch link gives the same achieved availabilities.
    const GeoMaps maps = loadGeoMaps(testdata::geoDataPath());
    const BatchOutcome b = computeBatchLink(id, gridOf(l), maps);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.results.achievedAvailabilityPct, run.analysis.results.achievedAvailabilityPct);
    EXPECT_EQ(b.results.achievedAvailabilityLimited, run.analysis.results.achievedAvailabilityLimited);
}

// A link with a margin left at 99.999 % reports that bound, and one short of
// margin even at 0.001 % the other; both flagged.
TEST(AchievedAvailability, BoundsAreFlagged) {
    const RealLink& l = reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    struct Case {
        double txPowerDbm, gainDbi, expectedPct;
    };
    for (const Case c : {Case{70, 70, kAvailabilityHighPct}, Case{0, -10, kAvailabilityLowPct}}) {
        InitialData id = reallinks::initialData(l);
        for (int s = 1; s <= 2; ++s) {
            id.station[s].txPowerDbm = c.txPowerDbm;
            id.station[s].antGainDbi = c.gainDbi;
        }
        const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
        for (int dir : {kDir12, kDir21}) {
            const AchievedAvailability a = achievedAvailability(model, dir);
            EXPECT_TRUE(a.limited) << c.txPowerDbm;
            EXPECT_EQ(a.availabilityPct, c.expectedPct);
            EXPECT_EQ(a.marginDb, model.margin(dir, c.expectedPct));
            EXPECT_EQ(a.evaluations, c.expectedPct == kAvailabilityHighPct ? 1 : 3);  // 99.999, 50, 0.001
            EXPECT_EQ(a.marginDb > 0, c.gainDbi > 0);
        }
    }
}

// Stopping through the progress callback ends the work early and says so.
TEST(AchievedAvailability, ProgressStops) {
    const RealLink& l = reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    const LinkMarginModel model = linkMarginModel(reallinks::initialData(l), testdata::geoDataPath(), gridOf(l));
    for (std::size_t allowed : {0, 3, 25, 40}) {
        std::size_t calls = 0, lastTotal = 0;
        const AvailabilityFigures f = availabilityFigures(model, [&](std::size_t done, std::size_t total) {
            EXPECT_LE(done, total);
            lastTotal = total;
            return calls++ < allowed;
        });
        EXPECT_TRUE(f.stopped) << allowed;
        EXPECT_EQ(calls, allowed + 1);
        EXPECT_GT(lastTotal, 0u);
    }
    std::size_t lastDone = 0, lastTotal = 1;
    const AvailabilityFigures all = availabilityFigures(model, [&](std::size_t done, std::size_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        return true;
    });
    EXPECT_FALSE(all.stopped);
    EXPECT_EQ(lastDone, lastTotal);
    EXPECT_EQ(all.curve.availabilityPct.size(), 11u);
}

// The chart's availabilities: rising, from min(50, from) to 99.999 %, the
// standard ones among them, no gap wider than a tenth of a decade of the
// unavailability.
TEST(AchievedAvailability, ChartAvailabilities) {
    for (double from : {99.9, 50.0, 12.5, 0.001, 0.0, -5.0}) {
        const std::vector<double> v = chartAvailabilities(from);
        ASSERT_GE(v.size(), 11u);
        EXPECT_DOUBLE_EQ(v.front(), std::max(std::min(50.0, from), 0.001)) << from;
        EXPECT_EQ(v.back(), 99.999);
        for (double a : kStandardAvailabilities) EXPECT_NE(std::find(v.begin(), v.end(), a), v.end()) << a;
        for (std::size_t k = 1; k < v.size(); ++k) {
            EXPECT_LT(v[k - 1], v[k]);
            EXPECT_LE(std::log10(100 - v[k - 1]) - std::log10(100 - v[k]), 0.1 + 1e-9) << v[k];
        }
    }
}

TEST(AchievedAvailability, OutageMinutesPerAverageYear) {
    struct Case {
        double pct, minutes;
    };
    for (const Case c : {Case{99.999, 5.2596}, Case{99.99, 52.596}, Case{99.9, 525.96}, Case{50, 262980},
                         Case{0.001, 525954.7404}})
        EXPECT_NEAR(outageMinutesPerYear(c.pct), c.minutes, 1e-6) << c.pct;
}

// The model on a hand-made profile gives the path analysis's margins at the
// entered heights and other heights alike.
TEST(LinkMarginModel, EqualsThePathAnalysis) {
    LKS_REQUIRE_GEODATA();
    const GeoMapValues maps = readGeoMaps(55.545, 37.45, testdata::geoDataPath());
    PathProfile base = fixture::profile(10, 100, 150, 12);
    fixture::assemble(base);
    for (int i = 40; i < 60; ++i) {
        base.height12[i] += 35;  // a ridge near mid-path
        base.height21[100 - i] += 35;
    }
    struct Case {
        double h1, h2, availability;
    };
    for (const Case c : {Case{30, 30, 99.9}, Case{5, 60, 99.99}, Case{70, 2, 80}, Case{12.5, 12.5, 0.001}}) {
        InitialData id = fixture::link();
        id.station[1].antHeightM = c.h1;
        id.station[2].antHeightM = c.h2;
        id.availabilityPct = c.availability;
        const LinkMarginModel model(fixture::link(), base, maps);
        PathProfile p = base;
        const LinkResults r =
            analysePath(p, id, geoClimateFrom(c.availability, 55.545, 37.45, maps)).results;
        EXPECT_EQ(model.margin(kDir12, c.availability, c.h1, c.h2), r.marginDb[kDir12]) << c.h1 << " " << c.h2;
        EXPECT_EQ(model.margin(kDir21, c.availability, c.h1, c.h2), r.marginDb[kDir21]) << c.h1 << " " << c.h2;
    }
}

}  // namespace
}  // namespace lks
