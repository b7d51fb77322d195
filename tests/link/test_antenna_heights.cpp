#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "common/error.hpp"
#include "link/analysis.hpp"
#include "link/antenna_heights.hpp"
#include "link/midpoint.hpp"
#include "link/radio_modes.hpp"
#include "link/real_links.hpp"
#include "link/test_analysis_fixture.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

using reallinks::gridOf;
using reallinks::RealLink;

// The criterion judged independently of the search: the margins by the path
// analysis of the run with the heights entered, the clearance from the profile.
struct Judge {
    const RealLink& link;
    const HeightSearchOptions& o;

    bool holds(double h1, double h2) const {
        InitialData id = reallinks::initialData(link);
        id.station[1].antHeightM = h1;
        id.station[2].antHeightM = h2;
        ProfileOptions po;
        po.computeAzimuths = true;
        po.applyObstacles = true;
        PathProfile p = samplePathProfile(gridOf(link), id, id.station[1].lat, id.station[1].lon, id.station[2].lat,
                                          id.station[2].lon, po);
        if (o.criterion == HeightCriterion::clearance) return clearancePctF1(p, id, h1, h2, o.kFactor) >= o.clearancePct;
        const PerDirection m = analysePath(p, id, linkGeoClimate(id, testdata::geoDataPath())).results.marginDb;
        return m[kDir12] >= o.marginDb && m[kDir21] >= o.marginDb;
    }
};

struct SearchCase {
    const char* name;
    HeightCriterion criterion;
    VariedHeights vary;
    double marginDb;
    double clearancePct;
    double stepM;
};

const SearchCase kSearchCases[] = {
    {"margin_1", HeightCriterion::margin, VariedHeights::station1, 0, 60, 1},
    {"margin_2", HeightCriterion::margin, VariedHeights::station2, 3, 60, 1},
    {"margin_both", HeightCriterion::margin, VariedHeights::both, 0, 60, 2},
    {"clearance_1", HeightCriterion::clearance, VariedHeights::station1, 0, 60, 1},
    {"clearance_2", HeightCriterion::clearance, VariedHeights::station2, 0, 100, 1},
    {"clearance_both", HeightCriterion::clearance, VariedHeights::both, 0, 60, 1},
};

HeightSearchOptions searchOptions(const SearchCase& c, double maxM) {
    HeightSearchOptions o;
    o.criterion = c.criterion;
    o.vary = c.vary;
    o.marginDb = c.marginDb;
    o.clearancePct = c.clearancePct;
    o.stepM = c.stepM;
    o.maxM = maxM;
    return o;
}

// On real terrain the heights found meet the criterion by the run's own
// analysis, and one grid step lower (each varied height, and both) fails.
TEST(AntennaHeights, MinimalOnRealTerrain) {
    std::map<std::string, int> found;  // per case, over the links
    for (const RealLink& l : reallinks::links()) {
        if (!testdata::haveGeoData() || !testdata::haveSrtm() || !reallinks::haveTile(l)) continue;
        const InitialData id = reallinks::initialData(l);
        const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
        for (const SearchCase& c : kSearchCases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            const HeightSearchOptions o = searchOptions(c, 100);
            const HeightSearchResult r = findAntennaHeights(model, o);
            ASSERT_FALSE(r.stopped);
            if (!r.found) continue;  // the "nothing up to M" case has its own test
            ++found[c.name];
            const Judge judge{l, o};
            const double h1 = r.heightsM[0], h2 = r.heightsM[1];
            EXPECT_TRUE(judge.holds(h1, h2)) << h1 << " " << h2;
            const bool vary1 = c.vary != VariedHeights::station2, vary2 = c.vary != VariedHeights::station1;
            if (!vary1) EXPECT_EQ(h1, id.station[1].antHeightM);
            if (!vary2) EXPECT_EQ(h2, id.station[2].antHeightM);
            const double s = c.stepM;
            if (vary1 && h1 > s) EXPECT_FALSE(judge.holds(h1 - s, h2)) << h1 - s << " " << h2;
            if (vary2 && h2 > s) EXPECT_FALSE(judge.holds(h1, h2 - s)) << h1 << " " << h2 - s;
            if (vary1 && vary2 && h1 > s && h2 > s) EXPECT_FALSE(judge.holds(h1 - s, h2 - s));
            // The reported figures are those at the heights found.
            EXPECT_EQ(r.marginDb[kDir12], model.margin(kDir12, id.availabilityPct, h1, h2));
            EXPECT_EQ(r.clearancePctF1, clearancePctF1(model.profile(), id, h1, h2, o.kFactor));
        }
    }
    if (found.empty()) GTEST_SKIP() << "real terrain not found under " << testdata::geoDataDir();
    for (const SearchCase& c : kSearchCases) EXPECT_GE(found[c.name], 1) << c.name << ": found on no link";
}

