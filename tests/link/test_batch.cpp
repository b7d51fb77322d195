// Batch of links: the same results as the calculation run, refused links
// that do not stop the others, terrain loaded once per area, ITU maps in
// memory equal to the maps read per run.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "link/batch.hpp"
#include "link/synthetic_geodata.hpp"
#include "link/run.hpp"
#include "link/test_analysis_fixture.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/view_area.hpp"

namespace lks {
namespace {

VisibleArea viewOf(const InitialData& id) {
    return visibleArea(id.mapZoom, (id.station[1].lat + id.station[2].lat) / 2,
                       (id.station[1].lon + id.station[2].lon) / 2);
}

void expectSameResults(const LinkResults& a, const LinkResults& b) {
    EXPECT_EQ(a.pathLengthKm, b.pathLengthKm);
    EXPECT_EQ(a.azimuthDeg, b.azimuthDeg);
    EXPECT_EQ(a.elevationDeg, b.elevationDeg);
    EXPECT_EQ(a.potential12, b.potential12);
    EXPECT_EQ(a.potential21, b.potential21);
    EXPECT_EQ(a.overlapPct, b.overlapPct);
    EXPECT_EQ(a.overlapIndex, b.overlapIndex);
    EXPECT_EQ(a.overlapDistKm, b.overlapDistKm);
    EXPECT_EQ(a.freeSpaceLossDb, b.freeSpaceLossDb);
    EXPECT_EQ(a.diffractionLossDb, b.diffractionLossDb);
    EXPECT_EQ(a.diffractionWithVegDb, b.diffractionWithVegDb);
    EXPECT_EQ(a.vegetationLossDb, b.vegetationLossDb);
    EXPECT_EQ(a.fadingDb, b.fadingDb);
    EXPECT_EQ(a.atmosphereDb, b.atmosphereDb);
    EXPECT_EQ(a.totalLossDb, b.totalLossDb);
    EXPECT_EQ(a.marginDb, b.marginDb);
    EXPECT_EQ(a.rssiDbm, b.rssiDbm);
}

class Batch : public ::testing::Test {
protected:
    void SetUp() override {
        testgeo::writeItuMaps(dir);
        testgeo::writeTiles(dir);
    }
    BatchLink link(double lat2, double lon2, double freq = 8) {
        BatchLink l;
        l.id = fixture::link();
        l.id.station[1].lat = 55.5;
        l.id.station[1].lon = 37.6;
        l.id.station[2].lat = lat2;
        l.id.station[2].lon = lon2;
        l.id.station[1].freqGHz = freq;
        l.id.mapZoom = 10;
        l.area = viewOf(l.id);
        return l;
    }
    testtiles::GeoDataDir dir;
};

TEST_F(Batch, LinksEqualTheCalculationRun) {
    const GeoMaps maps = loadGeoMaps(dir.path());
    GridCache cache(dir.path(), std::size_t{1} << 30);
    std::vector<BatchLink> links = {link(55.62, 37.9), link(55.4, 37.95, 15), link(55.55, 38.3, 0.4)};
    links[1].id.season = 1;
    links[1].id.obstacles.start[0] = 2;
    links[1].id.obstacles.end[0] = 3;
    links[1].id.obstacles.height[0] = 25;
    links[1].id.obstacles.kind[0] = 1;
    links[2].id.polarization = "H";
    const auto out = runBatch(links, maps, cache);
    ASSERT_EQ(out.size(), links.size());
    for (std::size_t k = 0; k < links.size(); ++k) {
        ASSERT_TRUE(out[k].ok) << out[k].error;
        const HeightGrid grid = loadHeightGrid(links[k].area, dir.path());
        ZoneGrid zones;
        const RunResult run = calculationRun(links[k].id, dir.path(), grid, zones);
        SCOPED_TRACE(k);
        EXPECT_EQ(std::memcmp(&out[k].geoClimate, &run.geoClimate, sizeof(GeoClimate)), 0);
        expectSameResults(out[k].results, run.analysis.results);
    }
}

TEST_F(Batch, RefusedLinksDoNotStopTheOthers) {
    // A broken terrain archive for the tiles of the third area.
    dir.writeRaw("SRTM3/N56E037.hgt.zip", {'P', 'K', 3, 4, 0, 0});
    const GeoMaps maps = loadGeoMaps(dir.path());
    GridCache cache(dir.path(), std::size_t{1} << 30);
    std::vector<BatchLink> links = {link(55.62, 37.9), link(55.62, 37.9, 75), link(56.4, 37.7), link(55.7, 37.8)};
    links.push_back(link(55.6, 37.7));
    links.back().error = "Столбец lat1: «x» не является числом";
    links.push_back(link(56.45, 37.75));  // the broken tiles again: the same message, no second load
    links.push_back(link(55.6, 37.7));    // across the 180th meridian: refused before any load
    links.back().id.station[1].lon = 179.95;
    links.back().id.station[2].lon = -179.95;
    links.push_back(link(55.5, 37.6));  // both stations at one point: refused before any load
    links.push_back(link(55.5027, 37.6));  // a hop of 300 m: computed
    const auto out = runBatch(links, maps, cache);
    EXPECT_TRUE(out[0].ok);
    EXPECT_FALSE(out[1].ok);
    EXPECT_NE(out[1].error.find("Частота"), std::string::npos) << out[1].error;
    EXPECT_FALSE(out[2].ok);
    EXPECT_NE(out[2].error.find("N56E037"), std::string::npos) << out[2].error;
    EXPECT_EQ(out[5].error, out[2].error);
    EXPECT_TRUE(out[3].ok);
    EXPECT_FALSE(out[4].ok);
    EXPECT_EQ(out[4].error, links[4].error);
    EXPECT_FALSE(out[6].ok);
    EXPECT_EQ(out[6].error, "Область пересекает меридиан 180°: загрузка рельефа невозможна.");
    EXPECT_FALSE(out[7].ok);
    EXPECT_EQ(out[7].error.rfind("Станции стоят в 0 м друг от друга", 0), 0u) << out[7].error;
    EXPECT_TRUE(out[8].ok) << out[8].error;
    // The tiles of the good areas (N55E037, N55E038) and the broken one, each read once.
    EXPECT_EQ(cache.loads(), 3u);
}

// Tiles of the spans of `links`: distinct ones, and the sum over distinct spans.
std::pair<std::size_t, std::size_t> tileCounts(const std::vector<BatchLink>& links) {
    std::set<std::pair<int, int>> tiles;
    std::set<TileSpan> spans;
    std::size_t perSpan = 0;
    for (const BatchLink& l : links) {
        const TileSpan t = tileSpanOf(l.area);
        if (spans.insert(t).second) perSpan += static_cast<std::size_t>((t.north - t.south + 1) * (t.east - t.west + 1));
        for (int i = t.south; i <= t.north; ++i)
            for (int j = t.west; j <= t.east; ++j) tiles.insert({i, j});
    }
    return {tiles.size(), perSpan};
}

TEST_F(Batch, TerrainLoadedOncePerTileOnAllWorkersAndWithinTheBound) {
    const GeoMaps maps = loadGeoMaps(dir.path());
    std::vector<BatchLink> links;
    for (int k = 0; k < 24; ++k) {
        // Alternating between a view inside N55E037 and one across into N56.
        links.push_back(k % 2 ? link(55.52 + 0.01 * (k % 5), 37.8) : link(55.5, 37.6));
        if (k % 2 == 0) {
            links.back().id.station[1].lat = 55.97;
            links.back().id.station[2].lat = 55.9 + 0.005 * (k % 7);
            links.back().area = viewOf(links.back().id);
        }
    }
    ASSERT_NE(tileSpanOf(links[0].area), tileSpanOf(links[1].area));
    const auto [tiles, tilesPerSpan] = tileCounts(links);
    ASSERT_LT(tiles, tilesPerSpan);  // the two spans share a tile
    BatchOptions o;
    o.threads = 4;
    GridCache big(dir.path(), std::size_t{1} << 30);
    const auto a = runBatch(links, maps, big, o);
    EXPECT_EQ(big.loads(), tiles);

    // A cache too small for two tiles still reads the tiles of each span
    // once, since the links of one span are computed together, and gives the
    // same results.
    GridCache small(dir.path(), 1);
    o.threads = 1;
    const auto b = runBatch(links, maps, small, o);
    EXPECT_EQ(small.loads(), tilesPerSpan);
    for (std::size_t k = 0; k < links.size(); ++k) {
        ASSERT_TRUE(a[k].ok && b[k].ok) << a[k].error << b[k].error;
        expectSameResults(a[k].results, b[k].results);
    }
}

TEST(GridCacheBound, EvictsTheLeastRecentlyUsedTile) {
    testtiles::GeoDataDir dir;
    GridCache cache(dir.path(), 5'000'000);  // one tile (4.3 MB) fits, two do not
    const VisibleArea a{55.6, 55.4, 37.2, 37.4}, b{56.6, 56.4, 37.2, 37.4};
    auto ga = cache.get(a);
    cache.get(a);
    EXPECT_EQ(cache.loads(), 1u);
    cache.get(b);
    EXPECT_EQ(cache.loads(), 2u);
    EXPECT_EQ(ga->rowSpan, 1200);  // still alive for its holder
    EXPECT_EQ(cache.get(a).get(), ga.get());  // and given again while held
    EXPECT_EQ(cache.loads(), 2u);
    ga.reset();
    cache.get(b);
    cache.get(a);  // its tile gave way to b's
    EXPECT_EQ(cache.loads(), 3u);
    EXPECT_THROW(cache.get({80, -80, 0, 100}), Error);  // over the loader's limits
}

// The grid put together from cached tiles equals the loader's: shared edges
// written by the tiles further north and east, voids, a missing terrain tile
// (sea level), land cover at another resolution and a missing one (water),
// and the report of what was missing, in the loader's order.
TEST(GridCacheTiles, GridEqualsTheLoadersOverEveryKindOfTile) {
    testtiles::GeoDataDir dir;
    for (int t = 0; t < 3; ++t) {
        const std::string name = t == 0 ? "N55E037" : (t == 1 ? "N55E038" : "N56E038");
        dir.addTerrain(name, [t](int k, int c) {
            if ((k * 7 + c * 3 + t) % 97 == 0) return std::int16_t{-32768};  // void
            return static_cast<std::int16_t>(100 * t + (k * 13 + c * 7) % 500);
        });
    }
    std::vector<std::uint8_t> fine(1201 * 1201), coarse(361 * 361);
    for (std::size_t k = 0; k < fine.size(); ++k) fine[k] = static_cast<std::uint8_t>(k % 15);
    for (std::size_t k = 0; k < coarse.size(); ++k) coarse[k] = static_cast<std::uint8_t>((k / 7) % 15);
    dir.addLandCover("N55E037", fine);
    dir.addLandCover("N56E037", coarse);
    dir.addLandCover("N56E038", fine);
    GridCache cache(dir.path(), std::size_t{1} << 30);
    const VisibleArea areas[] = {{55.6, 55.4, 37.2, 37.4}, {55.6, 55.4, 37.7, 38.3}, {56.2, 55.8, 37.7, 38.3},
                                 {56.2, 55.8, 37.7, 37.9}, {55.6, 55.4, 37.2, 37.4}};
    for (const VisibleArea& a : areas) {
        LoadReport fromCache, fromLoader;
        const auto g = cache.get(a, &fromCache);
        const HeightGrid ref = loadHeightGrid(a, dir.path(), {}, &fromLoader);
        SCOPED_TRACE(a.visibleNorth);
        EXPECT_EQ(g->gridSouth, ref.gridSouth);
        EXPECT_EQ(g->gridWest, ref.gridWest);
        EXPECT_EQ(g->rowSpan, ref.rowSpan);
        EXPECT_EQ(g->colSpan, ref.colSpan);
        EXPECT_TRUE(g->terrainHeight == ref.terrainHeight);
        EXPECT_TRUE(g->landCover == ref.landCover);
        EXPECT_EQ(fromCache.missingTerrain, fromLoader.missingTerrain);
        EXPECT_EQ(fromCache.missingLandCover, fromLoader.missingLandCover);
        EXPECT_EQ(g->missingTerrain, ref.missingTerrain);
        EXPECT_EQ(g->missingLandCover, ref.missingLandCover);
    }
    EXPECT_EQ(cache.loads(), 4u);  // N55E037, N55E038, N56E037, N56E038
}

TEST_F(Batch, MapsInMemoryEqualTheMapsReadPerRun) {
    const GeoMaps maps = loadGeoMaps(dir.path());
    const double positions[][2] = {{55.5, 37.6}, {0, 0}, {-90, 10}, {90, -180}, {12.3456, -45.678}, {-33.9, 151.2}};
    for (const auto& p : positions) {
        const GeoMapValues a = maps.at(p[0], p[1]);
        const GeoMapValues b = readGeoMaps(p[0], p[1], dir.path());
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << p[0] << "," << p[1];
    }
    dir.writeRaw("ITU/h0.txt", {'1', ' ', 'x'});
    EXPECT_THROW(loadGeoMaps(dir.path()), Error);
}

}  // namespace
}  // namespace lks
