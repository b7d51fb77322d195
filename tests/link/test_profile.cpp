// The path profile over a synthetic grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "common/error.hpp"
#include "great_circle_reference.hpp"
#include "link/profile.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One tile at 55..56 N, 37..38 E; heights a linear function of the grid
// position, which bilinear interpolation (and extrapolation) reproduces.
double linearField(double r, double c) { return 100 + 2 * r + 3 * c; }

lks::HeightGrid makeGrid(const std::function<std::uint8_t(int, int)>& cover = {}) {
    lks::HeightGrid g;
    g.gridSouth = g.gridNorth = 55;
    g.gridWest = g.gridEast = 37;
    g.rowSpan = g.colSpan = 1200;
    g.terrainHeight.resize(1201 * 1201);
    g.landCover.resize(1201 * 1201);
    for (int r = 0; r <= 1200; ++r)
        for (int c = 0; c <= 1200; ++c) {
            g.terrainHeight[r * 1201 + c] = static_cast<std::int16_t>(linearField(r, c));
            g.landCover[r * 1201 + c] = cover ? cover(r, c) : 11;
        }
    return g;
}

lks::HeightGrid uniformCover(std::uint8_t code) {
    return makeGrid([code](int, int) { return code; });
}

const lks::ProfileOptions kLinkOptions{true, true};
const lks::ProfileOptions kZoneOptions{false, false};

// Latitude difference of a north-south path of `km`.
double dLatForKm(double km) { return km / 6371.0 * 57.29577951308232; }

TEST(Profile, IntervalsAboutTenPerKilometre) {
    const lks::HeightGrid g = makeGrid();
    const lks::InitialData id;
    struct Case { double km; int n; };
    for (const Case& t : {Case{10, 101}, Case{1, 11}, Case{0.02, 1}, Case{0.37, 5}, Case{25.06, 252}}) {
        const lks::PathProfile p = lks::samplePathProfile(g, id, 55.1, 37.5, 55.1 + dLatForKm(t.km), 37.5, kZoneOptions);
        EXPECT_NEAR(p.lengthKm, t.km, 1e-6);  // arccos loses digits on short paths
        EXPECT_EQ(p.intervals, t.n) << t.km;
        EXPECT_DOUBLE_EQ(p.stepKm, p.lengthKm / t.n);
        EXPECT_EQ(p.sampleLat.size(), static_cast<std::size_t>(t.n) + 1);
        EXPECT_EQ(p.height21.size(), static_cast<std::size_t>(t.n) + 1);
    }
}

TEST(Profile, SamplesRunFromTheFirstEndToTheSecondOverTheBilinearTerrain) {
    const lks::HeightGrid g = makeGrid();
    const lks::InitialData id;
    // Diagonal path leaving the grid to the north-east: the edge cell extrapolates.
    const double lat1 = 55.3, lon1 = 37.2, lat2 = 56.1, lon2 = 38.05;
    const lks::PathProfile p = lks::samplePathProfile(g, id, lat1, lon1, lat2, lon2, kZoneOptions);
    const int n = p.intervals;
    EXPECT_NEAR(p.sampleLat[0], lat1, 1e-12);
    EXPECT_NEAR(p.sampleLon[0], lon1, 1e-12);
    EXPECT_NEAR(p.sampleLat[n], lat2, 1e-9);
    EXPECT_NEAR(p.sampleLon[n], lon2, 1e-9);
    for (int i = 0; i <= n; ++i) {
        const double r = (p.sampleLat[i] - 55) * 1200, c = (p.sampleLon[i] - 37) * 1200;
        ASSERT_NEAR(p.terrain[i], linearField(r, c), 1e-6) << i;
        if (i > 0) {
            EXPECT_GT(p.sampleLat[i], p.sampleLat[i - 1]);
            EXPECT_GT(p.sampleLon[i], p.sampleLon[i - 1]);
        }
    }

    // Inside one cell with unequal corners: weights of the right corners.
    lks::HeightGrid cell = makeGrid();
    cell.terrainHeight[600 * 1201 + 600] = 0;
    cell.terrainHeight[601 * 1201 + 600] = 40;
    cell.terrainHeight[600 * 1201 + 601] = 80;
    cell.terrainHeight[601 * 1201 + 601] = 200;
    const double lat = 55.5 + 0.25 / 1200, lon = 37.5 + 0.5 / 1200;
    const lks::PathProfile q = lks::samplePathProfile(cell, id, lat, lon, lat, lon, kZoneOptions);
    const double r = (q.sampleLat[0] - 55) * 1200 - 600, c = (q.sampleLon[0] - 37) * 1200 - 600;
    EXPECT_NEAR(q.terrain[0], 40 * r * (1 - c) + 80 * (1 - r) * c + 200 * r * c, 1e-6);
    EXPECT_NEAR(q.terrain[0], 40 * 0.25 * 0.5 + 80 * 0.75 * 0.5 + 200 * 0.25 * 0.5, 1e-6);
}