// Above an answer: the margins one grid step up are the model's there, and
// the run reported as holding holds at every step up to its top, and fails
// one step further unless it reaches the top of the grid.
TEST(AntennaHeights, StepUpAndTheRunThatHolds) {
    int answers = 0;
    for (const RealLink& l : reallinks::links()) {
        if (!testdata::haveGeoData() || !testdata::haveSrtm() || !reallinks::haveTile(l)) continue;
        const InitialData id = reallinks::initialData(l);
        const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
        const double a = id.availabilityPct;
        for (const SearchCase& c : kSearchCases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            const HeightSearchOptions o = searchOptions(c, 40);
            const HeightSearchResult r = findAntennaHeights(model, o);
            if (!r.found) continue;
            ++answers;
            const bool vary1 = c.vary != VariedHeights::station2, vary2 = c.vary != VariedHeights::station1;
            const int count = static_cast<int>(o.maxM / o.stepM);
            auto up = [&](int j) {
                return std::array<double, 2>{vary1 ? r.heightsM[0] + j * o.stepM : r.heightsM[0],
                                             vary2 ? r.heightsM[1] + j * o.stepM : r.heightsM[1]};
            };
            const double top = std::max(vary1 ? r.heightsM[0] : 0.0, vary2 ? r.heightsM[1] : 0.0);
            const int room = count - static_cast<int>(std::lround(top / o.stepM));
            auto holds = [&](const std::array<double, 2>& h) {
                if (c.criterion == HeightCriterion::clearance)
                    return clearancePctF1(model.profile(), id, h[0], h[1], o.kFactor) >= o.clearancePct;
                return model.margin(kDir12, a, h[0], h[1]) >= o.marginDb && model.margin(kDir21, a, h[0], h[1]) >= o.marginDb;
            };
            EXPECT_EQ(r.stepUpOnGrid, room >= 1);
            if (r.stepUpOnGrid) {
                EXPECT_EQ(r.stepUpHeightsM, up(1));
                EXPECT_EQ(r.stepUpMarginDb[kDir12], model.margin(kDir12, a, up(1)[0], up(1)[1]));
                EXPECT_EQ(r.stepUpMarginDb[kDir21], model.margin(kDir21, a, up(1)[0], up(1)[1]));
            }
            int run = 0;
            while (run < room && holds(up(run + 1))) ++run;
            EXPECT_EQ(r.holdsUpToM, up(run));
            EXPECT_EQ(r.holdsToGridTop, run == room);
        }
    }
    if (answers == 0) GTEST_SKIP() << "real terrain not found under " << testdata::geoDataDir();
}

