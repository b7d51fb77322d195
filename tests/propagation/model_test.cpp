// Sub-models of P.2001: the boundaries and rules that catch real faults.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <unistd.h>
#include <string>
#include <tuple>

#include "common/error.hpp"
#include "propagation/clear_air.hpp"
#include "propagation/diffraction.hpp"
#include "propagation/gas.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"
#include "propagation/rain.hpp"
#include "sample_paths.hpp"
#include "test_data.hpp"

namespace {

using namespace lks;
namespace fs = std::filesystem;

// A 45° grid (5 x 9 nodes) with I[r][c] = 100 r + c.
class SmallGrid : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lks_grid_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        const std::string p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string grid(int count) {
        std::string s;
        for (int k = 0; k < count; ++k) s += std::to_string(100 * (k / 9) + k % 9) + (k % 9 == 8 ? "\r\n" : "\t");
        return s;
    }
    fs::path dir_;
};

TEST_F(SmallGrid, NodesEdgesAndInterpolation) {
    const std::string p = write("g.txt", grid(45) + "junk after the grid");
    struct { double lat, lon, value; } cases[] = {
        {45, 90, 102},          // exact node: row 1, column 2
        {90, 0, 0},             // first number of the file
        {-90, 90, 402},         // south pole: the last row itself
        {-90, -45, 407},        // negative longitude: 315° is column 7
        {0, -1e-9, 208},        // just west of 0°: next to column 8 (360°)
        {22.5, 22.5, 150.5},    // middle of a cell: mean of 100, 101, 200, 201
    };
    for (const auto& c : cases) EXPECT_NEAR(gridValue(p, 45, c.lat, c.lon), c.value, 1e-9) << c.lat << " " << c.lon;
}

TEST_F(SmallGrid, ShortFileAndBadInputNameTheFile) {
    // A cut or empty map is an error naming the count found, never zeros.
    for (const auto& [name, text, found] : {std::tuple{"short.txt", grid(20), "20 чисел"},
                                           std::tuple{"empty.txt", std::string(), "0 чисел"},
                                           std::tuple{"blank.txt", std::string(" \n\n"), "0 чисел"}}) {
        const std::string file = write(name, text);
        try {
            gridValue(file, 45, 0, 45);
            ADD_FAILURE() << name << ": no error";
        } catch (const Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(name), std::string::npos) << m;
            EXPECT_NE(m.find(found), std::string::npos) << m;
            EXPECT_NE(m.find("45"), std::string::npos) << m;  // the grid's count
        }
    }
    // A huge bad token is quoted by its first 40 characters only.
    try {
        gridValue(write("long.txt", "1 2 " + std::string(100000, 'z')), 45, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("«" + std::string(40, 'z') + "…»"), std::string::npos) << m;
        EXPECT_LT(m.size(), 300u);
    }
    // Past 64 MiB a file is not a map: refused without holding it all.
    try {
        gridValue(write("huge.txt", grid(45) + std::string(std::size_t{64} << 20, ' ')), 45, 0, 0);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("слишком большой"), std::string::npos) << e.what();
    }
    const std::string bad = write("bad.txt", "1 2 3\n4 x5 6\n");
    try {
        gridValue(bad, 45, 0, 0);
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("bad.txt"), std::string::npos) << m;
        EXPECT_NE(m.find("строка 2"), std::string::npos) << m;
        EXPECT_NE(m.find("№5"), std::string::npos) << m;
    }
    EXPECT_THROW(gridValue(write("nan.txt", "1 nan 2"), 45, 0, 0), Error);
    EXPECT_THROW(gridValue(write("signs.txt", "1 +-2 3"), 45, 0, 0), Error);
    EXPECT_THROW(gridValue((dir_ / "absent.txt").string(), 45, 0, 0), Error);
}