// The samples are those of the direct great-circle formula over short and
// long paths in every direction, across the equator and the antimeridian, at
// high latitudes and near a pole: the same doubles but for one sample in a few
// hundred up to 100 km (a few in a hundred on longer paths, where the sine and
// cosine series round differently more often), and those within one unit in
// the last place of the angle or of its sine.
TEST(Profile, SamplesFollowTheGreatCircle) {
    using namespace lks::great_circle_reference;
    const lks::HeightGrid empty;
    const lks::InitialData id;
    // samples and those differing, on paths up to 100 km and longer
    std::size_t samples[2] = {}, differing[2] = {};
    for (const Ends& e : kPaths) {
        const lks::PathProfile p = lks::samplePathProfile(empty, id, e.lat1, e.lon1, e.lat2, e.lon2, kZoneOptions);
        const int longer = p.lengthKm > 100;
        for (int i = 0; i <= p.intervals; ++i) {
            double lat, lon;
            directPosition(e.lat1, e.lon1, e.lat2, e.lon2, i, lat, lon);
            ASSERT_LE(std::fabs(p.sampleLat[i] - lat), tolerance(lat, p.sampleLat[i], lat)) << e.lat1 << " sample " << i;
            ASSERT_LE(std::fabs(p.sampleLon[i] - lon), tolerance(lon, p.sampleLon[i], lat)) << e.lat1 << " sample " << i;
            ++samples[longer];
            if (p.sampleLat[i] != lat || p.sampleLon[i] != lon) ++differing[longer];
        }
    }
    std::printf("samples differing from the direct formula: %zu of %zu up to 100 km, %zu of %zu beyond\n",
                differing[0], samples[0], differing[1], samples[1]);
    EXPECT_LT(differing[0] * 200, samples[0]);
    EXPECT_LT(differing[1] * 20, samples[1]);
}

TEST(Profile, CoincidentEndsGiveOneIntervalAtTheFirstEnd) {
    const lks::HeightGrid g = makeGrid();
    lks::InitialData id;
    id.obstacles.start[0] = 0;
    id.obstacles.end[0] = 1;
    id.obstacles.height[0] = 7;
    id.obstacles.kind[0] = 3;
    const lks::PathProfile p = lks::samplePathProfile(g, id, 55.5, 37.5, 55.5, 37.5, kLinkOptions);
    EXPECT_EQ(p.lengthKm, 0);
    EXPECT_EQ(p.intervals, 1);
    EXPECT_EQ(p.stepKm, 0);
    for (int i = 0; i <= 1; ++i) {
        EXPECT_NEAR(p.sampleLat[i], 55.5, 1e-12);
        EXPECT_NEAR(p.sampleLon[i], 37.5, 1e-12);
        EXPECT_TRUE(std::isfinite(p.height12[i]));
    }
    EXPECT_NEAR(p.terrain[0], linearField(600, 600) + 7, 1e-6);
}

// Clutter by class, summer and winter (s = 0.8 on the seasonal classes only).
TEST(Profile, ClutterAndZoneByLandCoverClass) {
    struct Case { int code; double vegSummer, vegWinter, buildings; int zone; };
    const Case cases[] = {
        {0, 0, 0, 0, 1},      {1, 15, 15, 0, 4},     {2, 15, 15, 0, 4},       {3, 15, 12, 0, 4},
        {4, 9, 7.2, 0, 4},    {5, 10.5, 8.4, 0, 4},  {6, 7, 5.6, 0, 4},       {7, 0.5, 0.4, 0, 4},
        {8, 0.1, 0.08, 0, 4}, {9, 0.1, 0.08, 0, 4},  {10, 0.05, 0.05, 0, 4},  {11, 0.05, 0.05, 0, 4},
        {12, 0.01, 0.01, 0, 4}, {13, 0, 0, 10, 4},   {14, 0, 0, 30, 4},       {15, 0, 0, 0, 4},
        {16, 0, 0, 0, 4},     {200, 0, 0, 0, 4},
    };
    for (const Case& t : cases) {
        const lks::HeightGrid g = uniformCover(static_cast<std::uint8_t>(t.code));
        for (bool winter : {false, true}) {
            SCOPED_TRACE(std::to_string(t.code) + (winter ? " winter" : " summer"));
            lks::InitialData id;
            id.season = winter ? 1 : 0;
            const lks::PathProfile p = lks::samplePathProfile(g, id, 55.2, 37.2, 55.25, 37.3, kZoneOptions);
            const int n = p.intervals;
            const int mid = n / 2;
            EXPECT_EQ(p.sampleCover[mid], t.code);
            EXPECT_NEAR(p.vegetation[mid], winter ? t.vegWinter : t.vegSummer, 1e-12);
            EXPECT_EQ(p.buildings[mid], t.buildings);
            EXPECT_EQ(p.zone12[mid], t.zone);
            // Inner samples carry the clutter, the two ends stand on bare ground.
            EXPECT_NEAR(p.height12[mid], p.terrain[mid] + p.vegetation[mid] + p.buildings[mid], 1e-9);
            EXPECT_EQ(p.height12[0], p.terrain[0]);
            EXPECT_EQ(p.height12[n], p.terrain[n]);
        }
    }
}

