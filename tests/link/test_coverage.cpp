// Coverage raster: layout of the grid, margins equal to the zone nodes', known
// margins over a flat sea and behind a ridge, nodata outside the circle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "common/error.hpp"
#include "link/analysis.hpp"
#include "link/coverage.hpp"
#include "link/profile.hpp"
#include "link/test_analysis_fixture.hpp"
#include "link/zones.hpp"
#include "propagation/p2001.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

// One tile N55E037 with heights and classes given by (row, column).
HeightGrid tileGrid(const std::function<std::int16_t(int, int)>& height, const std::function<std::uint8_t(int, int)>& cover) {
    HeightGrid g;
    g.gridSouth = g.gridNorth = 55;
    g.gridWest = g.gridEast = 37;
    g.rowSpan = g.colSpan = 1200;
    const std::size_t side = 1201;
    g.terrainHeight.resize(side * side);
    g.landCover.resize(side * side);
    for (int r = 0; r < 1201; ++r)
        for (int c = 0; c < 1201; ++c) {
            g.terrainHeight[r * side + c] = height(r, c);
            g.landCover[r * side + c] = cover(r, c);
        }
    g.area = {55.9, 55.1, 37.1, 37.9};
    return g;
}

InitialData stationAt(double lat, double lon) {
    InitialData id = fixture::link();
    id.station[1].lat = lat;
    id.station[1].lon = lon;
    return id;
}

CoverageRaster computed(const HeightGrid& g, const InitialData& id, double radiusKm, double arcsec, int station = 1) {
    CoverageRaster r = coverageLayout(id, {station, radiusKm, arcsec});
    EXPECT_TRUE(computeCoverage(g, id, fixture::geoClimate(), r));
    return r;
}

TEST(CoverageLayout, SquareAroundTheStationHoldsTheCircle) {
    const InitialData id = stationAt(55.5, 37.5);
    const CoverageRaster r = coverageLayout(id, {1, 30, 3});
    EXPECT_EQ(r.pixelDeg, 3 / 3600.0);
    EXPECT_EQ(r.width % 2, 1);
    EXPECT_EQ(r.height % 2, 1);
    EXPECT_EQ(r.pixelLat(r.centerRow), 55.5);
    EXPECT_EQ(r.pixelLon(r.centerCol), 37.5);
    // The circle's northernmost and easternmost points lie within the square.
    const double dLat = 30 / 6371.0 * 180 / M_PI;
    EXPECT_GT(r.north(), 55.5 + dLat);
    EXPECT_LT(r.north() - r.pixelDeg, 55.5 + dLat + r.pixelDeg);
    EXPECT_GT(greatCircleKm(55.5, 37.5, 55.5, r.east()), 30.0);
    EXPECT_LT(greatCircleKm(55.5, 37.5, 55.5, r.east() - 1.5 * r.pixelDeg), 30.0);
    // Pixel-is-area: the edges are half a pixel beyond the outer centres.
    EXPECT_NEAR(r.west(), r.pixelLon(0) - r.pixelDeg / 2, 1e-12);
    EXPECT_NEAR(r.south(), r.pixelLat(r.height - 1) - r.pixelDeg / 2, 1e-12);
    for (float v : r.marginDb) ASSERT_EQ(v, kCoverageNoData);

    const CoverageRaster r2 = coverageLayout(id, {2, 30, 3});
    EXPECT_EQ(r2.pixelLat(r2.centerRow), id.station[2].lat);
}

