// Adaptive modulation on a link: each mode's availability is the achieved
// availability of the link with the mode's power and threshold; the time in
// each mode, the outage and the mean capacity follow from them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/error.hpp"
#include "link/availability.hpp"
#include "link/midpoint.hpp"
#include "link/radio_modes.hpp"
#include "link/real_links.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

using reallinks::gridOf;
using reallinks::RealLink;

RadioConfiguration configurationOf(std::vector<RadioMode> modes) {
    RadioConfiguration c;
    c.radio = "Test";
    c.minGHz = 1;
    c.maxGHz = 40;
    c.channelMHz = 28;
    c.modes = std::move(modes);
    return c;
}

TEST(RadioModes, TimeInModesFromAvailabilities) {
    const RadioConfiguration c = configurationOf(
        {{"A", 10, 0, 0}, {"B", 20, 0, 0}, {"C", 40, 0, 0}});
    const struct {
        std::vector<double> availability;
        std::vector<bool> limited;  // empty: none
        std::vector<double> time;
        double unavailablePct;
    } cases[] = {
        {{99.99, 99.9, 99}, {}, {0.09, 0.9, 99}, 0.01},
        {{99.999, 99.999, 99.999}, {true, true, true}, {0, 0, 99.999}, 0.001},
        // A faster mode that holds longer than a slower one leaves it no time.
        {{99, 99.9, 90}, {}, {0, 9.9, 90}, 0.1},
        // All three holding just at the lowest bound: the fastest runs then.
        {{0.001, 0.001, 0.001}, {false, false, false}, {0, 0, 0.001}, 99.999},
        // Failing even there: no time, neither the fastest's alone nor the
        // bound's taken from the slowest that holds.
        {{0.001, 0.001, 0.001}, {true, true, true}, {0, 0, 0}, 100},
        {{0.0015, 0.001, 0.001}, {false, true, true}, {0.0015, 0, 0}, 99.9985},
        {{0.001, 0.001, 0.001}, {false, true, true}, {0.001, 0, 0}, 99.999},
    };
    for (const auto& k : cases) {
        DirectionModes d;
        d.availabilityPct = k.availability;
        d.availabilityLimited = k.limited;
        fillTimeInModes(c, d);
        double sum = 0, mean = 0;
        for (std::size_t m = 0; m < 3; ++m) {
            EXPECT_NEAR(d.timeInModePct[m], k.time[m], 1e-9) << m;
            sum += d.timeInModePct[m];
            mean += k.time[m] / 100 * c.modes[m].capacityMbps;
        }
        EXPECT_NEAR(sum + k.unavailablePct, 100, 1e-9);
        EXPECT_NEAR(d.unavailableMinutesPerYear, k.unavailablePct / 100 * kMinutesPerYear, 1e-6);
        EXPECT_NEAR(d.meanCapacityMbps, mean, 1e-9);
    }
}

TEST(RadioModes, BandMustHoldEachDirectionsFrequency) {
    InitialData id;
    id.station[1].freqGHz = 18.0;
    id.station[2].freqGHz = 19.5;
    RadioConfiguration c = configurationOf({{"QPSK", 40, 20, -85}});
    const struct {
        double minGHz, maxGHz;
        const char* expect;  // "" accepted
    } cases[] = {
        {17.7, 19.7, ""},
        {18.0, 19.5, ""},
        {18.1, 19.7, "«Test», 28 МГц работает в диапазоне 18.1–19.7 ГГц, а частота направления 1→2 18 ГГц"},
        {17.7, 19.4, "«Test», 28 МГц работает в диапазоне 17.7–19.4 ГГц, а частота направления 2→1 19.5 ГГц"},
    };
    for (const auto& k : cases) {
        c.minGHz = k.minGHz;
        c.maxGHz = k.maxGHz;
        std::string message;
        try {
            checkRadioConfiguration(c, id);
        } catch (const Error& e) {
            message = e.what();
        }
        if (*k.expect == 0) EXPECT_EQ(message, "");
        else EXPECT_NE(message.find(k.expect), std::string::npos) << message;
    }
    c.modes.clear();
    c.minGHz = 1;
    EXPECT_THROW(checkRadioConfiguration(c, id), Error);
}