TEST(Profile, NearestLandCoverNodeAndReversal) {
    // Water south of row 600, mixed forest from it northwards.
    const lks::HeightGrid g = makeGrid([](int r, int) { return static_cast<std::uint8_t>(r < 600 ? 0 : 5); });
    const lks::InitialData id;
    const lks::PathProfile p = lks::samplePathProfile(g, id, 55.3, 37.5, 55.7, 37.5, kZoneOptions);
    const int n = p.intervals;
    for (int i = 0; i <= n; ++i) {
        const double r = (p.sampleLat[i] - 55) * 1200;
        if (std::fabs(r - 599.5) < 1e-6) continue;  // a tie: not the point here
        const int want = r < 599.5 ? 0 : 5;
        ASSERT_EQ(p.sampleCover[i], want) << i << " r=" << r;
        EXPECT_EQ(p.zone12[i], want == 0 ? 1 : 4);
        EXPECT_EQ(p.height21[i], p.height12[n - i]);
        EXPECT_EQ(p.zone21[i], p.zone12[n - i]);
    }
    EXPECT_EQ(p.zone21[0], 4);
    EXPECT_EQ(p.zone21[n], 1);
    // All water: the whole profile is sea and height12 is the bare terrain.
    const lks::PathProfile sea = lks::samplePathProfile(uniformCover(0), id, 55.3, 37.5, 55.7, 37.6, kZoneOptions);
    for (int i = 0; i <= sea.intervals; ++i) {
        EXPECT_EQ(sea.zone12[i], 1);
        EXPECT_EQ(sea.height12[i], sea.terrain[i]);
    }
}

TEST(Profile, AzimuthsOnlyWhenAsked) {
    const lks::HeightGrid g = makeGrid();
    const lks::InitialData id;
    struct Case { double lat1, lon1, lat2, lon2, az12, az21; };
    const Case cases[] = {
        {55.2, 37.5, 55.8, 37.5, 0, kPi},             // due north
        {0, 37.2, 0, 37.8, kPi / 2, 3 * kPi / 2},     // due east on the equator
        {55.8, 37.5, 55.2, 37.5, kPi, 2 * kPi},       // due south
    };
    for (const Case& t : cases) {
        const lks::PathProfile p = lks::samplePathProfile(g, id, t.lat1, t.lon1, t.lat2, t.lon2, kLinkOptions);
        EXPECT_NEAR(p.azimuth12, t.az12, 1e-12);
        EXPECT_NEAR(p.azimuth21, t.az21, 1e-12);
        const lks::PathProfile z = lks::samplePathProfile(g, id, t.lat1, t.lon1, t.lat2, t.lon2, kZoneOptions);
        EXPECT_EQ(z.azimuth12, 0);
        EXPECT_EQ(z.azimuth21, 0);
    }
    // North-east: between 0 and pi/2, and the back azimuth in the south-west quadrant.
    const lks::PathProfile ne = lks::samplePathProfile(g, id, 55.2, 37.2, 55.6, 37.9, kLinkOptions);
    EXPECT_GT(ne.azimuth12, 0);
    EXPECT_LT(ne.azimuth12, kPi / 2);
    EXPECT_GT(ne.azimuth21, kPi);
    EXPECT_LT(ne.azimuth21, 3 * kPi / 2);
}

