/*
 * Checks the link analysis from a path profile to the figures shown to the user. Most tests take a
 * flat profile from the fixture, change its terrain or buildings, call fixture::assemble and only
 * then analysePath; the order matters, since the analysis also reads the combined heights.
 * Expected values are worked out here from the geometry or from sums the results must satisfy.
 * Results are compared both as numbers and, through shown(), as panel text, because rounding and
 * signs can go wrong in the text alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/error.hpp"
#include "link/analysis.hpp"
#include "link/result_fields.hpp"
#include "link/test_analysis_fixture.hpp"

namespace lks {
namespace {

// Multiplying by it turns degrees into radians, dividing turns radians into degrees.
constexpr double kDeg = std::numbers::pi / 180;

// A result as the results panel shows it.
std::string shown(const LinkResults& r, const char* key, Direction dir) {
    const ResultField* f = resultField(key);
    // An unknown key is reported without ASSERT, which cannot be used in a function returning a
    // value; the empty string then fails the caller's comparison too.
    if (!f) {
        ADD_FAILURE() << "no result " << key;
        return {};
    }
    return panelText(*f, r, dir);
}

// Bulge of the true Earth at distance x of a path of length d, m: x·(d − x)/(2·6371 km).
double bulgeM(double xKm, double dKm) { return xKm * (dKm - xKm) / (2 * 6371.0) * 1000; }

// On ties the lowest index wins, so {1, 3, 2, 3} gives 1 and not 3. The all-negative vector shows
// that the search does not start from 0 as the largest value so far.
TEST(MaxElemVector, FirstLargestElement) {
    const std::vector<double> ties = {1, 3, 2, 3};
    EXPECT_EQ(maxElemVector(ties).index, 1u);
    EXPECT_EQ(maxElemVector(ties).value, 3);
    const std::vector<double> firstWins = {5, 5, -1};
    EXPECT_EQ(maxElemVector(firstWins).index, 0u);
    const std::vector<double> negative = {-3, -1, -2};
    EXPECT_EQ(maxElemVector(negative).index, 1u);
}

// Flat terrain at 100 m, 30 m antennas: the sight line lies 30 m above the
// ground; one sample raised to reach a given height above the sight line.
struct FresnelCase {
    const char* what;
    // Number of intervals; the profile has n + 1 samples, numbered from 0 at station 1.
    int n;
    int sample;
    double aboveEdgeM;  // top of the obstacle relative to: sight line (mid) or upper zone edge at f1
    bool fromUpperEdge;
};

class FresnelObstruction : public ::testing::TestWithParam<FresnelCase> {};

TEST_P(FresnelObstruction, ShareIndexAndDistances) {
    const FresnelCase c = GetParam();
    const InitialData id = fixture::link();
    const double d = 10;
    PathProfile p = fixture::profile(d, c.n);
    const double x = c.sample * d / c.n;
    const double los = 100 + 30;
    const double f1 = id.station[1].freqGHz;
    // First Fresnel zone radius in metres, with GHz and km put in directly: the powers of ten
    // reduce to the single division by 1000. At 8 GHz, 10 km and mid-path it is 1.936 · 5 = 9.7 m.
    const double r1 = std::sqrt(299792458 / (f1 * d)) / 1000 * std::sqrt((d - x) * x);
    double top = los + c.aboveEdgeM + (c.fromUpperEdge ? r1 : 0);
    // The obstacle is raised by the bulge like all terrain.
    p.terrain[c.sample] = top - (1 - x / d) * (1000 * d / 12742) * x;
    fixture::assemble(p);

    const PathAnalysis a = analysePath(p, id, fixture::geoClimate());
    const LinkResults& r = a.results;
    // The share is the obstacle's height above the lower zone edge over the zone's full height
    // 2·r1. At the sight line that is half, 50 %. An obstacle 1 m above the upper edge gives (2·r1
    // + 1)/(2·r1), so with r1 = 8.85 m about 105.7 %: the share is not capped at 100.
    const double expected = c.fromUpperEdge ? 100 * (1 + 0.5 * c.aboveEdgeM / r1) : 50;
    EXPECT_NEAR(r.overlapPct[kDir12], expected, 1e-9);
    // Both directions give the index counted from station 1; only the distances below are measured
    // from each direction's own transmitter.
    EXPECT_EQ(r.overlapIndex[kDir12], c.sample);
    EXPECT_EQ(r.overlapIndex[kDir21], c.sample);
    // Distances from the transmitting station, to 0.01 km.
    EXPECT_DOUBLE_EQ(r.overlapDistKm[kDir12], std::nearbyint(c.sample * d / c.n * 100) / 100);
    EXPECT_DOUBLE_EQ(r.overlapDistKm[kDir21], std::nearbyint((c.n - c.sample) * d / c.n * 100) / 100);
    if (c.fromUpperEdge) {
        // The other direction has its own frequency and so its own zone radius, hence only a bound
        // here.
        EXPECT_GT(r.overlapPct[kDir21], 100);
        EXPECT_GT(std::stoi(shown(r, "overlapPct", kDir12)), 100);
    } else {
        EXPECT_EQ(shown(r, "overlapPct", kDir12), "50");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FresnelObstruction,
                         ::testing::Values(FresnelCase{"contact at mid-path", 100, 50, 0, false},
                                           FresnelCase{"1 m above the zone, sample 30 of 101", 101, 30, 1, true}));

TEST(analysePath, DistanceRoundingOfSample30Of101) {
    InitialData id = fixture::link();
    PathProfile p = fixture::profile(10, 101);
    p.terrain[30] = 400;  // far above the sight line
    fixture::assemble(p);
    const LinkResults r = analysePath(p, id, fixture::geoClimate()).results;
    // 30 · 10/101 = 2.9703 and 71 · 10/101 = 7.0297, each rounded by itself; here the two still
    // add up to the path's 10 km.
    EXPECT_EQ(r.overlapDistKm[kDir12], 2.97);
    EXPECT_EQ(r.overlapDistKm[kDir21], 7.03);
    EXPECT_EQ(shown(r, "overlapDistKm", kDir12), "2.97");
    EXPECT_EQ(shown(r, "overlapDistKm", kDir21), "7.03");
}

TEST(analysePath, NoObstructionGivesZeros) {
    PathProfile p = fixture::profile(10, 101);
    fixture::assemble(p);
    const LinkResults r = analysePath(p, fixture::link(), fixture::geoClimate()).results;
    // Index 0 is also the number of the first sample, so a reader of the results has to look at
    // the share to tell "nothing in the way" from an obstacle there.
    for (int dir : {kDir12, kDir21}) {
        EXPECT_EQ(r.overlapPct[dir], 0);
        EXPECT_EQ(r.overlapIndex[dir], 0);
        EXPECT_EQ(r.overlapDistKm[dir], 0);
    }
    // With no obstacle the panel prints a bare "0", not the two decimals it prints for a real
    // distance.
    EXPECT_EQ(shown(r, "overlapDistKm", kDir12), "0");
    EXPECT_EQ(shown(r, "overlapDistKm", kDir21), "0");
}

// Negative angles are brought up by 360 before rounding, and the rounded value is not wrapped
// again: -0.4 becomes 359.6 and then 360, not 0. -90.6 becomes 269.4 and then 269.
TEST(analysePath, AzimuthsInWholeDegrees) {
    struct Case {
        double az12, az21;  // radians as the profile holds them
        double deg12, deg21;
    };
    const Case cases[] = {
        {0, std::numbers::pi, 0, 180},                      // station 2 due north
        {-0.4 * kDeg, std::numbers::pi - 0.4 * kDeg, 360, 180},  // 359.6 shown as 360
        {std::numbers::pi / 2, 3 * std::numbers::pi / 2, 90, 270},
        {-90.6 * kDeg, 89.4 * kDeg, 269, 89},
    };
    for (const Case& c : cases) {
        PathProfile p = fixture::profile(10, 101);
        fixture::assemble(p);
        // Overwritten after assemble, so the analysis sees exactly these angles, whatever the
        // fixture put there.
        p.azimuth12 = c.az12;
        p.azimuth21 = c.az21;
        const LinkResults r = analysePath(p, fixture::link(), fixture::geoClimate()).results;
        EXPECT_EQ(r.azimuthDeg[kDir12], c.deg12) << c.az12;
        EXPECT_EQ(r.azimuthDeg[kDir21], c.deg21) << c.az21;
    }
}

TEST(analysePath, ElevationSign) {
    PathProfile level = fixture::profile(10, 101);
    fixture::assemble(level);
    const LinkResults r0 = analysePath(level, fixture::link(), fixture::geoClimate()).results;
    EXPECT_EQ(r0.elevationDeg, 0);
    EXPECT_EQ(shown(r0, "elevationDeg", kDir12), "0.0");
    // The panel negates the angle for 2->1, and a negated zero must not come out as "-0.0".
    EXPECT_EQ(shown(r0, "elevationDeg", kDir21), "0.0");

    PathProfile rising = fixture::profile(10, 101);
    rising.terrain.back() = 200;  // antenna top of station 2 100 m higher
    fixture::assemble(rising);
    const LinkResults r = analysePath(rising, fixture::link(), fixture::geoClimate()).results;
    // A rise of 100 m over 10 km is atan(0.01) = 0.573°, shown as 0.6. One signed angle is stored,
    // seen from station 1.
    EXPECT_NEAR(r.elevationDeg, std::atan(100.0 / 10000) / kDeg, 1e-12);
    EXPECT_EQ(shown(r, "elevationDeg", kDir12), "0.6");
    EXPECT_EQ(shown(r, "elevationDeg", kDir21), "-0.6");
}

TEST(analysePath, LossRowsAddUpAndVegetationLoss) {
    const InitialData id = fixture::link();
    for (double vegetationM : {0.0, 15.0}) {
        PathProfile p = fixture::profile(10, 101, 100, vegetationM);
        // The Earth's bulge adds about 2 m at mid-path, so the bare ridge reaches some 120 m, 10 m
        // under the 130 m sight line; 15 m of vegetation would carry it above the line.
        for (int i = 40; i < 60; ++i) p.terrain[i] = 118;  // a ridge near the sight line
        fixture::assemble(p);
        const LinkResults r = analysePath(p, id, fixture::geoClimate()).results;
        for (int dir : {kDir12, kDir21}) {
            SCOPED_TRACE(testing::Message() << "vegetation " << vegetationM << " dir " << dir);
            // Vegetation loss is a row of its own, so the diffraction row must leave it out, or it
            // would be counted twice in the total.
            const double sum = r.freeSpaceLossDb[dir] + r.diffractionLossDb[dir] + r.vegetationLossDb[dir] +
                               r.fadingDb[dir] + r.atmosphereDb[dir];
            EXPECT_NEAR(sum, r.totalLossDb[dir], 1e-9);
            EXPECT_GE(r.vegetationLossDb[dir], 0);
            EXPECT_NEAR(r.marginDb[dir], r.potential(dir) - r.totalLossDb[dir], 1e-12);
            // Received level: transmitter power and both gains minus the loss.
            EXPECT_NEAR(r.rssiDbm[dir], 27 + 38 + 38 - r.totalLossDb[dir], 1e-9);
            if (vegetationM == 0) {
                EXPECT_EQ(r.vegetationLossDb[dir], 0);
                // Exact equality: with no vegetation the two diffraction figures must be the same
                // double, so that the vegetation row is 0 and not a rounding remainder.
                EXPECT_EQ(r.diffractionLossDb[dir], r.diffractionWithVegDb[dir]);
            } else {
                EXPECT_GT(r.vegetationLossDb[dir], 0);
            }
        }
        // Each direction at its transmitter's frequency: free space differs by 20·lg(f2/f1).
        EXPECT_NEAR(r.freeSpaceLossDb[kDir21] - r.freeSpaceLossDb[kDir12], 20 * std::log10(8.2 / 8.0), 1e-9);
    }
}

TEST(analysePath, WithoutVegetationKeepsBuildingsAndEnds) {
    PathProfile p = fixture::profile(5, 51, 100, 12);
    // Sample 0 gets a building too, yet bare terrain is expected there: the heights at the two
    // stations leave buildings out.
    for (int i = 0; i <= 51; ++i) p.buildings[i] = i % 7 == 0 ? 10 : 0;
    fixture::assemble(p);
    const PathProfile b = withoutVegetation(p);
    const int n = p.intervals;
    for (int i = 0; i <= n; ++i) {
        const double bare = (i == 0 || i == n) ? p.terrain[i] : p.terrain[i] + p.buildings[i];
        EXPECT_DOUBLE_EQ(b.height12[i], bare) << i;
        // height21 holds the same samples seen from station 2, so sample i sits at n - i.
        EXPECT_DOUBLE_EQ(b.height21[n - i], bare) << i;
    }
}

TEST(analysePath, LeavesItsProfileAsItIs) {
    PathProfile p = fixture::profile(5, 51, 100, 12);
    fixture::assemble(p);
    // A full copy taken before the run, to compare the heights with afterwards.
    const PathProfile before = p;
    const LinkResults r = analysePath(p, fixture::link(), fixture::geoClimate()).results;
    EXPECT_EQ(p.height12, before.height12);
    EXPECT_EQ(p.height21, before.height21);
    // A second run on the same profile gives the same doubles.
    const LinkResults again = analysePath(p, fixture::link(), fixture::geoClimate()).results;
    EXPECT_EQ(r.totalLossDb, again.totalLossDb);
    EXPECT_EQ(r.diffractionLossDb, again.diffractionLossDb);
    EXPECT_EQ(r.vegetationLossDb, again.vegetationLossDb);
}

TEST(analysePath, ChartOfAFlatSeaPath) {
    const int n = 101;
    const double d = 10;
    // Ground at 0 m and no vegetation; the last argument makes each sample water, so the water
    // series is as long as the others.
    PathProfile p = fixture::profile(d, n, 0, 0, 1);
    fixture::assemble(p);
    const ProfileChartData c = analysePath(p, fixture::link(), fixture::geoClimate()).chart;
    for (const ChartSeries* s : {&c.hgtSeries, &c.fh1Series, &c.fh2Series, &c.fl1Series, &c.fl2Series, &c.hlcSeries,
                                 &c.hblSeries, &c.hwaSeries})
        ASSERT_EQ(s->size(), static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        // With nothing on the ground the vegetation and building curves must fall exactly on the
        // terrain curve.
        EXPECT_EQ(c.hlcSeries[i].y, c.hgtSeries[i].y);
        EXPECT_EQ(c.hblSeries[i].y, c.hgtSeries[i].y);
        // Even a sea at 0 m is drawn curved: near mid-path, 5 · 5/12742 · 1000 gives about 1.96 m.
        EXPECT_NEAR(c.hgtSeries[i].y, bulgeM(c.hgtSeries[i].x, d), 1e-9);
        EXPECT_LE(c.fh1Series[i].y, c.fh2Series[i].y);
    }
    EXPECT_DOUBLE_EQ(c.hgtSeries.back().x, d);
    ASSERT_EQ(c.h2antSeries.size(), 2u);
    EXPECT_EQ(c.h2antSeries[1].x, d);
    // The second point is the antenna's top: ground at 0 m plus 30 m, with no bulge at the path's
    // end.
    EXPECT_EQ(c.h2antSeries[1].y, 30);
    ASSERT_EQ(c.hLOSSeries.size(), 2u);
    EXPECT_EQ(c.hLOSSeries[0].y, 30);
    // The zone closes at the antennas: its edges meet the sight line at both ends.
    EXPECT_NEAR(c.fh1Series[0].y, 30, 1e-3);
    EXPECT_NEAR(c.fl2Series[n].y, 30, 1e-3);

    // A land path has no water points.
    PathProfile land = fixture::profile(d, n);
    fixture::assemble(land);
    EXPECT_TRUE(analysePath(land, fixture::link(), fixture::geoClimate()).chart.hwaSeries.empty());
}

// With a length of 0, the logarithm of the distance and divisions by it would give infinities or
// NaN, which would spread into the total and the margin. Each figure must stay finite instead.
TEST(analysePath, ZeroLengthPathIsFinite) {
    // Coincident stations: the profile builder gives N = 1 and two samples.
    PathProfile p = fixture::profile(0, 1, 150);
    p.azimuth12 = 0;
    p.azimuth21 = std::numbers::pi;
    fixture::assemble(p);
    const PathAnalysis a = analysePath(p, fixture::link(), fixture::geoClimate());
    const LinkResults& r = a.results;
    EXPECT_EQ(r.azimuthDeg[kDir12], 0);
    // The profile holds π for this direction, yet 0 is expected: coincident stations have no
    // bearing in either direction.
    EXPECT_EQ(r.azimuthDeg[kDir21], 0);
    EXPECT_EQ(r.elevationDeg, 0);
    for (int dir : {kDir12, kDir21}) {
        EXPECT_EQ(r.overlapPct[dir], 0);
        EXPECT_TRUE(std::isfinite(r.totalLossDb[dir])) << dir;
        EXPECT_TRUE(std::isfinite(r.freeSpaceLossDb[dir])) << dir;
        EXPECT_TRUE(std::isfinite(r.marginDb[dir])) << dir;
        EXPECT_GE(r.vegetationLossDb[dir], 0);
    }
    // The chart's points are checked too, since the zone edges and the sight line also depend on
    // the length.
    for (const ChartSeries* s : {&a.chart.hgtSeries, &a.chart.fh1Series, &a.chart.fl2Series, &a.chart.hLOSSeries})
        for (const ChartPoint& pt : *s) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
}

// The panel's fixed-point figures round 10·v (100·v for the distance) halves
// to even, so the window and the report show the same figures.
TEST(ResultFields, PanelFixedDecimalsRoundHalvesToEven) {
    LinkResults r;
    // Formatting the double directly would give 2.67, and 0.1 for the 0.05 below; the panel rounds
    // the scaled product instead.
    r.pathLengthKm = 2.675;           // 267.5 → 268, though the double lies below 2.675
    r.freeSpaceLossDb = {1.15, 0.05};  // 11.5 → 12; 0.5 → 0
    r.totalLossDb = {-3.15, 0.25};     // -31.5 → -32; 2.5 → 2
    r.potential12 = 142.5;             // 142
    r.potential21 = 143.5;             // 144
    EXPECT_EQ(shown(r, "pathLengthKm", kDir12), "2.68");
    EXPECT_EQ(shown(r, "freeSpaceLossDb", kDir12), "1.2");
    EXPECT_EQ(shown(r, "freeSpaceLossDb", kDir21), "0.0");
    EXPECT_EQ(shown(r, "totalLossDb", kDir12), "-3.2");
    EXPECT_EQ(shown(r, "totalLossDb", kDir21), "0.2");
    EXPECT_EQ(shown(r, "potential", kDir12), "142");
    EXPECT_EQ(shown(r, "potential", kDir21), "144");
}

TEST(analysePath, MismatchedProfileIsAnError) {
    PathProfile p = fixture::profile(10, 101);
    fixture::assemble(p);
    // Leaves height21 one sample shorter than height12, which must be refused before the arrays
    // are indexed from both ends.
    p.height21.pop_back();
    EXPECT_THROW(analysePath(p, fixture::link(), fixture::geoClimate()), Error);
}

}  // namespace
}  // namespace lks