// The link of `model` with station `tx`'s power and the other's sensitivity replaced.
LinkMarginModel fedModel(const LinkMarginModel& model, int dir, double txPowerDbm, double sensitivityDbm) {
    InitialData fed = model.initialData();
    fed.station[dir == kDir12 ? 1 : 2].txPowerDbm = txPowerDbm;
    fed.station[dir == kDir12 ? 2 : 1].sensitivityDbm = sensitivityDbm;
    const GeoPosition mid = linkMidpoint(fed);
    return LinkMarginModel(fed, model.profile(), readGeoMaps(mid.lat, mid.lon, testdata::geoDataPath()));
}

class RadioModesRealLink : public ::testing::TestWithParam<RealLink> {};

// Modes whose thresholds put their roots across the year: each mode's
// availability, fed back as the link's power and threshold, gives a margin
// of 0 dB there; the mode at the entered availability is the one a direct
// evaluation of every mode finds.
TEST_P(RadioModesRealLink, EachModeIsTheLinkWithItsPowerAndThreshold) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    // Thresholds at the margins of direction 1→2 at these availabilities; one
    // mode's power above the entered (capped), others below it.
    const double at[] = {99.999, 99.99, 99.9, 99, 90, 50, 1};
    const double power[] = {23, 20, 19, 18, 17, 16, 15};
    const double rx = id.station[2].sensitivityDbm;
    std::vector<RadioMode> modes;
    for (std::size_t k = 0; k < std::size(at); ++k) {
        const double p = std::min(power[k], id.station[1].txPowerDbm);
        modes.push_back({"M" + std::to_string(k), 10.0 * (k + 1), power[k],
                         rx + model.margin(kDir12, at[k]) + (p - id.station[1].txPowerDbm) - 0.3});
    }
    const RadioConfiguration c = configurationOf(modes);
    const RadioModes r = radioModes(model, c);
    ASSERT_FALSE(r.stopped);

    for (int dir : {kDir12, kDir21}) {
        SCOPED_TRACE(std::string(l.name) + (dir == kDir12 ? " 1->2" : " 2->1"));
        const DirectionModes& d = r.direction[static_cast<std::size_t>(dir)];
        ASSERT_EQ(d.availabilityPct.size(), modes.size());
        int interior = 0;
        int separateEvaluations = 0;
        for (std::size_t k = 0; k < modes.size(); ++k) {
            SCOPED_TRACE(modes[k].name);
            const double txPower = id.station[dir == kDir12 ? 1 : 2].txPowerDbm;
            EXPECT_EQ(d.txPowerDbm[k], std::min(modes[k].txPowerDbm, txPower));
            const LinkMarginModel fed = fedModel(model, dir, d.txPowerDbm[k], modes[k].thresholdDbm);
            const AchievedAvailability alone = achievedAvailability(fed, dir);
            separateEvaluations += alone.evaluations;
            EXPECT_EQ(d.availabilityLimited[k], alone.limited);
            if (alone.limited) {
                EXPECT_EQ(d.availabilityPct[k], alone.availabilityPct);
                continue;
            }
            ++interior;
            EXPECT_NEAR(fed.margin(dir, d.availabilityPct[k]), 0.0, 0.01);
            EXPECT_NEAR(std::log10(100 - d.availabilityPct[k]), std::log10(100 - alone.availabilityPct), 2e-7);
            // Its threshold 0.3 dB below the margin there: it holds a little longer (1→2).
            if (dir == kDir12) EXPECT_GT(d.availabilityPct[k], at[k]);
        }
        EXPECT_GE(interior, 3);
        // One search over shared evaluations costs less than a search per mode.
        EXPECT_LT(d.evaluations, separateEvaluations);

        double sum = 100 * d.unavailableMinutesPerYear / kMinutesPerYear;
        for (double t : d.timeInModePct) sum += t;
        EXPECT_NEAR(sum, 100, 1e-9);

        // The mode at the entered availability, by brute force: the
        // highest-capacity mode whose own link has a margin there.
        int expect = -1;
        for (std::size_t k = 0; k < modes.size(); ++k) {
            const LinkMarginModel fed = fedModel(model, dir, d.txPowerDbm[k], modes[k].thresholdDbm);
            if (fed.margin(dir, id.availabilityPct) >= 0) expect = static_cast<int>(k);
        }
        EXPECT_EQ(d.modeAtRequired, expect);
        EXPECT_EQ(d.capacityAtRequiredMbps, expect < 0 ? 0 : modes[static_cast<std::size_t>(expect)].capacityMbps);
    }
}