// The terrain of a coverage is the box of its circle: every pixel centre the
// circle holds lies in it, however coarse the pixels, and a circle across the
// 180th meridian gives a box the loader refuses (west edge east of east).
TEST(CoverageLayout, TerrainAreaIsTheBoxOfTheCircle) {
    struct Case {
        double lat, lon, radiusKm, arcsec;
        bool across;
    };
    const Case cases[] = {{55.5, 37.5, 30, 3, false},   {10.5, 20.5, 0.0001, 3600, false}, {-60, 30, 300, 600, false},
                          {10, 179.95, 30, 3, true},    {10, -179.95, 30, 3, true},        {10, 179.5, 1, 3600, false},
                          {70, 100, 200, 60, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon) + " " + std::to_string(c.radiusKm));
        const CoverageRaster r = coverageLayout(stationAt(c.lat, c.lon), {1, c.radiusKm, c.arcsec});
        const VisibleArea a = coverageTerrainArea(r);
        EXPECT_EQ(a.visibleWest > a.visibleEast, c.across);
        EXPECT_GE(a.visibleWest, -180);
        EXPECT_LE(a.visibleEast, 180);
        if (c.across) continue;
        // A 1° pixel around a tiny circle: one tile, not the square's 3 x 3 degrees.
        if (c.arcsec == 3600 && c.radiusKm < 1) {
            EXPECT_EQ(std::floor(a.visibleWest), std::floor(a.visibleEast));
            EXPECT_EQ(std::floor(a.visibleSouth), std::floor(a.visibleNorth));
        }
        for (int i = 0; i < r.height; ++i)
            for (int j = 0; j < r.width; ++j) {
                const double lat = r.pixelLat(i), lon = r.pixelLon(j);
                if (!(greatCircleKm(r.centerLat, r.centerLon, lat, lon) <= r.radiusKm)) continue;
                ASSERT_GE(lat, a.visibleSouth) << i << "," << j;
                ASSERT_LE(lat, a.visibleNorth) << i << "," << j;
                ASSERT_GE(lon, a.visibleWest) << i << "," << j;
                ASSERT_LE(lon, a.visibleEast) << i << "," << j;
            }
    }
}

TEST(CoverageLayout, RefusedRequests) {
    const InitialData id = stationAt(55.5, 37.5);
    const CoverageRequest bad[] = {{0, 30, 3},   {3, 30, 3},    {1, 0, 3},   {1, -5, 3},  {1, NAN, 3},
                                   {1, 301, 3},  {1, 30, 0},    {1, 30, NAN}, {1, 30, 3601}, {1, 300, 0.1}};
    for (const auto& rq : bad) EXPECT_THROW(coverageLayout(id, rq), Error) << rq.station << " " << rq.radiusKm << " " << rq.resolutionArcsec;
    EXPECT_THROW(coverageLayout(stationAt(89.9, 0), {1, 30, 3}), Error);  // reaches the pole
}

// Every pixel computed exactly as a zone node at its centre: a zone grid laid
// on pixel centres gives the same margins, and nodes off the grid too.
TEST(Coverage, PixelsEqualZoneNodesAtTheirCentres) {
    const HeightGrid g = tileGrid([](int r, int c) { return static_cast<std::int16_t>(120 + c / 10 + (r * 7 + c * 3) % 11); },
                                  [](int r, int c) { return static_cast<std::uint8_t>((r / 40 + c / 40) % 3 == 0 ? 5 : 11); });
    InitialData id = stationAt(55.5, 37.5);
    id.station[2].lat = 55.46;
    id.station[2].lon = 37.52;
    for (int station = 1; station <= 2; ++station) {
        const CoverageRaster r = computed(g, id, 3, 3, station);
        ASSERT_GE(r.height, kZoneNodes + 1);
        ASSERT_GE(r.width, kZoneNodes + 20);
        ZoneGrid z;
        for (int k = 0; k < kZoneNodes; ++k) {
            z.zoneLat[k] = r.pixelLat(1 + k);
            z.zoneLon[k] = r.pixelLon(20 + k);
        }
        ASSERT_TRUE(coverageZone(station, g, id, fixture::geoClimate(), z));
        int compared = 0;
        for (int i = 0; i < kZoneNodes; ++i)
            for (int j = 0; j < kZoneNodes; ++j) {
                const float pixel = r.at(1 + i, 20 + j);
                if (pixel == kCoverageNoData) continue;
                ASSERT_EQ(pixel, static_cast<float>(z.margin(station, i, j))) << i << "," << j;
                ++compared;
            }
        EXPECT_GT(compared, 2000);
        // Single nodes, the station's own pixel and one at the circle's edge.
        for (const auto& [row, col] : {std::pair{r.centerRow, r.centerCol}, std::pair{5, r.centerCol + 7},
                                       std::pair{r.centerRow, 3 + r.width / 8}}) {
            const float pixel = r.at(row, col);
            if (pixel == kCoverageNoData) continue;
            EXPECT_EQ(pixel, static_cast<float>(zoneNodeMargin(station, g, id, fixture::geoClimate(), r.pixelLat(row),
                                                               r.pixelLon(col))));
        }
        EXPECT_EQ(r.at(r.centerRow, r.centerCol), static_cast<float>(kZoneNearMarginDb));
    }
}