TEST(GeoClimate, RealMapsAgreeWithAnIndependentRead) {
    LKS_REQUIRE_GEODATA();
    const std::string file = lks::testdata::geoDataPath() + "ITU/h0.txt";
    std::ifstream in(file);
    std::vector<double> all((std::istream_iterator<double>(in)), std::istream_iterator<double>());
    ASSERT_GE(all.size(), 121u * 241u);
    auto node = [&](int r, int c) { return all[r * 241 + c]; };
    // Moscow area: node row 23 (55.5° N), column 25 (37.5° E), and a point inside its cell.
    EXPECT_EQ(gridValue(file, 1.5, 55.5, 37.5), node(23, 25));
    const double R = (90 - 55.75) / 1.5 - 22, C = 37.6 / 1.5 - 25;
    const double expected = node(22, 25) * (1 - R) * (1 - C) + node(23, 25) * R * (1 - C) +
                            node(22, 26) * (1 - R) * C + node(23, 26) * R * C;
    EXPECT_NEAR(gridValue(file, 1.5, 55.75, 37.6), expected, 1e-12);
}

TEST(GeoClimate, TimePercentagesAndEarthRadius) {
    GeoMapValues m = sample::temperateMaps();
    m.dNMedian = 40;
    const GeoClimate high = geoClimateFrom(99.999, 0, 0, m);
    EXPECT_NEAR(high.pctLimited, 99.9989900002, 1e-10);
    EXPECT_NEAR(high.pctExceeded, 0.0010099998, 1e-10);
    EXPECT_NEAR(high.earthRadiusKm, 8549.12, 0.005);
    const GeoClimate median = geoClimateFrom(50, 0, 0, m);
    EXPECT_EQ(median.pctLimited, 50);
    EXPECT_DOUBLE_EQ(median.curvaturePct, 1 / median.earthRadiusKm);
}

TEST(PathGeometry, TransHorizonOnEqualityOfTheAngles) {
    const double d[] = {0, 1, 2};
    const std::uint8_t z[] = {1, 4, 4};
    struct { double h1; bool los; } cases[] = {{20, false}, {19.999, true}, {25, false}};
    for (const auto& c : cases) {
        const double h[] = {0, c.h1, 20};
        const PathGeometry g = pathGeometry(d, h, z, 10, 10, 10, "V", INFINITY);  // θtr = θtim = 10 at 20 m
        EXPECT_EQ(g.losPath, c.los) << c.h1;
        EXPECT_EQ(g.seaFraction, 0.25);
        EXPECT_EQ(g.midGroundM, c.h1);
    }
}

TEST(Diffraction, KnifeEdgeAndFirstTermBoundaries) {
    EXPECT_EQ(knifeEdgeLoss(-0.78), 0);
    EXPECT_NEAR(knifeEdgeLoss(0), 6.03, 0.005);
    EXPECT_EQ(firstTermF(1.6), 11 + 10 * std::log10(1.6) - 17.6 * 1.6);
    EXPECT_NEAR(firstTermG(2), 8.943, 0.0005);
    EXPECT_NEAR(firstTermG(std::nextafter(2.0, 3.0)), 8.926, 0.0005);
}

// A middle point exactly on the line between the antennas (actual profile) or
// a smooth earth touching it: Stim = Str, so dbp = 0/0. Luc is J(0), as on
// either side of the grazing height, not the J of a NaN.
TEST(Diffraction, GrazingBullingtonPointIsContinuous) {
    const double cp = 1.0 / 8192, graze = 500 * cp;  // Earth bulge at the middle point, exact in binary
    const double d[] = {0, 1, 2};
    const std::uint8_t z[] = {4, 4, 4};
    for (double e : {-1e-9, 0.0, 1e-9}) {
        const double h[] = {0, 10 - graze + e, 0};
        const PathGeometry g = pathGeometry(d, h, z, 10, 10, 10, "V", 8500);
        const BullingtonLoss actual = bullingtonLoss(g, cp);
        const BullingtonLoss smooth = bullingtonLossSmooth(g, 1 / cp, graze - e, graze - e);
        for (const BullingtonLoss& b : {actual, smooth}) {
            EXPECT_NEAR(b.lucDb, knifeEdgeLoss(0), 1e-6) << e;
            EXPECT_NEAR(b.lossDb, 12.3995, 1e-4) << e;
        }
    }
}