// Margins known from the availability figures spare evaluations and change
// no result.
TEST_P(RadioModesRealLink, KnownMarginsSpareEvaluations) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    std::vector<RadioMode> modes;
    for (int k = 0; k < 5; ++k)
        modes.push_back({"M" + std::to_string(k), 50.0 * (k + 1), 20.0 - k, id.station[2].sensitivityDbm + 4.0 * k});
    const RadioConfiguration c = configurationOf(modes);
    const AvailabilityFigures f = availabilityFigures(model);
    RadioModesOptions o;
    const MarginCurve achieved = achievedMargins(f.achieved);
    o.known = {&f.curve, &f.chart, &achieved};
    const RadioModes seeded = radioModes(model, c, o);
    const RadioModes plain = radioModes(model, c);
    for (std::size_t dir = 0; dir < 2; ++dir) {
        const DirectionModes& a = seeded.direction[dir];
        const DirectionModes& b = plain.direction[dir];
        EXPECT_LT(a.evaluations, b.evaluations);
        for (std::size_t k = 0; k < modes.size(); ++k) {
            EXPECT_EQ(a.availabilityLimited[k], b.availabilityLimited[k]);
            EXPECT_NEAR(std::log10(100 - a.availabilityPct[k]), std::log10(100 - b.availabilityPct[k]), 2e-7);
        }
        EXPECT_EQ(a.modeAtRequired, b.modeAtRequired);
    }
}

// The margins the achieved availabilities' searches evaluate are the
// model's, each in its own direction; as the batch seeds the modes with them
// (and the analysis's margin at the entered availability) the results stay
// and evaluations are spared.
TEST_P(RadioModesRealLink, AchievedSearchesSeedTheModes) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    MarginCurve evaluated;
    int evaluations = 0;
    for (int dir : {kDir12, kDir21}) {
        const std::size_t before = evaluated.availabilityPct.size();
        const AchievedAvailability a = achievedAvailability(model, dir, {}, &evaluated);
        evaluations += a.evaluations;
        ASSERT_EQ(evaluated.availabilityPct.size() - before, static_cast<std::size_t>(a.evaluations));
        for (std::size_t k = before; k < evaluated.availabilityPct.size(); ++k) {
            const std::vector<double>& own = dir == kDir12 ? evaluated.marginDb12 : evaluated.marginDb21;
            const std::vector<double>& other = dir == kDir12 ? evaluated.marginDb21 : evaluated.marginDb12;
            EXPECT_EQ(own[k], model.margin(dir, evaluated.availabilityPct[k]));
            EXPECT_TRUE(std::isnan(other[k]));
        }
    }
    ASSERT_EQ(evaluated.marginDb12.size(), static_cast<std::size_t>(evaluations));
    evaluated.availabilityPct.push_back(id.availabilityPct);
    evaluated.marginDb12.push_back(model.margin(kDir12, id.availabilityPct));
    evaluated.marginDb21.push_back(model.margin(kDir21, id.availabilityPct));

    std::vector<RadioMode> modes;
    for (int k = 0; k < 5; ++k)
        modes.push_back({"M" + std::to_string(k), 50.0 * (k + 1), 20.0 - k, id.station[2].sensitivityDbm + 5.0 * k});
    const RadioConfiguration c = configurationOf(modes);
    RadioModesOptions o;
    o.known = {&evaluated};
    const RadioModes seeded = radioModes(model, c, o);
    const RadioModes plain = radioModes(model, c);
    for (std::size_t dir = 0; dir < 2; ++dir) {
        const DirectionModes& a = seeded.direction[dir];
        const DirectionModes& b = plain.direction[dir];
        EXPECT_LT(a.evaluations, b.evaluations);
        for (std::size_t k = 0; k < modes.size(); ++k) {
            EXPECT_EQ(a.availabilityLimited[k], b.availabilityLimited[k]);
            EXPECT_NEAR(std::log10(100 - a.availabilityPct[k]), std::log10(100 - b.availabilityPct[k]), 2e-7);
        }
        EXPECT_EQ(a.modeAtRequired, b.modeAtRequired);
    }
}