// The margin bound is above the model's margin at every height of the grid
// (sampled at its corners and inside), and a margin above it stops the
// search before any try; a rain-limited link gives a bound with rain in it.
TEST(AntennaHeights, MarginBoundHoldsAndStopsAHopelessSearch) {
    int links = 0;
    for (const RealLink& l : reallinks::links()) {
        if (!testdata::haveGeoData() || !testdata::haveSrtm() || !reallinks::haveTile(l)) continue;
        ++links;
        const struct {
            double freqGHz;  // 0: as entered
            double availabilityPct;
            double maxM;
        } cases[] = {{0, 99.9, 100}, {0, 99.999, 8000}, {38, 99.99, 100}, {38, 99.999, 8000}, {11, 80, 300}};
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(c.freqGHz) + " GHz " +
                         std::to_string(c.availabilityPct) + " % " + std::to_string(c.maxM) + " m");
            InitialData id = reallinks::initialData(l);
            if (c.freqGHz > 0) id.station[1].freqGHz = id.station[2].freqGHz = c.freqGHz;
            id.availabilityPct = c.availabilityPct;
            const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
            const double step = c.maxM / 40;
            const std::array<double, 2> lowest{step, step}, highest{c.maxM, c.maxM};
            const PerDirection bound = {marginUpperBound(model, kDir12, lowest, highest),
                                        marginUpperBound(model, kDir21, lowest, highest)};
            const double h = c.maxM;
            for (const auto& [h1, h2] : std::initializer_list<std::pair<double, double>>{
                     {step, step}, {step, h}, {h, step}, {h, h}, {h / 2, h / 3}, {h / 10, h / 7}, {3 * step, 2 * step}})
                for (int dir : {kDir12, kDir21})
                    EXPECT_LE(model.margin(dir, c.availabilityPct, h1, h2), bound[dir]) << h1 << " " << h2;
            // Masts of 100 m leave the path in rain; at 8000 m it may clear
            // the rain, and nothing is proved.
            if (c.freqGHz == 38 && c.maxM == 100)
                EXPECT_TRUE(std::isfinite(bound[kDir12]) && std::isfinite(bound[kDir21]));
            if (!std::isfinite(bound[kDir12]) || !std::isfinite(bound[kDir21])) continue;

            HeightSearchOptions o;
            o.vary = VariedHeights::both;
            o.stepM = step;
            o.maxM = c.maxM;
            o.marginDb = std::min(bound[kDir12], bound[kDir21]) + 0.5;
            std::size_t calls = 0;
            o.progress = [&](std::size_t, std::size_t) { return ++calls > 0; };
            const HeightSearchResult r = findAntennaHeights(model, o);
            EXPECT_TRUE(r.cannotMeet);
            EXPECT_FALSE(r.found);
            EXPECT_EQ(r.evaluations, 0u);
            EXPECT_EQ(calls, 0u);
            EXPECT_EQ(r.marginUpperBoundDb[kDir12], bound[kDir12]);
            // A threshold the bound allows is searched as before.
            o.marginDb = std::min(bound[kDir12], bound[kDir21]) - 0.5;
            EXPECT_FALSE(findAntennaHeights(model, o).cannotMeet);
        }
    }
    if (links == 0) GTEST_SKIP() << "real terrain not found under " << testdata::geoDataDir();
}

// Both heights varied: the answer is the best grid pair (smallest sum, then
// smaller higher mast, then lower antenna 1) among all pairs that hold,
// checked against every pair of the grid.
TEST(AntennaHeights, BothVariedIsTheBestPairOfTheGrid) {
    const RealLink& l = reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    const LinkMarginModel model = linkMarginModel(reallinks::initialData(l), testdata::geoDataPath(), gridOf(l));
    const InitialData& id = model.initialData();
    struct Case {
        HeightCriterion criterion;
        double marginDb, clearancePct, stepM, maxM;
    };
    for (const Case c : {Case{HeightCriterion::clearance, 0, 60, 1, 80}, Case{HeightCriterion::clearance, 0, 0, 3, 90},
                         Case{HeightCriterion::margin, 2, 0, 4, 80}}) {
        HeightSearchOptions o;
        o.criterion = c.criterion;
        o.vary = VariedHeights::both;
        o.marginDb = c.marginDb;
        o.clearancePct = c.clearancePct;
        o.stepM = c.stepM;
        o.maxM = c.maxM;
        const HeightSearchResult r = findAntennaHeights(model, o);
        const int count = static_cast<int>(c.maxM / c.stepM);
        int best1 = 0, best2 = 0;
        for (int a = 1; a <= count; ++a)
            for (int b = 1; b <= count; ++b) {
                const double h1 = a * c.stepM, h2 = b * c.stepM;
                const bool holds =
                    c.criterion == HeightCriterion::clearance
                        ? clearancePctF1(model.profile(), id, h1, h2, o.kFactor) >= o.clearancePct
                        : model.margin(kDir12, id.availabilityPct, h1, h2) >= o.marginDb &&
                              model.margin(kDir21, id.availabilityPct, h1, h2) >= o.marginDb;
                if (!holds) continue;
                const bool better = best1 == 0 || a + b < best1 + best2 ||
                                    (a + b == best1 + best2 && std::max(a, b) < std::max(best1, best2)) ||
                                    (a + b == best1 + best2 && std::max(a, b) == std::max(best1, best2) && a < best1);
                if (better) {
                    best1 = a;
                    best2 = b;
                }
            }
        ASSERT_NE(best1, 0) << "the case should have an answer";
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.heightsM[0], best1 * c.stepM);
        EXPECT_EQ(r.heightsM[1], best2 * c.stepM);
        // The clearance grows with height: far fewer pairs than the grid.
        if (c.criterion == HeightCriterion::clearance) EXPECT_LE(r.evaluations, 3u * count);
    }
}