TEST(Coverage, NodataExactlyOutsideTheCircle) {
    const HeightGrid g = tileGrid([](int, int) { return std::int16_t{0}; }, [](int, int) { return std::uint8_t{0}; });
    const InitialData id = stationAt(55.5, 37.5);
    const CoverageRaster r = computed(g, id, 2.5, 3);
    std::size_t inside = 0;
    for (int i = 0; i < r.height; ++i)
        for (int j = 0; j < r.width; ++j) {
            const bool in = greatCircleKm(55.5, 37.5, r.pixelLat(i), r.pixelLon(j)) <= 2.5;
            ASSERT_EQ(r.at(i, j) == kCoverageNoData, !in) << i << "," << j;
            inside += in;
        }
    EXPECT_EQ(r.pixelsInCircle, inside);
    // The corners are outside, next to the middles of the edges inside.
    EXPECT_EQ(r.at(0, 0), kCoverageNoData);
    EXPECT_EQ(r.at(r.height - 1, r.width - 1), kCoverageNoData);
    EXPECT_NE(r.at(1, r.centerCol), kCoverageNoData);
    EXPECT_NE(r.at(r.centerRow, 3), kCoverageNoData);
}

// Over a flat sea the model sees only the path length: the margin is the
// budget minus the loss of a flat water profile of that length.
TEST(Coverage, FlatSeaMarginIsTheBudgetLessTheLossOfTheDistance) {
    const HeightGrid g = tileGrid([](int, int) { return std::int16_t{0}; }, [](int, int) { return std::uint8_t{0}; });
    const InitialData id = stationAt(55.5, 37.5);
    const GeoClimate gc = fixture::geoClimate();
    const CoverageRaster r = computed(g, id, 4, 6);
    const double budget = potentialDb(id, kDir12);
    int checked = 0;
    for (int i = 0; i < r.height; i += 3)
        for (int j = 0; j < r.width; j += 5) {
            const float pixel = r.at(i, j);
            if (pixel == kCoverageNoData) continue;
            const double d = greatCircleKm(55.5, 37.5, r.pixelLat(i), r.pixelLon(j));
            if (d <= 1) {
                EXPECT_EQ(pixel, 10.0f);
                continue;
            }
            const int n = static_cast<int>(std::nearbyint(d * 10 + 1));
            std::vector<double> dist(n + 1), h(n + 1, 0.0);
            std::vector<std::uint8_t> zone(n + 1, 1);
            for (int k = 0; k <= n; ++k) dist[k] = k * (d / n);
            PathInput in;
            in.distances = dist;
            in.heights = h;
            in.zones = zone;
            in.freqGHz = id.station[1].freqGHz;
            in.txAntHeightM = id.station[1].antHeightM;
            in.rxAntHeightM = id.station[2].antHeightM;
            in.polarization = id.polarization;
            EXPECT_NEAR(pixel, budget - all2001(in, gc).totalDb, 1e-4) << d;
            ++checked;
        }
    EXPECT_GT(checked, 30);
}

// A 300 m ridge 1.5 km east of the station: behind it the margin drops far
// below that at the same distance to the west over open ground.
TEST(Coverage, KnifeEdgeShadowsThePixelsBehindIt) {
    // Column of the station (37.5°) is 600; the ridge at 37.5 + 1.5 km.
    const int ridgeCol = 600 + static_cast<int>(std::lround(1.5 / (111.19 * std::cos(55.5 * M_PI / 180)) * 1200));
    const HeightGrid g = tileGrid([&](int, int c) { return static_cast<std::int16_t>(c == ridgeCol ? 300 : 0); },
                                  [](int, int) { return std::uint8_t{12}; });
    const InitialData id = stationAt(55.5, 37.5);
    const CoverageRaster r = computed(g, id, 4, 3);
    for (int off : {40, 50, 60}) {  // about 2.1 to 3.2 km
        const float east = r.at(r.centerRow, r.centerCol + off);
        const float west = r.at(r.centerRow, r.centerCol - off);
        ASSERT_NE(east, kCoverageNoData);
        EXPECT_LT(east, west - 15) << off;
    }
    // In front of the ridge both sides see the same open ground.
    EXPECT_NEAR(r.at(r.centerRow, r.centerCol + 20), r.at(r.centerRow, r.centerCol - 20), 0.5);
}