// Roots far from the margins the batch seeds the modes with: a link whose
// entered budget holds all year (its search costs one evaluation, as on a
// short link) and modes down to 0.002 % of the year, where the margin climbs
// steeply, or never or always holding. Every mode is still its own link's
// achieved availability, and the modes cost fewer evaluations than their
// own searches.
TEST_P(RadioModesRealLink, BatchSeededRootsFarFromTheSeeds) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData entered = reallinks::initialData(l);
    const LinkMarginModel base = linkMarginModel(entered, testdata::geoDataPath(), gridOf(l));
    const GeoPosition mid = linkMidpoint(entered);
    const GeoMapValues maps = readGeoMaps(mid.lat, mid.lon, testdata::geoDataPath());
    const double worst = std::min(base.margin(kDir12, kAvailabilityHighPct), base.margin(kDir21, kAvailabilityHighPct));
    for (bool holdsAllYear : {false, true}) {
        SCOPED_TRACE(std::string(l.name) + (holdsAllYear ? ", the budget holding all year" : ", as entered"));
        // With this much more sensitivity the entered budget holds at 99.999 % by 5 dB.
        const double moreSensitiveDb = holdsAllYear ? 5 - worst : 0;
        InitialData id = entered;
        for (int s : {1, 2}) id.station[s].sensitivityDbm -= moreSensitiveDb;
        const LinkMarginModel model(id, base.profile(), maps);
        // The batch's seeds: both achieved searches and the margins at the entered availability.
        MarginCurve seeds;
        const AchievedAvailability a12 = achievedAvailability(model, kDir12, {}, &seeds);
        achievedAvailability(model, kDir21, {}, &seeds);
        EXPECT_EQ(a12.limited, holdsAllYear);
        seeds.availabilityPct.push_back(id.availabilityPct);
        seeds.marginDb12.push_back(model.margin(kDir12, id.availabilityPct));
        seeds.marginDb21.push_back(model.margin(kDir21, id.availabilityPct));

        // Roots of direction 1→2 at these availabilities; 3 dB beyond either bound.
        const struct {
            double at, beyondDb;
        } roots[] = {{99.999, 3}, {99.995, 0}, {99.5, 0}, {20, 0}, {0.5, 0}, {0.01, 0}, {0.002, 0}, {0.001, -3}};
        std::vector<RadioMode> modes;
        for (const auto& r : roots) {
            const double threshold = id.station[2].sensitivityDbm + model.margin(kDir12, r.at) - r.beyondDb;
            modes.push_back({"M" + std::to_string(modes.size()), 10.0 * double(modes.size() + 1), 100, threshold});
        }
        const RadioConfiguration c = configurationOf(modes);
        RadioModesOptions o;
        o.known = {&seeds};
        const RadioModes r = radioModes(model, c, o);
        ASSERT_FALSE(r.stopped);
        for (int dir : {kDir12, kDir21}) {
            SCOPED_TRACE(dir == kDir12 ? "1->2" : "2->1");
            const DirectionModes& d = r.direction[static_cast<std::size_t>(dir)];
            int separateEvaluations = 0;
            for (std::size_t k = 0; k < modes.size(); ++k) {
                SCOPED_TRACE(modes[k].name);
                const LinkMarginModel fed = fedModel(model, dir, d.txPowerDbm[k], modes[k].thresholdDbm);
                const AchievedAvailability alone = achievedAvailability(fed, dir);
                separateEvaluations += alone.evaluations;
                ASSERT_EQ(d.availabilityLimited[k], alone.limited);
                if (alone.limited) {
                    EXPECT_EQ(d.availabilityPct[k], alone.availabilityPct);
                    continue;
                }
                EXPECT_NEAR(fed.margin(dir, d.availabilityPct[k]), 0.0, 0.01);
                EXPECT_NEAR(std::log10(100 - d.availabilityPct[k]), std::log10(100 - alone.availabilityPct), 2e-7);
            }
            if (dir == kDir12) {
                EXPECT_TRUE(d.availabilityLimited.front() && d.availabilityLimited.back());
                EXPECT_EQ(d.availabilityPct.back(), kAvailabilityLowPct);
            }
            EXPECT_LT(d.evaluations, separateEvaluations);
        }
    }
}