// Nothing up to the maximum meets the criterion: not found, no heights.
TEST(AntennaHeights, NothingUpToTheMaximum) {
    const RealLink& l = reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    const LinkMarginModel model = linkMarginModel(reallinks::initialData(l), testdata::geoDataPath(), gridOf(l));
    for (VariedHeights v : {VariedHeights::station1, VariedHeights::station2, VariedHeights::both}) {
        for (HeightCriterion c : {HeightCriterion::margin, HeightCriterion::clearance}) {
            HeightSearchOptions o;
            o.vary = v;
            o.criterion = c;
            o.clearancePct = 5000;
            o.maxM = 12;
            o.stepM = 2;
            // 200 dB is beyond the margin bound and stops at once; just under
            // the bound every pair is tried.
            o.marginDb = 200;
            if (c == HeightCriterion::margin) {
                const HeightSearchResult hopeless = findAntennaHeights(model, o);
                EXPECT_TRUE(hopeless.cannotMeet);
                EXPECT_EQ(hopeless.evaluations, 0u);
                o.marginDb = std::min(hopeless.marginUpperBoundDb[kDir12], hopeless.marginUpperBoundDb[kDir21]) - 1e-3;
            }
            const HeightSearchResult r = findAntennaHeights(model, o);
            EXPECT_FALSE(r.cannotMeet);
            EXPECT_FALSE(r.found);
            EXPECT_FALSE(r.stopped);
            EXPECT_GT(r.evaluations, 0u);
            EXPECT_EQ(r.heightsM[0], 0);
            if (c == HeightCriterion::margin)
                EXPECT_EQ(r.evaluations, v == VariedHeights::both ? 36u : 6u);  // every grid height tried
        }
    }
}

// A progress callback that says stop ends the search after that many tries.
TEST(AntennaHeights, ProgressStops) {
    const RealLink& l = reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    const LinkMarginModel model = linkMarginModel(reallinks::initialData(l), testdata::geoDataPath(), gridOf(l));
    for (HeightCriterion c : {HeightCriterion::margin, HeightCriterion::clearance}) {
        for (std::size_t allowed : {0, 1, 5}) {
            HeightSearchOptions o;
            o.criterion = c;
            o.vary = VariedHeights::both;
            std::size_t calls = 0;
            o.progress = [&](std::size_t done, std::size_t total) {
                EXPECT_EQ(done, calls);
                EXPECT_LE(done, total);
                return calls++ < allowed;
            };
            const HeightSearchResult r = findAntennaHeights(model, o);
            EXPECT_TRUE(r.stopped);
            EXPECT_FALSE(r.found);
            EXPECT_EQ(r.evaluations, allowed);
        }
    }
}

// Clearance on a hand-made flat profile: the line between the tips, the
// bulge d1·d2/(2·k·a) and the Fresnel radius of the lower frequency.
TEST(Clearance, FlatProfileByHand) {
    struct Case {
        const char* name;
        double h1, h2, clutterM, f1, f2, k;
    };
    const Case cases[] = {
        {"equal masts", 20, 20, 0, 8, 8.2, 4.0 / 3},
        {"lower frequency wins", 20, 20, 0, 12, 6, 4.0 / 3},
        {"uneven masts", 5, 45, 0, 8, 8, 4.0 / 3},
        {"clutter", 30, 30, 15, 8, 8, 4.0 / 3},
        {"true Earth", 20, 20, 0, 8, 8, 1},
        {"line below terrain", 1, 1, 20, 8, 8, 4.0 / 3},
    };
    const double d = 10000;  // m
    const int n = 100;
    for (const Case& c : cases) {
        PathProfile p = fixture::profile(d / 1000, n, 100, c.clutterM);
        fixture::assemble(p);
        InitialData id = fixture::link();
        id.station[1].freqGHz = c.f1;
        id.station[2].freqGHz = c.f2;
        const double lambda = 0.299792458 / std::min(c.f1, c.f2);
        double expected = std::numeric_limits<double>::infinity();
        for (int i = 1; i < n; ++i) {
            const double d1 = d * i / n, d2 = d - d1;
            const double line = 100 + c.h1 + (c.h2 - c.h1) * d1 / d;
            const double top = 100 + c.clutterM + d1 * d2 / (2 * c.k * 6371000);
            expected = std::min(expected, 100 * (line - top) / std::sqrt(lambda * d1 * d2 / d));
        }
        EXPECT_NEAR(clearancePctF1(p, id, c.h1, c.h2, c.k), expected, 1e-9) << c.name;
    }
    // Equal masts over flat ground: the smallest clearance is at mid-path.
    PathProfile p = fixture::profile(10, 100, 100, 0);
    fixture::assemble(p);
    const double mid = (20 - 5000.0 * 5000 / (2 * (4.0 / 3) * 6371000)) / std::sqrt(0.299792458 / 8 * 2500) * 100;
    EXPECT_NEAR(clearancePctF1(p, fixture::link(), 20, 20, 4.0 / 3), mid, 1e-9);
}