// A 0 m to 600 m path under a median rain height of 1860 m.
TEST(Rain, ClassBoundariesAndExceedanceAtZero) {
    GeoMapValues m = sample::wetMaps();
    m.isotherm0Km = 1.5;
    const GeoClimate gc = geoClimateFrom(99.99, 50, 0, m);
    PathGeometry g;
    g.pathKm = 20;
    g.freqGHz = 20;
    g.loAltM = 60;   // equals the rain height 1860 - 1800: that height is skipped
    g.hiAltM = 660;  // 1860 - 1200: from this rain height on the path is all in rain
    const RainState rs = rainPrelim(g, gc);
    ASSERT_TRUE(rs.rainPossible);
    ASSERT_EQ(rs.classCount, 18);  // 17 heights crossing the melting layer + 1 in rain
    EXPECT_EQ(rs.classP[0], 0.005227);
    EXPECT_EQ(rs.classG[17], 1);
    EXPECT_NEAR(rs.classP[17], 0.049978 + (1 - 0.049978) / 2, 1e-6);
    double sumP = 0;
    for (int k = 0; k < rs.classCount; ++k) sumP += rs.classP[k];
    EXPECT_NEAR(sumP, 1 - (0.000555 + 0.000802 + 0.001139 + 0.001594 + 0.002196 + 0.002978 + 0.003976), 1e-12);
    EXPECT_NEAR(rainExceedance(rainCurve(rs), 0), 100 * sumP, 1e-12);

    // Terminals inside one 100 m slice: Γ at their middle.
    g.loAltM = 1000, g.hiAltM = 1050;
    m.isotherm0Km = 0.71875;  // hR = 1078.75: both terminals in its top slice
    const RainState one = rainPrelim(g, geoClimateFrom(99.99, 50, 0, m));
    EXPECT_EQ(one.classG[0], meltingLayer(1025 - 1078.75));

    EXPECT_EQ(meltingLayer(0), 0);
    EXPECT_NEAR(meltingLayer(-1200), 1.03, 0.01);
    EXPECT_NEAR(meltingLayer(-240), 3.53, 0.01);

    m.rainPr6 = 0;
    EXPECT_FALSE(rainPrelim(g, geoClimateFrom(99.99, 50, 0, m)).rainPossible);
    m = sample::wetMaps();
    g.loAltM = 1000 * m.isotherm0Km + 360 + 2400;  // lower antenna at the top of the rain range
    g.hiAltM = g.loAltM + 100;
    EXPECT_EQ(rainPrelim(g, geoClimateFrom(99.99, 50, 0, m)).rainVapourWeight, 0);
}

TEST(Rain, P838CoefficientsAndLowFrequencyScaling) {
    const RainCoefficients c = rainCoefficients(10, 0, 0);
    EXPECT_NEAR(c.kH, 0.01217, 5e-6);
    EXPECT_NEAR(c.alphaH, 1.2571, 5e-5);
    EXPECT_NEAR(c.kV, 0.01129, 5e-6);
    EXPECT_NEAR(c.alphaV, 1.2156, 5e-5);
    EXPECT_DOUBLE_EQ(rainCoefficients(10, std::numbers::pi / 2, 0).k, c.kV);
    const RainCoefficients half = rainCoefficients(0.5, 0, 0.01), one = rainCoefficients(1, 0, 0.01);
    EXPECT_DOUBLE_EQ(half.k, one.k / 2);
    EXPECT_EQ(half.alpha, one.alpha);
}

TEST(Gas, RainDensityRuleAt2600m) {
    GeoClimate gc;
    gc.surfVapourGm3 = 0;
    PathGeometry g;
    g.freqGHz = 22.235;
    g.pathKm = 10;
    g.txAltM = g.rxAltM = 2600;
    struct { double hsur, rhoRain; } cases[] = {{2600, 0.4 + 0.0003 * 2600}, {2600.5, 5 * std::exp(-2600.5 / 1800)}};
    for (const auto& c : cases) {
        g.midGroundM = c.hsur;
        const GasLoss r = gasLoss(g, gc);
        EXPECT_EQ(r.vapourDb, 0);
        EXPECT_NEAR(r.vapourRainDb,
                    vapourSpecific(22.235, c.rhoRain * std::exp(c.hsur / 2000)) * 10 * std::exp(-2600.0 / 2000), 1e-15);
    }
}

TEST(FadeDepth, NoRainMedianAndUnbracketedTargets) {
    const FadeModel fm = fadeModel(0.3, RainState{});
    EXPECT_NEAR(fadeExceedance(fm, 0), 50, 1e-12);
    EXPECT_NEAR(fadeDepth(fm, 50), 0, 1e-9);
    // Targets no fade reaches: the widest bracket is bisected, the result finite.
    for (double q : {150.0, -1.0}) {
        FadeSearch info;
        const double a = fadeDepth(fm, q, &info);
        EXPECT_TRUE(std::isfinite(a)) << q;
        EXPECT_FALSE(info.bracketed) << q;
        EXPECT_EQ(info.bracketPasses, 10);
        EXPECT_LT(info.evaluations, 200);
    }
}