// A link failing in every mode at the entered availability, the faster
// modes even at the lowest bound: each mode's time follows its own
// availability, the slower ones holding no shorter, none of the year going
// to a mode that never holds; failing everywhere, the whole year is outage.
TEST_P(RadioModesRealLink, LinkFailingInEveryMode) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    const double rx = id.station[2].sensitivityDbm;
    const double atLow = rx + model.margin(kDir12, kAvailabilityLowPct);
    const double at20 = rx + model.margin(kDir12, 20);
    // Thresholds above the margin at 0.001 % by these dB, by rising capacity.
    for (const std::vector<double>& aboveDb : {std::vector<double>{at20 - atLow, 2, 6}, {-0.01, 2, 6}, {1, 3, 6}}) {
        std::vector<RadioMode> modes;
        for (double db : aboveDb)
            modes.push_back({"M" + std::to_string(modes.size()), 10.0 * double(modes.size() + 1), 100, atLow + db});
        const RadioModes r = radioModes(model, configurationOf(modes));
        ASSERT_FALSE(r.stopped);
        const DirectionModes& d = r.direction[kDir12];
        SCOPED_TRACE(std::string(l.name) + ", the slowest " + std::to_string(aboveDb[0]) + " dB");
        EXPECT_EQ(d.modeAtRequired, -1);
        const bool slowestHolds = aboveDb[0] <= 0 || aboveDb[0] == at20 - atLow;
        EXPECT_EQ(d.availabilityLimited[0], !slowestHolds);
        for (std::size_t k = 1; k < modes.size(); ++k) {
            EXPECT_TRUE(d.availabilityLimited[k]);
            EXPECT_EQ(d.availabilityPct[k], kAvailabilityLowPct);
            EXPECT_GE(d.availabilityPct[k - 1], d.availabilityPct[k]);
            EXPECT_EQ(d.timeInModePct[k], 0) << k;
        }
        EXPECT_EQ(d.timeInModePct[0], slowestHolds ? d.availabilityPct[0] : 0);
        if (aboveDb[0] == at20 - atLow) EXPECT_NEAR(d.availabilityPct[0], 20, 0.01);
        EXPECT_NEAR(d.unavailableMinutesPerYear, (100 - d.timeInModePct[0]) / 100 * kMinutesPerYear, 1e-6);
        EXPECT_EQ(d.meanCapacityMbps, d.timeInModePct[0] / 100 * modes[0].capacityMbps);
    }
}

// Modes whose budgets differ by less than the search can tell: a better
// budget never comes out holding for less of the year than a worse one.
TEST_P(RadioModesRealLink, BetterBudgetNeverLessAvailable) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    const InitialData id = reallinks::initialData(l);
    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), gridOf(l));
    const double rx = id.station[2].sensitivityDbm;
    for (double at : {99.999, 99.99, 99.0, 50.0, 1.0, 0.002, 0.001}) {
        for (double stepDb : {1e-7, 1e-5, 1e-3, 1e-2}) {
            // 40 modes about the root at `at`, the faster less sensitive by stepDb each.
            std::vector<RadioMode> modes;
            for (int k = 0; k < 40; ++k)
                modes.push_back({"M" + std::to_string(k), 10.0 * (k + 1), 100,
                                 rx + model.margin(kDir12, at) + stepDb * (k - 20)});
            const RadioModes r = radioModes(model, configurationOf(modes));
            for (const DirectionModes& d : r.direction)
                for (std::size_t k = 1; k < modes.size(); ++k)
                    EXPECT_GE(d.availabilityPct[k - 1], d.availabilityPct[k]) << l.name << " at " << at << " %, " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Real, RadioModesRealLink, ::testing::ValuesIn(reallinks::links()),
                         [](const ::testing::TestParamInfo<RealLink>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace lks