// Coincident (or nearly coincident) stations leave no inner profile point to
// clear or to raise the masts over: refused with a message, never a result.
TEST(AntennaHeights, PathWithoutInnerSamplesRefused) {
    InitialData id = fixture::link();
    GeoMapValues maps;
    maps.dNMedian = 40;
    {
        PathProfile p = fixture::profile(0.0001, 1, 10, 0);
        fixture::assemble(p);
        const LinkMarginModel model(id, p, maps);
        for (HeightCriterion c : {HeightCriterion::margin, HeightCriterion::clearance}) {
            HeightSearchOptions o;
            o.criterion = c;
            EXPECT_THROW(findAntennaHeights(model, o), Error);
        }
        EXPECT_EQ(clearancePctF1(p, id, 10, 10, 4.0 / 3), std::numeric_limits<double>::infinity());
    }
}

TEST(AntennaHeights, BadOptionsRefused) {
    struct Case {
        const char* name;
        double stepM, maxM, marginDb, clearancePct, k;
        HeightCriterion criterion;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"zero step", 0, 100, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"negative step", -1, 100, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"NaN step", std::nan(""), 100, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"maximum below the step", 5, 4, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"maximum above 8000 m", 1, 9000, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"grid too dense", 0.001, 8000, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"infinite margin", 1, 100, inf, 60, 4.0 / 3, HeightCriterion::margin},
        {"NaN clearance", 1, 100, 0, std::nan(""), 4.0 / 3, HeightCriterion::clearance},
        {"zero k", 1, 100, 0, 60, 0, HeightCriterion::clearance},
        // k is checked under the margin criterion too: the clearance reported
        // with a margin answer takes it.
        {"zero k, margin", 1, 100, 0, 60, 0, HeightCriterion::margin},
        {"negative k, margin", 1, 100, 0, 60, -1, HeightCriterion::margin},
        {"tiny k, margin", 1, 100, 0, 60, 1e-300, HeightCriterion::margin},
        {"tiny k, clearance", 1, 100, 0, 60, 1e-300, HeightCriterion::clearance},
        {"huge k", 1, 100, 0, 60, 1e300, HeightCriterion::margin},
        {"NaN k", 1, 100, 0, 60, std::nan(""), HeightCriterion::margin},
        // more than a million pairs, each of which the margin search may try
        {"1001 x 1001 pairs", 0.1, 100.1, 0, 60, 4.0 / 3, HeightCriterion::margin},
        {"8000 x 8000 pairs", 1, 8000, 0, 60, 4.0 / 3, HeightCriterion::margin},
    };
    for (const Case& c : cases) {
        HeightSearchOptions o;
        o.stepM = c.stepM;
        o.maxM = c.maxM;
        o.marginDb = c.marginDb;
        o.clearancePct = c.clearancePct;
        o.kFactor = c.k;
        o.criterion = c.criterion;
        EXPECT_THROW(checkHeightSearchOptions(o), Error) << c.name;
    }
    EXPECT_NO_THROW(checkHeightSearchOptions(HeightSearchOptions{}));

    // The edges that are taken: k at its bounds, a million pairs, and a
    // grid as fine as one height or the clearance allows.
    const struct {
        const char* name;
        double stepM, maxM, k;
        HeightCriterion criterion;
        VariedHeights vary;
    } accepted[] = {
        {"k 0.1", 1, 100, 0.1, HeightCriterion::margin, VariedHeights::both},
        {"k 100", 1, 100, 100, HeightCriterion::clearance, VariedHeights::both},
        {"1000 x 1000 pairs", 0.1, 100, 4.0 / 3, HeightCriterion::margin, VariedHeights::both},
        {"8000 heights of one station", 1, 8000, 4.0 / 3, HeightCriterion::margin, VariedHeights::station1},
        {"clearance of both on 8000 heights", 1, 8000, 4.0 / 3, HeightCriterion::clearance, VariedHeights::both},
    };
    for (const auto& c : accepted) {
        HeightSearchOptions o;
        o.stepM = c.stepM;
        o.maxM = c.maxM;
        o.kFactor = c.k;
        o.criterion = c.criterion;
        o.vary = c.vary;
        EXPECT_NO_THROW(checkHeightSearchOptions(o)) << c.name;
    }
}