TEST(All2001, FreeSpaceTermsAddUpAndDegenerateProfiles) {
    const GeoClimate gc = geoClimateFrom(99.99, 55.75, 37.6, sample::temperateMaps());
    const sample::Profile flat = sample::profile(501, 50, 0, 0, 0.5);
    std::vector<double> zero(501, 0.0);
    const PathInput in{flat.d, zero, flat.zone, 10, 30, 30, "V"};
    const LossTerms t = all2001(in, gc);
    EXPECT_NEAR(t.freeSpaceDb, 146.42, 0.005);
    EXPECT_DOUBLE_EQ(t.totalDb, t.freeSpaceDb + t.diffractionDb + t.fadeDb + t.gasDb +
                                    t.rainVapourWeight * (t.vapourRainDb - t.vapourDb));

    // Fewer than three points or no length: finite, free space over the slant distance, no diffraction.
    const double d2[] = {0, 5}, h2[] = {100, 400}, dz[] = {0, 0, 0}, hz[] = {10, 10, 10};
    const std::uint8_t z[] = {4, 4, 4};
    struct { std::span<const double> d, h; double expectFs; } cases[] = {
        {{d2, 2}, {h2, 2}, 92.44 + 20 * std::log10(10.0) + 20 * std::log10(std::hypot(5.0, 0.3))},
        {{d2, 1}, {h2, 1}, 92.44 + 20 + 20 * std::log10(0.001)},
        {{}, {}, 92.44 + 20 + 20 * std::log10(0.001)},
        {{dz, 3}, {hz, 3}, 92.44 + 20 + 20 * std::log10(0.001)},
    };
    for (const auto& c : cases) {
        const PathInput p{c.d, c.h, std::span<const std::uint8_t>(z, c.d.size()), 10, 30, 30, "H"};
        const LossTerms r = all2001(p, gc);
        EXPECT_NEAR(r.freeSpaceDb, c.expectFs, 1e-9) << c.d.size();
        EXPECT_EQ(r.diffractionDb, 0);
        EXPECT_TRUE(std::isfinite(r.totalDb) && std::isfinite(r.fadeDb)) << c.d.size();
    }
}

// The loss prepared once per path and redone per time percentage: the same
// doubles as all2001 at every availability, for paths in and beyond line of
// sight, over sea, in climates with and without rain, and degenerate ones.
TEST(All2001, PreparedDistributionIsAll2001AtEveryAvailability) {
    const sample::Profile ridge = sample::profile(401, 40, 100, 300, 0.4);
    const sample::Profile flat = sample::profile(121, 12, 20, 0, 0.5, 0.6, 2);
    const sample::Profile mountain = sample::profile(201, 25, 5200, 150, 0.7);
    const sample::Profile two = sample::twoPoints();
    const struct {
        const char* name;
        PathInput path;
        GeoMapValues maps;
    } cases[] = {
        {"ridge 6 GHz V, temperate", ridge.input(6, 30, 30, "V"), sample::temperateMaps()},
        {"ridge 6 GHz H, wet", ridge.input(6, 10, 60, "H"), sample::wetMaps()},
        {"line of sight over sea 18 GHz", flat.input(18, 40, 40, "V"), sample::wetMaps()},
        {"line of sight 38 GHz, tropical", flat.input(38, 25, 25, "H"), sample::tropicalMaps()},
        {"no rain at all", ridge.input(11, 30, 30, "V"), sample::dryMaps()},
        {"mountain top above the rain", mountain.input(23, 20, 20, "H"), sample::temperateMaps()},
        {"two points", two.input(8, 30, 30, "V"), sample::temperateMaps()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PathLossDistribution loss(c.path, geoClimateFrom(50, 45, 20, c.maps));
        for (double a : sample::kAvailabilitiesPct) {
            const GeoClimate gc = geoClimateFrom(a, 45, 20, c.maps);
            EXPECT_EQ(loss.totalDb(gc), all2001(c.path, gc).totalDb) << a;
        }
    }
}

}  // namespace