// Obstacle rows on a 10 km path (N = 101): samples round(start/step) ..
// round(end/step) get the height, by kind.
TEST(Profile, ObstaclesByKindOnlyWhenAsked) {
    const lks::HeightGrid g = uniformCover(11);  // 0.05 m of vegetation everywhere
    const double lat2 = 55.2 + dLatForKm(10);
    auto build = [&](double start, double end, double height, double kind, bool winter, bool apply) {
        lks::InitialData id;
        id.season = winter ? 1 : 0;
        id.obstacles.start[3] = start;
        id.obstacles.end[3] = end;
        id.obstacles.height[3] = height;
        id.obstacles.kind[3] = kind;
        return lks::samplePathProfile(g, id, 55.2, 37.5, lat2, 37.5, {false, apply});
    };
    const lks::PathProfile bare = build(0, 0, 0, 0, false, true);
    ASSERT_EQ(bare.intervals, 101);
    const long i0 = std::lround(2 / bare.stepKm), i1 = std::lround(3 / bare.stepKm);  // 20 .. 30
    ASSERT_EQ(i0, 20);
    ASSERT_EQ(i1, 30);

    struct Case { double kind; bool winter; double dTerrain, dVegetation, dBuildings; };
    const Case cases[] = {
        {3, false, 20, 0, 0}, {1, false, 0, 20, 0}, {1, true, 0, 16, 0}, {2, true, 0, 0, 20}, {4, false, 0, 0, 0},
        {1.5, false, 0, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(std::to_string(t.kind) + (t.winter ? " winter" : ""));
        const lks::PathProfile p = build(2, 3, 20, t.kind, t.winter, true);
        const lks::PathProfile off = build(2, 3, 20, t.kind, t.winter, false);
        const double veg = 0.05;
        for (int i = 0; i <= p.intervals; ++i) {
            const bool in = i >= i0 && i <= i1;
            ASSERT_NEAR(p.terrain[i] - bare.terrain[i], in ? t.dTerrain : 0, 1e-9) << i;
            ASSERT_NEAR(p.vegetation[i] - veg, in ? t.dVegetation : 0, 1e-9) << i;
            ASSERT_NEAR(p.buildings[i], in ? t.dBuildings : 0, 1e-9) << i;
            ASSERT_EQ(off.terrain[i], bare.terrain[i]);
            ASSERT_EQ(off.vegetation[i], veg);
        }
    }

    // Rows add up where they overlap; start = end has no effect.
    lks::InitialData id;
    id.obstacles.start = {1, 1.5, 5, 0, 0, 0, 0, 0, 0, 0};
    id.obstacles.end = {2, 2.5, 5, 0, 0, 0, 0, 0, 0, 0};
    id.obstacles.height = {5, 7, 100, 0, 0, 0, 0, 0, 0, 0};
    id.obstacles.kind = {2, 2, 2, 0, 0, 0, 0, 0, 0, 0};
    const lks::PathProfile sum = lks::samplePathProfile(g, id, 55.2, 37.5, lat2, 37.5, kLinkOptions);
    EXPECT_EQ(sum.buildings[12], 5);
    EXPECT_EQ(sum.buildings[17], 12);
    EXPECT_EQ(sum.buildings[24], 7);
    EXPECT_EQ(sum.buildings[std::lround(5 / sum.stepKm)], 0);
}

TEST(Profile, ObstaclesAtTheEndsReachHeight12OnlyAsTerrain) {
    const lks::HeightGrid g = uniformCover(12);
    const double lat2 = 55.2 + dLatForKm(10);
    for (double kind : {1.0, 2.0, 3.0}) {
        lks::InitialData id;
        id.obstacles.start[0] = -1;
        id.obstacles.end[0] = 0.3;
        id.obstacles.start[1] = 9.8;
        id.obstacles.end[1] = 12;
        for (int r : {0, 1}) {
            id.obstacles.height[r] = 25;
            id.obstacles.kind[r] = kind;
        }
        const lks::PathProfile p = lks::samplePathProfile(g, id, 55.2, 37.5, lat2, 37.5, kLinkOptions);
        const lks::PathProfile bare = lks::samplePathProfile(g, lks::InitialData{}, 55.2, 37.5, lat2, 37.5, kLinkOptions);
        const int n = p.intervals;
        const double raise = kind == 3 ? 25 : 0;
        EXPECT_NEAR(p.height12[0], bare.height12[0] + raise, 1e-9) << kind;
        EXPECT_NEAR(p.height12[n], bare.height12[n] + raise, 1e-9) << kind;
        EXPECT_NEAR(p.height12[1], bare.height12[1] + 25, 1e-9) << kind;  // inner samples: every kind
        EXPECT_NEAR(p.height21[0], p.height12[n], 1e-12);
    }
}

// Terrain outside the loaded grid is taken from its edge; the samples that
// lie outside are counted so that callers can warn.
TEST(Profile, SamplesOutsideTheLoadedGridAreCounted) {
    const lks::HeightGrid g = makeGrid();
    const lks::PathProfile inside = lks::samplePathProfile(g, lks::InitialData{}, 55.0, 37.0, 56.0, 38.0, kLinkOptions);
    EXPECT_EQ(inside.samplesOutsideArea, 0u);
    // From 55.9 N to 56.1 N: the northern half leaves the tile.
    const lks::PathProfile north = lks::samplePathProfile(g, lks::InitialData{}, 55.9, 37.5, 56.1, 37.5, kLinkOptions);
    const double expected = north.intervals / 2.0;
    EXPECT_NEAR(static_cast<double>(north.samplesOutsideArea), expected, 1.0);
    EXPECT_LT(north.samplesOutsideArea, static_cast<std::size_t>(north.intervals));
    // Across the 180th meridian the whole path lies far from the tile.
    const lks::PathProfile far = lks::samplePathProfile(g, lks::InitialData{}, 55.5, 179.99, 55.5, -179.99, kLinkOptions);
    EXPECT_EQ(far.samplesOutsideArea, static_cast<std::size_t>(far.intervals) + 1);
    EXPECT_NEAR(lks::greatCircleKm(55.5, 179.99, 55.5, -179.99), far.lengthKm, 1e-12);
}

TEST(Profile, WithoutALoadedGridTheTerrainIsSeaLevelWater) {
    const lks::PathProfile p = lks::samplePathProfile(lks::HeightGrid{}, lks::InitialData{}, 55.2, 37.5, 55.3, 37.6, kLinkOptions);
    EXPECT_EQ(p.samplesOutsideArea, static_cast<std::size_t>(p.intervals) + 1);
    for (int i = 0; i <= p.intervals; ++i) {
        EXPECT_EQ(p.terrain[i], 0);
        EXPECT_EQ(p.zone12[i], 1);
    }
    EXPECT_THROW((void)lks::samplePathProfile(lks::HeightGrid{}, lks::InitialData{}, std::nan(""), 37.5, 55.3, 37.6, kLinkOptions),
                 lks::Error);
}

}  // namespace