// With the full model a pixel is the point-to-point result: the analysis of
// the link from the station to the pixel centre (the link's geoclimate). The
// run's terms of the transmitter fit each pixel's path, so the pixels use
// them rather than working them out again.
TEST(Coverage, FullModelPixelIsThePointToPointMargin) {
    LKS_REQUIRE_GEODATA();
    // Water west of 37.467° E, low land with woods and fields east of it.
    const HeightGrid g = tileGrid([](int r, int c) { return static_cast<std::int16_t>(c < 560 ? 0 : 40 + (r * 13 + c * 7) % 90); },
                                  [](int r, int c) { return static_cast<std::uint8_t>(c < 560 ? 0 : r % 50 < 25 ? 5 : 11); });
    const InitialData id = stationAt(55.5, 37.5);
    LossModel full;
    full.model = PropagationModel::full;
    full.fullMaps = loadFullModel(lks::testdata::geoDataPath());
    for (int station = 1; station <= 2; ++station) {
        InitialData link = id;
        link.station[station] = id.station[1];
        link.station[3 - station] = id.station[2];
        CoverageRaster r = coverageLayout(link, {station, 8, 30});
        CoverageOptions o;
        o.lossModel = full;
        const ZoneStationTerms terms = zoneStationTerms(station, link, fixture::geoClimate(), full);
        ASSERT_TRUE(terms.full.has_value());
        ASSERT_TRUE(computeCoverage(g, link, fixture::geoClimate(), r, o));
        int compared = 0;
        for (const auto& [row, col] : {std::pair{2, r.centerCol}, std::pair{r.centerRow, 3}, std::pair{r.centerRow + 5, r.centerCol + 8},
                                       std::pair{r.centerRow - 4, r.centerCol - 10}}) {
            const float pixel = r.at(row, col);
            if (pixel == kCoverageNoData) continue;
            PathInput any;
            any.freqGHz = link.station[station].freqGHz;
            any.polarization = link.polarization;
            const PathEnds ends = zoneNodeEnds(station, link, r.pixelLat(row), r.pixelLon(col));
            EXPECT_TRUE(terms.full->matches(fullPathInput(any, {}, ends), fixture::geoClimate(), *full.fullMaps));
            // The transmitting station first, the receiver at the pixel.
            InitialData p2p = link;
            p2p.station[1] = link.station[station];
            p2p.station[2] = link.station[3 - station];
            p2p.station[2].lat = r.pixelLat(row);
            p2p.station[2].lon = r.pixelLon(col);
            const PathProfile profile = samplePathProfile(g, p2p, p2p.station[1].lat, p2p.station[1].lon,
                                                          p2p.station[2].lat, p2p.station[2].lon, ProfileOptions{});
            const PathAnalysis a = analysePath(profile, p2p, fixture::geoClimate(), full);
            EXPECT_NEAR(pixel, a.results.marginDb[kDir12], 1e-4) << station << " " << row << "," << col;
            ++compared;
        }
        EXPECT_EQ(compared, 4);
    }
}

TEST(Coverage, StoppedRunKeepsTheRaster) {
    const HeightGrid g = tileGrid([](int, int) { return std::int16_t{0}; }, [](int, int) { return std::uint8_t{0}; });
    const InitialData id = stationAt(55.5, 37.5);
    CoverageRaster r = coverageLayout(id, {1, 2, 3});
    CoverageOptions o;
    o.threads = 1;
    o.progress = [](std::size_t done, std::size_t) { return done < 3; };
    EXPECT_FALSE(computeCoverage(g, id, fixture::geoClimate(), r, o));
    for (float v : r.marginDb) ASSERT_EQ(v, kCoverageNoData);
}

}  // namespace
}  // namespace lks
