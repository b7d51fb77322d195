// The whole P.2001 model: the zones of Attachment D, the combination of §5
// and the prepared distribution.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "propagation/anomalous.hpp"
#include "propagation/p2001_full.hpp"
#include "propagation/p2001_full_detail.hpp"
#include "sample_paths.hpp"
#include "test_data.hpp"

namespace {

using namespace lks;

// Sections run half an interval past their end points; 3 is coastal land,
// anything but 1 and 3 inland (0 and 2 come from profiles of water/land only).
TEST(AnomalousZones, SectionsAndCoastDistances) {
    const struct {
        const char* name;
        std::vector<double> d;
        std::vector<std::uint8_t> z;
        ZoneSections want;  // dtm, dlm, dct, dcr
    } cases[] = {
        {"all inland", {0, 1, 2, 3}, {4, 4, 4, 4}, {3, 3, 3, 3}},
        {"all sea", {0, 1, 2, 3}, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {"land, sea, land, uneven", {0, 1, 3, 4, 7, 8}, {4, 3, 1, 1, 3, 4}, {2.5, 0.5, 2, 2.5}},
        {"coastal only", {0, 2, 4}, {3, 3, 1}, {3, 0, 3, 0}},
        {"inland split by coast", {0, 1, 2, 3, 4, 5}, {4, 4, 3, 4, 4, 4}, {5, 2.5, 5, 5}},
        {"codes of a water/land profile", {0, 1, 2, 3}, {2, 0, 1, 1}, {1.5, 1.5, 1.5, 0}},
        {"zones missing", {0, 1, 2, 3}, {}, {3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoneSections zs = zoneSections(c.d, c.z);
        EXPECT_DOUBLE_EQ(zs.landKm, c.want.landKm);
        EXPECT_DOUBLE_EQ(zs.inlandKm, c.want.inlandKm);
        EXPECT_DOUBLE_EQ(zs.txCoastKm, c.want.txCoastKm);
        EXPECT_DOUBLE_EQ(zs.rxCoastKm, c.want.rxCoastKm);
    }
}

TEST(FullCombination, PowerSumsOfSection5) {
    const double inf = INFINITY;
    // §5.1 adds powers: two equal losses give 3.01 dB less, a loss 30 dB
    // above the other adds 0.0043 dB, an infinite one nothing.
    EXPECT_NEAR(combineSurfaceAnomalous(150, 150), 150 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(combineSurfaceAnomalous(120, 150), 120 - 10 * std::log10(1.001), 1e-12);
    EXPECT_EQ(combineSurfaceAnomalous(150, inf), 150);
    EXPECT_EQ(combineSurfaceAnomalous(inf, 150), 150);
    EXPECT_EQ(combineSurfaceAnomalous(inf, inf), inf);
    // §5.2 adds amplitudes: three equal losses give 5 log10 3 = 2.39 dB less.
    EXPECT_NEAR(combineSubModels(150, 150, 150), 150 - 5 * std::log10(3.0), 1e-12);
    EXPECT_NEAR(combineSubModels(150, 170, inf), 150 - 5 * std::log10(1.0001), 1e-12);
    EXPECT_EQ(combineSubModels(inf, 200, inf), 200);
    // A loss more than 50 dB above the least is left out exactly.
    EXPECT_EQ(combineSubModels(150, 200.5, 250), 150);
    EXPECT_LT(combineSubModels(150, 199.5, 250), 150);
    // A broken sub-model is never hidden behind a smaller loss.
    EXPECT_TRUE(std::isnan(combineSurfaceAnomalous(NAN, 150)));
    EXPECT_TRUE(std::isnan(combineSurfaceAnomalous(150, NAN)));
    EXPECT_TRUE(std::isnan(combineSubModels(150, NAN, 170)));
}

// Reads the real maps: sub-models 3 and 4 look them up along the path.
class FullModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (testdata::haveGeoData()) maps_ = new FullModelMaps(loadFullModelMaps(testdata::geoDataPath()));
    }
    static void TearDownTestSuite() {
        delete maps_;
        maps_ = nullptr;
    }
    static FullModelMaps* maps_;
};
FullModelMaps* FullModel::maps_ = nullptr;

FullPathInput located(const PathInput& path, double lat, double lon) {
    FullPathInput in;
    in.path = path;
    const double dLat = path.distances.empty() ? 0 : path.distances.back() / 111.2;
    in.txLatDeg = lat - dLat / 2, in.txLonDeg = lon;
    in.rxLatDeg = lat + dLat / 2, in.rxLonDeg = lon;
    in.txGainDbi = 30, in.rxGainDbi = 25;
    return in;
}

TEST_F(FullModel, PreparedDistributionIsTheFullModelAtEveryAvailability) {
    LKS_REQUIRE_GEODATA();
    const sample::Profile ridge = sample::profile(401, 120, 100, 300, 0.4);
    const sample::Profile los = sample::profile(301, 30, 150, 20, 0.5);
    const sample::Profile sea = sample::profile(601, 250, 0, 0, 0.5, 0.05, 0);
    const sample::Profile two = sample::twoPoints();
    const struct {
        const char* name;
        PathInput path;
        GeoMapValues maps;
        double lat, lon;
    } cases[] = {
        {"trans-horizon ridge 2 GHz", ridge.input(2, 30, 30, "V"), sample::temperateMaps(), 45, 20},
        {"line of sight 18 GHz", los.input(18, 40, 40, "H"), sample::wetMaps(), 53, -4},
        {"over sea 100 MHz", sea.input(0.1, 40, 20, "V"), sample::wetMaps(), 36, 16},
        {"two points", two.input(8, 30, 30, "V"), sample::temperateMaps(), 45, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FullPathInput in = located(c.path, c.lat, c.lon);
        const FullLossDistribution loss(in, geoClimateFrom(50, c.lat, c.lon, c.maps), *maps_);
        for (double a : sample::kAvailabilitiesPct) {
            const GeoClimate gc = geoClimateFrom(a, c.lat, c.lon, c.maps);
            const FullLoss want = p2001Full(in, gc, *maps_);
            const FullLoss got = loss.at(gc);
            EXPECT_EQ(got.Lb, want.Lb) << a;
            EXPECT_EQ(got.Lbm1, want.Lbm1) << a;
            EXPECT_EQ(got.Lbm2, want.Lbm2) << a;
            EXPECT_EQ(got.Lbm3, want.Lbm3) << a;
            EXPECT_EQ(got.Lbm4, want.Lbm4) << a;
            EXPECT_EQ(got.subModel1.totalDb, all2001(c.path, gc).totalDb) << a;
            EXPECT_FALSE(std::isnan(want.Lb)) << a;
            EXPECT_LE(want.Lb, want.Lbm1) << a;  // another path never takes power away
        }
    }
}

// Ducting makes the loss exceeded for a small time percentage far lower than
// sub-model 1 on a long sea path; a path without a profile has none.
TEST_F(FullModel, DuctingOnLongSeaPathsAndNoneWithoutProfile) {
    LKS_REQUIRE_GEODATA();
    const sample::Profile sea = sample::profile(601, 250, 0, 0, 0.5, 0.05, 0);
    const FullPathInput in = located(sea.input(2, 40, 20, "V"), 36, 16);
    const GeoClimate gc = geoClimateFrom(0.01, 36, 16, sample::wetMaps());
    P2001FullDetail x;
    const FullLoss f = p2001Full(in, gc, *maps_, &x);
    EXPECT_LT(f.Lbm2, f.Lbm1 - 20);
    EXPECT_NEAR(f.Lbm2, f.Lba + f.subModel1.gasDb, 1e-9);
    EXPECT_NEAR(x.lbm12Db, f.Lbm2, 0.01);
    EXPECT_GT(x.anomalous.time.betaDuctPct, 1);  // mostly sea at 36° N

    const FullLoss two = p2001Full(located(sample::twoPoints().input(8, 30, 30, "V"), 45, 20), gc, *maps_);
    EXPECT_EQ(two.Lbm2, INFINITY);
    EXPECT_EQ(two.Lba, INFINITY);
}

void expectSameLoss(const FullLoss& got, const FullLoss& want) {
    EXPECT_EQ(got.Lb, want.Lb);
    EXPECT_EQ(got.Lbm1, want.Lbm1);
    EXPECT_EQ(got.Lbm2, want.Lbm2);
    EXPECT_EQ(got.Lbm3, want.Lbm3);
    EXPECT_EQ(got.Lbm4, want.Lbm4);
    EXPECT_EQ(got.Lba, want.Lba);
    EXPECT_EQ(got.Lbs, want.Lbs);
    EXPECT_EQ(got.Lbes1, want.Lbes1);
    EXPECT_EQ(got.Lbes2, want.Lbes2);
    EXPECT_EQ(got.subModel1.totalDb, want.subModel1.totalDb);
    EXPECT_EQ(got.subModel1.diffractionDb, want.subModel1.diffractionDb);
    EXPECT_EQ(got.subModel1.fadeDb, want.subModel1.fadeDb);
}

// The terms of one transmitter, worked out once from one of its paths, give
// every path from it the very doubles it has without them, and are used:
// terms of another frequency, polarisation, transmitter, gains, mid-point or
// maps are not.
TEST_F(FullModel, StationTermsGiveTheSameDoublesAndOnlyWhereTheyFit) {
    LKS_REQUIRE_GEODATA();
    const sample::Profile ridge = sample::profile(401, 120, 100, 300, 0.4);
    const sample::Profile los = sample::profile(301, 30, 150, 20, 0.5);
    const sample::Profile coast = sample::profile(601, 250, 0, 0, 0.5, 0.3, 0);
    const double d2[] = {0, 5}, h2[] = {100, 400};
    const std::uint8_t z2[] = {4, 4};
    const double lat = 45, lon = 20;
    const GeoMapValues climate = sample::wetMaps();
    // Receivers at several bearings and lengths from one transmitter.
    const struct {
        const char* name;
        PathInput path;
        double rxLat, rxLon;
    } cases[] = {
        {"trans-horizon ridge", ridge.input(11, 30, 30, "V"), 46.05, 20.3},
        {"line of sight", los.input(11, 30, 10, "V"), 44.8, 20.3},
        {"sea from the coast", coast.input(11, 30, 20, "V"), 45.2, 23.1},
        {"two points", PathInput{d2, h2, z2, 11, 30, 30, "V"}, 45.03, 20.03},
    };
    FullPathInput station;
    station.path = cases[0].path;
    station.txLatDeg = lat, station.txLonDeg = lon;
    station.txGainDbi = 30, station.rxGainDbi = 25;
    FullModelMaps otherMaps = *maps_;
    for (double& v : otherMaps.foEs[3].values) v += 1;

    for (double availability : {50.0, 99.99}) {
        const GeoClimate gc = geoClimateFrom(availability, lat, lon, climate);
        const FullStationTerms terms = fullStationTerms(station, gc, *maps_);
        auto with = [&](FullPathInput in, const FullStationTerms* k) {
            in.stationTerms = k;
            return in;
        };
        auto other = [&](auto change) {
            FullPathInput in = station;
            GeoClimate at = gc;
            const FullModelMaps* m = maps_;
            change(in, at, m);
            return fullStationTerms(in, at, *m);
        };
        const FullStationTerms misfits[] = {
            other([](FullPathInput& in, GeoClimate&, const FullModelMaps*&) { in.path.freqGHz = 11.5; }),
            other([](FullPathInput& in, GeoClimate&, const FullModelMaps*&) { in.path.polarization = "H"; }),
            other([](FullPathInput& in, GeoClimate&, const FullModelMaps*&) { in.txLonDeg += 0.01; }),
            other([](FullPathInput& in, GeoClimate&, const FullModelMaps*&) { in.rxGainDbi += 1; }),
            other([](FullPathInput&, GeoClimate& at, const FullModelMaps*&) { at.midLon += 0.5; }),
            other([&](FullPathInput&, GeoClimate&, const FullModelMaps*& m) { m = &otherMaps; }),
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(availability));
            FullPathInput in = station;
            in.path = c.path;
            in.rxLatDeg = c.rxLat, in.rxLonDeg = c.rxLon;
            const FullLoss plain = p2001Full(in, gc, *maps_);
            expectSameLoss(p2001Full(with(in, &terms), gc, *maps_), plain);
            expectSameLoss(FullLossDistribution(with(in, &terms), gc, *maps_).at(gc), plain);
            for (const FullStationTerms& k : misfits) expectSameLoss(p2001Full(with(in, &k), gc, *maps_), plain);

            // Terms that fit are taken as they are.
            FullStationTerms marked = terms;
            marked.troposcatter.freqLossDb += 1;
            for (double& v : marked.sporadicE.foEsMid) v *= 2;
            const FullLoss m = p2001Full(with(in, &marked), gc, *maps_);
            if (std::isfinite(plain.Lbs)) EXPECT_NE(m.Lbs, plain.Lbs);
            EXPECT_NE(m.Lbes1, plain.Lbes1);
        }
    }
}

// Asked for Lb alone, the model leaves the troposcatter segments' rain out
// where Lbm3 cannot count in §5.2: Lb is the very same double and Lbm3 a
// lower bound; where troposcatter counts, or a detail is asked for, Lbm3 is
// worked out in full.
TEST_F(FullModel, LbAloneIsTheSameDouble) {
    LKS_REQUIRE_GEODATA();
    const sample::Profile los = sample::profile(301, 30, 150, 20, 0.5);
    const sample::Profile shortLos = sample::profile(51, 5, 150, 0, 0.5);
    const sample::Profile longLos = sample::profile(501, 50, 150, 0, 0.5);
    const sample::Profile ridge = sample::profile(401, 120, 100, 300, 0.4);
    const sample::Profile sea = sample::profile(601, 250, 0, 0, 0.5, 0.05, 0);
    const struct {
        const char* name;
        PathInput path;
    } cases[] = {
        {"5 km line of sight, 11 GHz", shortLos.input(11, 30, 30, "V")},
        {"50 km line of sight, 11 GHz", longLos.input(11, 80, 80, "V")},
        {"30 km, 11 GHz", los.input(11, 30, 10, "V")},
        {"30 km, 0.4 GHz", los.input(0.4, 30, 10, "H")},
        {"trans-horizon ridge", ridge.input(11, 30, 30, "V")},
        {"sea", sea.input(2, 40, 20, "V")},
    };
    int bounded = 0, full = 0;
    for (double availability : {50.0, 99.0, 99.99}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(availability));
            FullPathInput in = located(c.path, 45, 20);
            const GeoClimate gc = geoClimateFrom(availability, 45, 20, sample::wetMaps());
            const FullLoss plain = p2001Full(in, gc, *maps_);
            EXPECT_FALSE(plain.lbm3LowerBound);
            in.lbOnly = true;
            const FullLoss lean = p2001Full(in, gc, *maps_);
            EXPECT_EQ(lean.Lb, plain.Lb);
            EXPECT_EQ(lean.Lbs, plain.Lbs);
            if (lean.lbm3LowerBound) {
                ++bounded;
                EXPECT_LE(lean.Lbm3, plain.Lbm3);
                EXPECT_GT(lean.Lbm3, lean.Lb + kSubModelNegligibleDb);
            } else {
                ++full;
                EXPECT_EQ(lean.Lbm3, plain.Lbm3);
            }
            P2001FullDetail x;
            const FullLoss detailed = p2001Full(in, gc, *maps_, &x);
            EXPECT_FALSE(detailed.lbm3LowerBound);
            EXPECT_EQ(detailed.Lbm3, plain.Lbm3);
        }
    }
    EXPECT_GT(bounded, 0);
    EXPECT_GT(full, 0);
}

}  // namespace