// The messages of a k no criterion takes, in the words of the input ranges.
TEST(AntennaHeights, KFactorMessage) {
    const struct {
        double k;
        HeightCriterion criterion;
        const char* message;
    } cases[] = {
        {0, HeightCriterion::margin, "Коэффициент k = 0: допустимо от 0.1 до 100"},
        {-1, HeightCriterion::margin, "Коэффициент k = -1: допустимо от 0.1 до 100"},
        {1e-300, HeightCriterion::clearance, "Коэффициент k = 1E-300: допустимо от 0.1 до 100"},
    };
    for (const auto& c : cases) {
        HeightSearchOptions o;
        o.kFactor = c.k;
        o.criterion = c.criterion;
        try {
            checkHeightSearchOptions(o);
            ADD_FAILURE() << "accepted " << c.k;
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A radio for the capacity criterion, its band holding every real link's
// frequencies; its modes' powers straddle the links' entered 20 dBm.
RadioConfiguration capacityRadio() {
    RadioConfiguration c;
    c.radio = "Test";
    c.minGHz = 5;
    c.maxGHz = 40;
    c.channelMHz = 28;
    c.modes = {{"QPSK", 40, 24, -88}, {"16QAM", 80, 21, -81}, {"64QAM", 120, 19, -75},
               {"256QAM", 160, 17, -69}, {"1024QAM", 200, 15, -62}};
    return c;
}

// The capacity the link carries at the entered availability, judged apart
// from the search: each mode's power (capped by the entered) and threshold put
// into the stations and the path analysed with them; the fastest mode with a
// margin of 0 dB or more.
PerDirection capacityByAnalysis(const RealLink& link, const RadioConfiguration& radio, double h1, double h2) {
    InitialData id = reallinks::initialData(link);
    id.station[1].antHeightM = h1;
    id.station[2].antHeightM = h2;
    ProfileOptions po;
    po.computeAzimuths = true;
    po.applyObstacles = true;
    const PathProfile p = samplePathProfile(gridOf(link), id, id.station[1].lat, id.station[1].lon,
                                            id.station[2].lat, id.station[2].lon, po);
    const GeoClimate gc = linkGeoClimate(id, testdata::geoDataPath());
    PerDirection carried{0, 0};
    for (const RadioMode& m : radio.modes) {
        InitialData withMode = id;
        for (int st : {1, 2}) {
            withMode.station[st].txPowerDbm = std::min(m.txPowerDbm, id.station[st].txPowerDbm);
            withMode.station[st].sensitivityDbm = m.thresholdDbm;
        }
        const PerDirection margin = analysePath(p, withMode, gc).results.marginDb;
        for (int dir : {kDir12, kDir21})
            if (margin[dir] >= 0) carried[dir] = std::max(carried[dir], m.capacityMbps);
    }
    return carried;
}

// The capacity criterion on real terrain: the heights found carry the
// capacity in both directions by an analysis with the modes' own budgets, and
// one grid step lower (each varied height, and both) does not.
TEST(AntennaHeights, CapacityMinimalOnRealTerrain) {
    const RadioConfiguration radio = capacityRadio();
    const struct {
        const char* name;
        double capacityMbps;
        VariedHeights vary;
        double stepM;
    } cases[] = {
        {"80 Mbit/s, station 1", 80, VariedHeights::station1, 1},
        {"160 Mbit/s, station 2", 160, VariedHeights::station2, 1},
        {"200 Mbit/s, both", 200, VariedHeights::both, 3},
        {"100 Mbit/s, both", 100, VariedHeights::both, 2},
    };
    int found = 0, links = 0;
    for (const RealLink& l : reallinks::links()) {
        if (!testdata::haveGeoData() || !testdata::haveSrtm() || !reallinks::haveTile(l)) continue;
        ++links;
        const InitialData id = reallinks::initialData(l);
        const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(l.name) + " " + c.name);
            HeightSearchOptions o;
            o.criterion = HeightCriterion::capacity;
            o.capacityMbps = c.capacityMbps;
            o.radio = &radio;
            o.vary = c.vary;
            o.stepM = c.stepM;
            o.maxM = 90;
            const HeightSearchResult r = findAntennaHeights(model, o);
            ASSERT_FALSE(r.stopped);
            if (!r.found) continue;
            ++found;
            const double h1 = r.heightsM[0], h2 = r.heightsM[1];
            auto carries = [&](double a, double b) {
                const PerDirection cap = capacityByAnalysis(l, radio, a, b);
                return cap[kDir12] >= c.capacityMbps && cap[kDir21] >= c.capacityMbps;
            };
            EXPECT_TRUE(carries(h1, h2)) << h1 << " " << h2;
            const bool vary1 = c.vary != VariedHeights::station2, vary2 = c.vary != VariedHeights::station1;
            const double s = c.stepM;
            if (vary1 && h1 > s) EXPECT_FALSE(carries(h1 - s, h2)) << h1 - s << " " << h2;
            if (vary2 && h2 > s) EXPECT_FALSE(carries(h1, h2 - s)) << h1 << " " << h2 - s;
            if (vary1 && vary2 && h1 > s && h2 > s) EXPECT_FALSE(carries(h1 - s, h2 - s));
            // The mode named carries the capacity; the thresholds are the entered budget's.
            for (int dir : {kDir12, kDir21}) {
                const int m = r.capacityMode[static_cast<std::size_t>(dir)];
                ASSERT_GE(m, 0);
                EXPECT_GE(radio.modes[static_cast<std::size_t>(m)].capacityMbps, c.capacityMbps);
                EXPECT_GE(r.marginDb[dir], r.requiredMarginDb[dir]);
            }
        }
    }
    if (links == 0) GTEST_SKIP() << "real terrain not found under " << testdata::geoDataDir();
    EXPECT_GE(found, 4) << "too few answers to judge";
}

// The capacity criterion refuses what it cannot search: no radio, a
// capacity no mode carries or not a positive number, a radio whose band does
// not hold the link's frequencies.
TEST(AntennaHeights, CapacityRefusals) {
    const RadioConfiguration radio = capacityRadio();
    const struct {
        const char* name;
        double capacityMbps;
        const RadioConfiguration* radio;
        const char* words;
    } cases[] = {
        {"no radio", 100, nullptr, "не выбрано радио"},
        {"above every mode", 200.5, &radio, "больше, чем у любого режима «Test», 28 МГц (наибольшая 200 Мбит/с)"},
        {"zero", 0, &radio, "допустимо положительное число"},
        {"negative", -40, &radio, "допустимо положительное число"},
        {"NaN", std::nan(""), &radio, "допустимо положительное число"},
    };
    for (const auto& c : cases) {
        HeightSearchOptions o;
        o.criterion = HeightCriterion::capacity;
        o.capacityMbps = c.capacityMbps;
        o.radio = c.radio;
        try {
            checkHeightSearchOptions(o);
            ADD_FAILURE() << "accepted: " << c.name;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << c.name << ": " << e.what();
        }
    }
    HeightSearchOptions fastest;
    fastest.criterion = HeightCriterion::capacity;
    fastest.capacityMbps = 200;
    fastest.radio = &radio;
    EXPECT_NO_THROW(checkHeightSearchOptions(fastest));
    // The capacity criterion, like the margin one, tries pairs one by one.
    fastest.stepM = 0.05;
    EXPECT_THROW(checkHeightSearchOptions(fastest), Error);
    fastest.vary = VariedHeights::station1;
    EXPECT_NO_THROW(checkHeightSearchOptions(fastest));

    const RealLink& l = reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    const LinkMarginModel model = linkMarginModel(reallinks::initialData(l), testdata::geoDataPath(), gridOf(l));
    RadioConfiguration high = radio;
    high.minGHz = 23;
    fastest.radio = &high;
    try {
        findAntennaHeights(model, fastest);
        ADD_FAILURE() << "a radio out of band searched";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("работает в диапазоне 23–40 ГГц"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace lks