namespace lks {
namespace {

// The coverage nodes' profile equals samplePathProfile's without obstacles, bit for
// bit, over terrain and classes of every kind, inside and outside the grid.
TEST(ProfileHeights, EqualsNewProfileWithoutObstacles) {
    HeightGrid g;
    g.gridSouth = g.gridNorth = 55;
    g.gridWest = g.gridEast = 37;
    g.rowSpan = g.colSpan = 1200;
    g.terrainHeight.resize(1201 * 1201);
    g.landCover.resize(1201 * 1201);
    for (std::size_t k = 0; k < g.terrainHeight.size(); ++k) {
        g.terrainHeight[k] = static_cast<std::int16_t>((k * 2654435761u) % 900 - 50);
        g.landCover[k] = static_cast<std::uint8_t>((k / 7) % 20);
    }
    InitialData id;
    id.obstacles.start[0] = 0;
    id.obstacles.end[0] = 50;
    id.obstacles.height[0] = 30;
    id.obstacles.kind[0] = 3;  // ignored by both without applyObstacles
    PathHeights h;
    const double ends[][4] = {{55.5, 37.5, 55.9, 37.1},   {55.5, 37.5, 55.5, 37.5},  {55.01, 37.99, 55.99, 37.01},
                              {55.5, 37.5, 56.3, 38.4},   {54.7, 36.6, 55.2, 37.3},  {55.5, 37.5, 55.5004, 37.5003},
                              {55.3, 37.2, 55.31, 37.9}};
    for (int season = 0; season <= 1; ++season) {
        id.season = static_cast<std::uint8_t>(season);
        for (const auto& e : ends) {
            for (const HeightGrid* grid : {static_cast<const HeightGrid*>(&g), static_cast<const HeightGrid*>(nullptr)}) {
                const HeightGrid empty;
                const HeightGrid& gg = grid ? *grid : empty;
                const PathProfile p = samplePathProfile(gg, id, e[0], e[1], e[2], e[3], ProfileOptions{});
                profileHeights(gg, id, e[0], e[1], e[2], e[3], h);
                EXPECT_EQ(h.lengthKm, p.lengthKm);
                EXPECT_EQ(h.intervals, p.intervals);
                EXPECT_EQ(h.height12, p.height12);
                EXPECT_EQ(h.zone12, p.zone12);
            }
        }
    }
    EXPECT_THROW(profileHeights(g, id, NAN, 37, 55, 37, h), Error);
}

}  // namespace
}  // namespace lks
