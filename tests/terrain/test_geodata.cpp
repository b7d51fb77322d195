// Filling a GeoData folder: ITU maps, terrain and land-cover tiles made from
// synthetic inputs, read back through the program's own loader and map reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>

#include "common/error.hpp"
#include "geodata_fixture.hpp"
#include "propagation/full_maps.hpp"
#include "propagation/geoclimate.hpp"
#include "terrain/geodata.hpp"
#include "terrain/hgt_map.hpp"
#include "test_data.hpp"
#include "tile_fixture.hpp"

#include <gdal_utils.h>

namespace {

namespace fs = std::filesystem;
using lks::DataState;
using lks::TileRange;
using lks::testgeo::writeGeoTiff;
using lks::testgeo::writeText;
using lks::testtiles::GeoDataDir;

constexpr std::int16_t kVoid = -32768;

// Plain writes: the atomic writer of the command line has its own tests.
const lks::WriteFileFn kWrite = [](const fs::path& p, std::string_view bytes) { writeText(p, bytes); };

lks::VisibleArea inside(int lat, int lon) { return lks::VisibleArea{lat + 0.6, lat + 0.4, lon + 0.4, lon + 0.6}; }

// Raw samples of a written terrain tile in file order, voids kept.
std::vector<std::int16_t> terrainTile(const GeoDataDir& g, const std::string& tile) {
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(lks::readTerrainTile(lks::terrainArchivePath(g.path(), tile), tile, b)) << tile;
    std::vector<std::int16_t> h(b.size() / 2);
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * i] << 8 | b[2 * i + 1]));
    return h;
}

std::vector<std::uint8_t> coverTile(const GeoDataDir& g, const std::string& tile, int expectN) {
    std::vector<std::uint8_t> b;
    int n = 0;
    EXPECT_TRUE(lks::readLandCoverTile(lks::landCoverArchivePath(g.path(), tile), tile, b, n)) << tile;
    EXPECT_EQ(n, expectN);
    return b;
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) s.insert(it->path().filename().string());
    return s;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(GeoDataNames, TileFromFileNameAndTilesOfArea) {
    struct Case { const char* name; bool ok; int lat, lon; };
    for (const Case& t : {Case{"N55E037.hgt", true, 55, 37}, Case{"n55e037.SRTMGL3.hgt", true, 55, 37},
                          Case{"dl/S05W007.hgt.zip", true, -5, -7}, Case{"N00E137", true, 0, 137},
                          Case{"N55E0370.hgt", false, 0, 0}, Case{"N5E037.hgt", false, 0, 0},
                          Case{"dem.hgt", false, 0, 0}, Case{"N91E000.hgt", false, 0, 0}}) {
        const auto tile = lks::tileFromName(t.name);
        ASSERT_EQ(tile.has_value(), t.ok) << t.name;
        if (t.ok) EXPECT_EQ(*tile, std::make_pair(t.lat, t.lon)) << t.name;
    }
    // The loader's floors, not truncation toward zero.
    const TileRange r = lks::tilesOfArea({0.4, -0.3, -0.5, 1.0});
    EXPECT_EQ(r.latMin, -1);
    EXPECT_EQ(r.latMax, 0);
    EXPECT_EQ(r.lonMin, -1);
    EXPECT_EQ(r.lonMax, 1);
    // Across 180°, however given: no impossible tile (E180, W181) is ever named.
    for (const lks::VisibleArea& a : {lks::VisibleArea{56, 55, 38, 37}, lks::VisibleArea{10.8, 10.2, 179.5, 180.5},
                                      lks::VisibleArea{10.8, 10.2, -180.5, -179.5}})
        EXPECT_THROW(lks::tilesOfArea(a), lks::Error) << a.visibleWest << " " << a.visibleEast;
    EXPECT_EQ(lks::tilesOfArea({10.8, 10.2, 179.5, 180}).lonMax, 179);
}

// A ramp in EPSG:4326 exactly over N55E037 (6" pixels): bilinear samples of a
// plane are the plane; no neighbouring tile is touched.
TEST(GeoDataTerrain, Wgs84RampWarpsOntoTheTileGrid) {
    GeoDataDir g;
    const fs::path tif = g.root() / "in" / "dem.tif";
    const double gt[6] = {37, 1.0 / 600, 0, 56, 0, -1.0 / 600};
    auto ramp = [](double lon, double lat) { return 100 + 1000 * (lon - 37) + 500 * (lat - 55); };
    writeGeoTiff(tif, 600, 600, gt, 4326, GDT_Float32,
                 [&](int c, int r) { return ramp(37 + (c + 0.5) / 600, 56 - (r + 0.5) / 600); });

    const auto written = lks::importTerrain({tif}, g.root(), kWrite);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tile, "N55E037");
    EXPECT_EQ(filesIn(g.root() / "SRTM3"), std::set<std::string>{"N55E037.hgt.zip"});

    const auto h = terrainTile(g, "N55E037");
    const lks::HeightGrid grid = lks::loadHeightGrid(inside(55, 37), g.path());
    for (int k = 1; k < 1200; k += 37)
        for (int c = 1; c < 1200; c += 41) {
            const double want = ramp(37 + c / 1200.0, 56 - k / 1200.0);
            EXPECT_NEAR(h[k * 1201 + c], want, 0.51) << k << "," << c;
            EXPECT_EQ(grid.height(1200 - k, c), h[k * 1201 + c]);
        }
    EXPECT_EQ(written[0].voids, 0u);
    // The east and south edges lie beyond the last pixel centres: the edge pixels carry on.
    EXPECT_NEAR(h[600 * 1201 + 1200], ramp(38, 55.5), 1.0);
    EXPECT_NEAR(h[1200 * 1201 + 600], ramp(37.5, 55), 1.0);

    // --area elsewhere: nothing to write.
    lks::ImportOptions only;
    only.only = lks::tilesOfArea({57.5, 57.2, 37.2, 37.5});
    EXPECT_TRUE(lks::importTerrain({tif}, g.root() / "other", kWrite, only).empty());
}

// A northing ramp in UTM zone 37N over part of N55E038: samples inside the
// raster follow the ramp, the rest keep the tile that was there.
TEST(GeoDataTerrain, UtmRasterMergesIntoTheExistingTile) {
    GeoDataDir g;
    g.addTerrain("N55E038", [](int, int) { return std::int16_t{77}; });
    double e0 = 0, n0 = 0;
    lks::testgeo::utmFromLonLat(32637, 38.5, 55.5, e0, n0);
    const double west = e0 - 20000, north = n0 + 20000, south = n0 - 20000;
    const double gt[6] = {west, 100, 0, north, 0, -100};
    const fs::path tif = g.root() / "in" / "utm.tif";
    writeGeoTiff(tif, 400, 400, gt, 32637, GDT_Float32, [&](int, int r) { return (north - (r + 0.5) * 100 - south) / 100; });

    const auto written = lks::importTerrain({tif}, g.root(), kWrite);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tile, "N55E038");
    EXPECT_EQ(written[0].voids, 0u);
    const auto h = terrainTile(g, "N55E038");
    for (double lat = 55.42; lat < 55.58; lat += 0.03)
        for (double lon = 38.4; lon < 38.6; lon += 0.03) {
            const int k = static_cast<int>(std::lround((56 - lat) * 1200)), c = static_cast<int>(std::lround((lon - 38) * 1200));
            double e = 0, n = 0;
            lks::testgeo::utmFromLonLat(32637, 38 + c / 1200.0, 56 - k / 1200.0, e, n);
            EXPECT_NEAR(h[k * 1201 + c], (n - south) / 100, 0.7) << lat << "," << lon;
        }
    EXPECT_EQ(h[1100 * 1201 + 100], 77);  // 55.08 N 38.08 E: outside the raster
}

// .hgt files and ZIPs: 3601² reduced to every third sample, tiles named by
// the (member) name, the later input wins where it has data, a void stays.
TEST(GeoDataTerrain, HgtFilesAndZipsLaterInputWins) {
    GeoDataDir g;
    const fs::path in = g.root() / "in";
    lks::testtiles::writeZip(in / "download.zip",
                             {{"N55E037.SRTMGL3.hgt", lks::testtiles::hgtBytes([](int k, int c) {
                                   return k == 10 && c == 10 ? kVoid : static_cast<std::int16_t>(k + c);
                               })}});
    g.writeRaw("in/n55e037.hgt", lks::testtiles::hgtBytes([](int k, int c) {
        return k < 100 || (k == 10 && c == 10) ? kVoid : static_cast<std::int16_t>(2000 + k);
    }));
    std::vector<std::uint8_t> one(2ull * 3601 * 3601);
    for (std::size_t i = 0; i < one.size() / 2; ++i) {
        const auto v = static_cast<std::uint16_t>((i / 3601 * 7 + i % 3601) % 5000);
        one[2 * i] = static_cast<std::uint8_t>(v >> 8);
        one[2 * i + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
    g.writeRaw("in/N56E037.SRTMGL1.hgt", one);

    const auto written = lks::importTerrain({in / "download.zip", in / "n55e037.hgt", in / "N56E037.SRTMGL1.hgt"}, g.root(), kWrite);
    ASSERT_EQ(written.size(), 2u);
    const auto a = terrainTile(g, "N55E037");
    EXPECT_EQ(a[5 * 1201 + 7], 12);       // the later input is void there
    EXPECT_EQ(a[10 * 1201 + 10], kVoid);  // void in both
    EXPECT_EQ(a[500 * 1201 + 7], 2500);   // the later input wins
    EXPECT_EQ(written[0].voids, 1u);
    const auto b = terrainTile(g, "N56E037");
    for (int k : {0, 1, 600, 1200})
        for (int c : {0, 2, 1199, 1200}) EXPECT_EQ(b[k * 1201 + c], (3 * k * 7 + 3 * c) % 5000) << k << "," << c;

    const lks::HeightGrid grid = lks::loadHeightGrid(inside(56, 37), g.path());
    EXPECT_EQ(grid.height(1200 - 600, 2), (3 * 600 * 7 + 6) % 5000);
}

TEST(GeoDataTerrain, BadInputsAreRefusedBeforeAnythingIsWritten) {
    GeoDataDir g;
    g.writeRaw("in/N55E037.hgt", lks::testtiles::hgtBytes([](int, int) { return std::int16_t{5}; }));
    g.writeRaw("in/notes.tif", bytesOf("not a raster at all"));
    g.writeRaw("in/N55E038.hgt", std::vector<std::uint8_t>(1000));
    g.writeRaw("in/dem.hgt", lks::testtiles::hgtBytes([](int, int) { return std::int16_t{5}; }));
    lks::testtiles::writeZip(g.root() / "in" / "readme.zip", {{"readme.txt", bytesOf("hello")}});
    const double gt[6] = {0, 1, 0, 0, 0, -1};
    writeGeoTiff(g.root() / "in" / "plain.tif", 8, 8, gt, 0, GDT_Int16, [](int, int) { return 1; }, std::nullopt, false);

    struct Case { const char* file; const char* says; };
    for (const Case& t : {Case{"notes.tif", "GeoTIFF"}, Case{"plain.tif", "привязки"}, Case{"N55E038.hgt", "2884802"},
                          Case{"dem.hgt", "тайл"}, Case{"readme.zip", ".hgt"}, Case{"absent.tif", "Нет файла"}}) {
        try {
            lks::importTerrain({g.root() / "in" / "N55E037.hgt", g.root() / "in" / t.file}, g.root(), kWrite);
            ADD_FAILURE() << t.file << " accepted";
        } catch (const lks::Error& e) {
            EXPECT_NE(std::string(e.what()).find(t.says), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(g.root() / "SRTM3" / "N55E037.hgt.zip")) << t.file;
    }
    // An output folder that cannot be made.
    writeText(g.root() / "blocked", "a file where the folder should be");
    EXPECT_THROW(lks::importTerrain({g.root() / "in" / "N55E037.hgt"}, g.root() / "blocked", kWrite), lks::Error);
}

// Declares a coordinate system (any GDAL definition, e.g. a compound
// "EPSG:4326+6360") and a band unit on a GeoTIFF already written.
void declare(const fs::path& tif, const char* srs, const char* unit) {
    GDALDatasetH ds = GDALOpen(tif.c_str(), GA_Update);
    ASSERT_NE(ds, nullptr) << tif;
    if (srs) {
        OGRSpatialReferenceH h = OSRNewSpatialReference(nullptr);
        ASSERT_EQ(OSRSetFromUserInput(h, srs), OGRERR_NONE) << srs;
        GDALSetSpatialRef(ds, h);
        OSRDestroySpatialReference(h);
    }
    if (unit) GDALSetRasterUnitType(GDALGetRasterBand(ds, 1), unit);
    GDALClose(ds);
}

// A constant raster over N55E037 (30" pixels).
fs::path constantDem(const fs::path& tif, double value) {
    const double gt[6] = {37, 1.0 / 120, 0, 56, 0, -1.0 / 120};
    writeGeoTiff(tif, 120, 120, gt, 4326, GDT_Float32, [&](int, int) { return value; });
    return tif;
}

// Heights in feet, by the band's unit or by the vertical coordinate system,
// become metres (20014.75 ft: 6100 m as international feet, 6101 m as US
// survey feet); an unknown unit or a disagreement is refused by name.
TEST(GeoDataTerrain, HeightUnitsAreConvertedToMetresOrRefused) {
    struct Case {
        const char* srs;
        const char* unit;
        double value;
        int metres;          // the tile's height, or
        const char* says;    // the refusal names the unit
    };
    const Case cases[] = {
        {nullptr, nullptr, 2541, 2541, nullptr},                    // undeclared: metres
        {nullptr, "metre", 2541, 2541, nullptr},
        {nullptr, "m", 2541, 2541, nullptr},
        {nullptr, "ft", 20014.75, 6100, nullptr},
        {nullptr, "foot", 20014.75, 6100, nullptr},
        {nullptr, "US survey foot", 20014.75, 6101, nullptr},
        {nullptr, "ftUS", 20014.75, 6101, nullptr},
        {"EPSG:4326+6360", nullptr, 20014.75, 6101, nullptr},       // NAVD88 height (ftUS)
        {"EPSG:4326+8228", nullptr, 20014.75, 6100, nullptr},       // NAVD88 height (ft)
        {"EPSG:4326+5703", nullptr, 2541, 2541, nullptr},           // NAVD88 height (m)
        {nullptr, "cm", 254100, 0, "«cm»"},
        {nullptr, "dm", 25410, 0, "«dm»"},
        {"EPSG:4326+5754", nullptr, 8337, 0, "British foot (1936)"},  // Poolbeg height
        {"EPSG:4326+6360", "m", 2541, 0, "не совпадает"},
    };
    for (const Case& c : cases) {
        GeoDataDir g;
        const fs::path tif = constantDem(g.root() / "in" / "dem.tif", c.value);
        declare(tif, c.srs, c.unit);
        const std::string what = std::string(c.srs ? c.srs : "-") + " / " + (c.unit ? c.unit : "-");
        std::vector<std::string> notes;
        lks::ImportOptions opt;
        opt.notes = &notes;
        try {
            const auto written = lks::importTerrain({tif}, g.root(), kWrite, opt);
            ASSERT_EQ(c.says, nullptr) << what << ": accepted";
            ASSERT_EQ(written.size(), 1u) << what;
            const auto h = terrainTile(g, "N55E037");
            EXPECT_EQ(h[600 * 1201 + 600], c.metres) << what;
            // A conversion is said, metres are not.
            EXPECT_EQ(notes.size(), c.metres == 2541 ? 0u : 1u) << what;
            if (!notes.empty()) EXPECT_NE(notes[0].find("dem.tif"), std::string::npos) << notes[0];
        } catch (const lks::Error& e) {
            ASSERT_NE(c.says, nullptr) << what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("dem.tif"), std::string::npos) << e.what();
            EXPECT_FALSE(fs::exists(g.root() / "SRTM3")) << what;
        }
    }
}

// A height beyond −500…9000 m after conversion (centimetres taken as metres,
// a spike, feet taken for metres) refuses the tile instead of clamping it to
// ±32767: the message names the input, the tile and the extreme height; the
// tile that was there stays; other tiles of the input are written.
TEST(GeoDataTerrain, HeightsOutOfRangeRefuseTheTile) {
    struct Case {
        const char* unit;
        double value;
        const char* extreme;
    };
    for (const Case& c : {Case{nullptr, 254100, "254100 м"}, Case{nullptr, 9000.6, "9000.6 м"},
                          Case{nullptr, -501, "-501 м"}, Case{"ft", 32000, "9753.6 м"}}) {
        GeoDataDir g;
        g.addTerrain("N55E037", [](int, int) { return std::int16_t{77}; });
        const fs::path tif = constantDem(g.root() / "in" / "dem.tif", c.value);
        declare(tif, nullptr, c.unit);
        try {
            lks::importTerrain({tif}, g.root(), kWrite);
            ADD_FAILURE() << c.value << " accepted";
        } catch (const lks::Error& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("dem.tif"), std::string::npos) << m;
            EXPECT_NE(m.find("N55E037"), std::string::npos) << m;
            EXPECT_NE(m.find(c.extreme), std::string::npos) << m;
            EXPECT_NE(m.find("узлов: 1442401,"), std::string::npos) << m;  // every node of the tile
        }
        EXPECT_EQ(terrainTile(g, "N55E037")[600 * 1201 + 600], 77) << c.value;
    }
    // Within the bounds: the Dead Sea shore and the highest summit.
    for (double v : {-500.0, -430.0, 8849.0, 9000.0}) {
        GeoDataDir g;
        lks::importTerrain({constantDem(g.root() / "in" / "dem.tif", v)}, g.root(), kWrite);
        EXPECT_EQ(terrainTile(g, "N55E037")[600 * 1201 + 600], v);
    }

    // Two tiles, a spike in the eastern one: the western is written, the
    // eastern named; the command line says so and exits 2.
    GeoDataDir g;
    const double gt[6] = {37, 1.0 / 120, 0, 56, 0, -1.0 / 120};
    const fs::path two = g.root() / "in" / "two.tif";
    writeGeoTiff(two, 240, 120, gt, 4326, GDT_Int16, [](int c, int r) { return c == 200 && r == 60 ? 32767 : 150; });
    std::vector<std::string> refused;
    lks::ImportOptions opt;
    opt.refused = &refused;
    const auto written = lks::importTerrain({two}, g.root(), kWrite, opt);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tile, "N55E037");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("N55E038"), std::string::npos) << refused[0];
    EXPECT_NE(refused[0].find("32767"), std::string::npos) << refused[0];
    EXPECT_EQ(filesIn(g.root() / "SRTM3"), std::set<std::string>{"N55E037.hgt.zip"});
    // An .hgt tile is held to the same bounds.
    g.writeRaw("in/N10E010.hgt", lks::testtiles::hgtBytes([](int k, int c) { return std::int16_t(k == 5 && c == 5 ? -9999 : 10); }));
    EXPECT_THROW(lks::importTerrain({g.root() / "in" / "N10E010.hgt"}, g.root(), kWrite), lks::Error);
    EXPECT_FALSE(fs::exists(g.root() / "SRTM3" / "N10E010.hgt.zip"));
}

// Rasters LKS reads in part or in another frame say so: band 1 of several is
// used, and longitudes counted 0–360° east of 180° are the western
// hemisphere; a raster across 180° is refused by its longitudes.
TEST(GeoDataTerrain, BandsAndLongitudesBeyond180AreSaid) {
    struct Case {
        const char* name;
        double west;       // raster's west edge, 1° wide, 30" pixels
        int bands;
        const char* tile;  // the tile written, or nullptr: refused
        const char* says;  // in the note or the refusal
    };
    for (const Case& c : {Case{"three bands", 37, 3, "N55E037", "каналов 3"},
                          Case{"0-360", 190, 1, "N55W170", "190…191° прочитаны как -170…-169°"},
                          Case{"on 180", 180, 1, "N55W180", "прочитаны как -180…-179°"},
                          Case{"across 180", 179.5, 1, nullptr, "пересекают 180-й меридиан"}}) {
        GeoDataDir g;
        const double gt[6] = {c.west, 1.0 / 120, 0, 56, 0, -1.0 / 120};
        const fs::path tif = g.root() / "in" / "dem.tif";
        lks::testgeo::writeBands(tif, 120, 120, gt, c.bands, GDT_Int16, [](int b, int, int) { return 100 * b; });
        std::vector<std::string> notes;
        lks::ImportOptions opt;
        opt.notes = &notes;
        try {
            const auto written = lks::importTerrain({tif}, g.root(), kWrite, opt);
            ASSERT_NE(c.tile, nullptr) << c.name << ": accepted";
            ASSERT_EQ(written.size(), 1u) << c.name;
            EXPECT_EQ(written[0].tile, c.tile) << c.name;
            EXPECT_EQ(terrainTile(g, c.tile)[600 * 1201 + 600], 100) << c.name;
            ASSERT_EQ(notes.size(), 1u) << c.name;
            EXPECT_NE(notes[0].find(c.says), std::string::npos) << notes[0];
            EXPECT_NE(notes[0].find("dem.tif"), std::string::npos) << notes[0];
        } catch (const lks::Error& e) {
            ASSERT_EQ(c.tile, nullptr) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // A raster of the E179 tile reaching half a pixel beyond 180° is on this side.
    GeoDataDir g;
    const double gt[6] = {179 - 0.5 / 120, 1.0 / 120, 0, 56 + 0.5 / 120, 0, -1.0 / 120};
    lks::testgeo::writeBands(g.root() / "in" / "e179.tif", 121, 121, gt, 1, GDT_Int16, [](int, int, int) { return 5; });
    std::vector<std::string> notes;
    lks::ImportOptions opt;
    opt.notes = &notes;
    const auto written = lks::importTerrain({g.root() / "in" / "e179.tif"}, g.root(), kWrite, opt);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tile, "N55E179");
    EXPECT_EQ(written[0].voids, 0u);
    EXPECT_TRUE(notes.empty());
}

TEST(GeoDataLandCover, BandsAndLongitudesBeyond180AreSaid) {
    GeoDataDir g;
    const double gt[6] = {190, 1.0 / 120, 0, 56, 0, -1.0 / 120};
    const fs::path tif = g.root() / "in" / "wc.tif";
    lks::testgeo::writeBands(tif, 120, 120, gt, 2, GDT_Byte, [](int b, int, int) { return b == 1 ? 80 : 10; });
    std::vector<std::string> notes;
    lks::ImportOptions opt;
    opt.notes = &notes;
    const auto written = lks::importLandCover({tif}, *lks::findLandCoverScheme("worldcover"), 120, g.root(), kWrite, opt);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tile, "N55W170");
    EXPECT_EQ(coverTile(g, "N55W170", 120)[60 * 121 + 60], 0);  // water, from band 1
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("каналов 2"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("прочитаны как -170…-169°"), std::string::npos) << notes[1];
}

// WorldCover codes at 1/1200° over N55E037 into 1/120° cells (10 x 10 pixels each).
TEST(GeoDataLandCover, MostFrequentClassWithTiesNodataAndUnmappedCodes) {
    GeoDataDir g;
    // Cell (3, c) covers pixel rows 25..34 and columns 10c-5 .. 10c+4.
    auto code = [](int col, int row) -> double {
        if (row < 25 || row > 34 || col < 25 || col > 74) return 40;  // cropland
        const int c = (col + 5) / 10, i = (row - 25) * 10 + (col + 5) % 10;  // i: 0..99 within the cell
        switch (c) {
            case 3: return i < 60 ? 10 : 40;   // trees 60 : cropland 40
            case 4: return i < 50 ? 30 : 40;   // grassland 50 : cropland 50, a tie
            case 5: return i < 70 ? 255 : 80;  // nodata 70 : water 30
            case 6: return i < 60 ? 77 : 50;   // unmapped 60 : built-up 40
            default: return 255;               // nodata only
        }
    };
    const double gt[6] = {37, 1.0 / 1200, 0, 56, 0, -1.0 / 1200};
    const fs::path tif = g.root() / "in" / "wc.tif";
    writeGeoTiff(tif, 1200, 1200, gt, 4326, GDT_Byte, code, 255.0);

    const auto written = lks::importLandCover({tif}, *lks::findLandCoverScheme("worldcover"), 120, g.root(), kWrite);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].noData, 1u);
    const auto t = coverTile(g, "N55E037", 120);
    const lks::HeightGrid grid = lks::loadHeightGrid(inside(55, 37), g.path());
    const int want[] = {5, 10, 0, 15, 15, 11};
    for (int c = 3; c <= 8; ++c) {
        EXPECT_EQ(t[3 * 121 + c], want[c - 3]) << "cell " << c;
        EXPECT_EQ(grid.cover(1200 - 30, 10 * c), want[c - 3]) << "cell " << c;
    }
    EXPECT_EQ(t[0], 11);          // corner cells have pixels on one side only
    EXPECT_EQ(t[121 * 121 - 1], 11);
}

// ESA CCI-like 1/360° pixels into 1/1200° cells: each sample takes the pixel it lies in.
TEST(GeoDataLandCover, CoarseSourceGivesThePixelUnderEachSample) {
    GeoDataDir g;
    const int codes[] = {10, 50, 70, 210, 190};
    const int classes[] = {11, 2, 1, 0, 13};
    const double gt[6] = {37, 1.0 / 360, 0, 56, 0, -1.0 / 360};
    const fs::path tif = g.root() / "in" / "cci.tif";
    writeGeoTiff(tif, 360, 360, gt, 4326, GDT_Byte, [&](int c, int r) { return codes[(c + 2 * r) % 5]; });

    const auto written = lks::importLandCover({tif}, *lks::findLandCoverScheme("ESA-CCI"), 1200, g.root(), kWrite);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].noData, 0u);
    const auto t = coverTile(g, "N55E037", 1200);
    for (int k = 1; k < 1200; k += 29)
        for (int c = 1; c < 1200; c += 31) {
            if (k % 10 == 0 || c % 10 == 0) continue;  // on a pixel edge
            EXPECT_EQ(t[k * 1201 + c], classes[(c * 3 / 10 + 2 * (k * 3 / 10)) % 5]) << k << "," << c;
        }
}

// A UTM raster (west half trees, east half water) and a later WGS 84 patch
// over an older tile at another resolution.
TEST(GeoDataLandCover, UtmSourceLaterInputWinsOverTheOldTile) {
    GeoDataDir g;
    g.addLandCover("N55E038", std::vector<std::uint8_t>(121 * 121, 12));
    double e0 = 0, n0 = 0;
    lks::testgeo::utmFromLonLat(32637, 38.5, 55.5, e0, n0);
    const double gt[6] = {e0 - 15000, 30, 0, n0 + 15000, 0, -30};
    const fs::path utm = g.root() / "in" / "utm.tif";
    writeGeoTiff(utm, 1000, 1000, gt, 32637, GDT_Byte, [](int c, int) { return c < 500 ? 10 : 80; });
    const double gt2[6] = {38.55, 1.0 / 3600, 0, 55.55, 0, -1.0 / 3600};
    const fs::path patch = g.root() / "in" / "patch.tif";
    writeGeoTiff(patch, 360, 360, gt2, 4326, GDT_Byte, [](int, int) { return 40; });

    const auto written = lks::importLandCover({utm, patch}, *lks::findLandCoverScheme("worldcover"), 360, g.root(), kWrite);
    ASSERT_EQ(written.size(), 1u);
    const auto t = coverTile(g, "N55E038", 360);
    auto at = [&](double lat, double lon) {
        return t[static_cast<std::size_t>(std::lround((56 - lat) * 360)) * 361 + static_cast<std::size_t>(std::lround((lon - 38) * 360))];
    };
    EXPECT_EQ(at(55.5, 38.4), 5);   // trees
    EXPECT_EQ(at(55.6, 38.6), 0);   // water
    EXPECT_EQ(at(55.5, 38.6), 11);  // the later patch: cropland
    EXPECT_EQ(at(55.1, 38.1), 12);  // neither input: the old tile
}

TEST(GeoDataLandCover, ConstantTilesKeepExistingUnlessOverwritten) {
    GeoDataDir g;
    g.addLandCover("N55E037", std::vector<std::uint8_t>(121 * 121, 4));
    const TileRange r = lks::tilesOfArea({56, 55, 37, 38});  // 2 x 2 tiles, as the loader takes them
    auto w = lks::writeConstantLandCover(11, r, 1200, false, g.root(), kWrite);
    EXPECT_EQ(w, (std::vector<std::string>{"N55E038", "N56E037", "N56E038"}));
    EXPECT_EQ(coverTile(g, "N55E037", 120)[60], 4);
    EXPECT_EQ(coverTile(g, "N56E038", 1200)[777], 11);
    w = lks::writeConstantLandCover(15, r, 120, true, g.root(), kWrite);
    EXPECT_EQ(w.size(), 4u);
    const lks::HeightGrid grid = lks::loadHeightGrid({56.5, 55.5, 37.5, 38.5}, g.path());
    EXPECT_EQ(grid.cover(0, 0), 15);
    EXPECT_EQ(grid.cover(grid.rowSpan, grid.colSpan), 15);
}

TEST(GeoDataLandCover, UserTablesAndSchemeNames) {
    GeoDataDir g;
    writeText(g.root() / "t.csv", "code,class\r\n# my product\r\n1,11\r\n2;0\r\n\r\n300,13\r\n");
    const auto t = lks::readLandCoverTable(g.root() / "t.csv");
    const auto lut = t.lookup();
    EXPECT_EQ(lut[1], 11);
    EXPECT_EQ(lut[2], 0);
    EXPECT_EQ(lut[300], 13);
    EXPECT_EQ(lut[3], 15);  // unmapped: no data, never water
    // Trailing empty columns, as a spreadsheet writes them, hold nothing.
    writeText(g.root() / "trailing.csv", "1,11,\r\n2;0;;\r\n");
    EXPECT_EQ(lks::readLandCoverTable(g.root() / "trailing.csv").lookup()[2], 0);

    struct Case { const char* text; const char* says; };
    // A header is told by its words: a bad first line is named like any other.
    for (const Case& c : {Case{"1,11\n1,12\n", "строке 1"}, Case{"1,16\n", "класс 0–15"}, Case{"1,2\nx,3\n", "строка 2"},
                          Case{"# nothing\n", "пуста"}, Case{"1,abc\n2,3\n", "строка 1"}, Case{"1,-1\n2,3\n", "строка 1"},
                          Case{"# a comment\n1,abc\n", "строка 2"}, Case{"abc,1\n", "строка 1"},
                          Case{"code,class\n", "пуста"}, Case{"code,class\nvalue,lks\n", "строка 2"},
                          // A third column is never ignored: it may be the class meant.
                          Case{"1,2,11\n", "строка 1: лишние столбцы"}, Case{"code,class,name\n10,5,Trees\n", "строка 2: лишние"},
                          Case{"1,11\n2;0;5\n", "строка 2: лишние"}, Case{"1,11\n2\t0\t \tx\n", "строка 2: лишние"}}) {
        writeText(g.root() / "bad.csv", c.text);
        try {
            lks::readLandCoverTable(g.root() / "bad.csv");
            ADD_FAILURE() << c.text;
        } catch (const lks::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_NE(lks::findLandCoverScheme("WorldCover"), nullptr);
    for (const char* n : {"cgls-lc100", "esa-cci", "modis-igbp"}) EXPECT_NE(lks::findLandCoverScheme(n), nullptr) << n;
    EXPECT_EQ(lks::findLandCoverScheme("corine"), nullptr);
    for (const auto& s : lks::landCoverSchemes())
        for (const auto& e : s.entries) EXPECT_LE(e.lksClass, 15) << s.name << " " << e.code;
}

// ---- ITU maps ----------------------------------------------------------------

struct ItuPackage {
    // The ITU's spelling of the names, and maps LKS does not use.
    static std::string grid(int map, double spacing) {
        return lks::testgeo::ituGrid(spacing, [map](int r, int c) { return map * 100 + r + c * 0.001; });
    }
    // TropoClim: 360 x 720 climate zones.
    static std::string zones(int zone) {
        std::string t;
        for (int r = 0; r < 360; ++r) {
            for (int c = 0; c < 720; ++c) t += std::to_string(zone) + (c + 1 < 720 ? " " : "\n");
        }
        return t;
    }
    // With `fullModel` the five maps of sub-models 3 and 4 too; `brokenMap`
    // spoils one map by name.
    static fs::path build(const fs::path& dir, const std::string& brokenMap = "", bool dropH0 = false,
                          bool fullModel = false) {
        const char* rain[] = {"Esarain_Pr6_v5.txt", "Esarain_Mt_v5.txt", "Esarain_Beta_v5.txt"};
        const char* other[] = {"h0.txt", "surfwv_50_fixed.txt", "DN_Median.txt", "DN_SupSlope.txt", "DN_SubSlope.txt", "dndz_01.txt"};
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> inner, outer;
        for (int i = 0; i < 3; ++i) outer.push_back({std::string("P2001/rain/") + rain[i], bytesOf(grid(i, 1.125))});
        for (int i = 0; i < 6; ++i) {
            if (dropH0 && i == 0) continue;
            std::string text = grid(3 + i, 1.5);
            if (brokenMap == other[i]) text.replace(text.find('\t'), 1, "\tx1\t");
            inner.push_back({other[i], bytesOf(text)});
        }
        if (fullModel) {
            const char* foEs[] = {"FoEs0.1.txt", "FoEs01.txt", "FoEs10.txt", "FoEs50.txt"};
            for (int i = 0; i < 4; ++i) inner.push_back({foEs[i], bytesOf(grid(20 + i, 1.5))});
            inner.push_back({"TropoClim.txt", bytesOf(brokenMap == "TropoClim.txt" ? zones(7) : zones(4))});
        }
        inner.push_back({"Esarain_Mt_v5.dat", bytesOf("not used")});
        lks::testtiles::writeZip(dir / "inner.zip", inner);
        outer.push_back({"P2001/maps.zip", bytesOf(lks::testgeo::readText(dir / "inner.zip"))});
        outer.push_back({"P2001/readme.txt", bytesOf("maps")});
        const fs::path pkg = dir / "R-REC-P.2001.zip";
        lks::testtiles::writeZip(pkg, outer);
        return pkg;
    }
};

TEST(GeoDataItu, NineMapsFromANestedPackageReadBackByTheModel) {
    GeoDataDir g;
    const fs::path pkg = ItuPackage::build(g.root() / "dl");
    const auto found = lks::importItuMaps(pkg, g.root() / "GeoData", kWrite);
    ASSERT_EQ(found.size(), 9u);
    EXPECT_EQ(found[0].name, "ITU/ESARAIN_PR6_v5.txt");
    EXPECT_NE(found[0].origin.find("Esarain_Pr6_v5.txt"), std::string::npos);
    EXPECT_EQ(filesIn(g.root() / "GeoData" / "ITU").size(), 9u);
    // On grid nodes the reader returns the node: row 4 of the 1.5° maps is 84 N, column 10 is 15 E.
    const auto m = lks::readGeoMaps(84, 15, (g.root() / "GeoData").string() + "/");
    EXPECT_NEAR(m.isotherm0Km, 300 + 4 + 0.010, 1e-9);
    EXPECT_NEAR(m.dNdz01, 800 + 4 + 0.010, 1e-9);
    EXPECT_NEAR(lks::gridValue((g.root() / "GeoData/ITU/ESARAIN_BETA_v5.txt").string(), 1.125, 90 - 1.125 * 3, 1.125 * 7),
                200 + 3 + 0.007, 1e-9);
    // A folder works the same.
    const auto fromFolder = lks::importItuMaps(g.root() / "dl", g.root() / "GeoData2", kWrite);
    EXPECT_EQ(fromFolder.size(), 9u);
    // With the full model's five maps in the package, all fourteen, read back as the full model reads them.
    const fs::path full = ItuPackage::build(g.root() / "dl-full", "", false, true);
    const auto all = lks::importItuMaps(full, g.root() / "GeoData3", kWrite);
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(all[13].name, "ITU/TropoClim.txt");
    const lks::FullModelMaps maps = lks::loadFullModelMaps((g.root() / "GeoData3").string() + "/");
    EXPECT_EQ(maps.tropoClim.at(55.75, 37.6), 4);
    EXPECT_NEAR(maps.foEs[3].at(84, 15), 2300 + 4 + 0.010, 1e-9);
}

TEST(GeoDataItu, MissingOrMalformedMapIsNamedAndNothingWritten) {
    GeoDataDir g;
    struct Case { const char* broken; bool dropH0; const char* says; };
    for (const Case& c : {Case{"dndz_01.txt", false, "dndz_01.txt"}, Case{"", true, "h0.txt"},
                          Case{"TropoClim.txt", false, "TropoClim.txt"}}) {
        const fs::path dir = g.root() / (std::string("dl-") + (c.dropH0 ? "drop" : "bad") + c.broken);
        const fs::path pkg = ItuPackage::build(dir, c.broken, c.dropH0, true);
        try {
            lks::importItuMaps(pkg, g.root() / "GeoData", kWrite);
            ADD_FAILURE() << c.says;
        } catch (const lks::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_TRUE(filesIn(g.root() / "GeoData" / "ITU").empty());
    }
    // A grid of the wrong size is malformed too.
    writeText(g.root() / "short" / "h0.txt", "1 2 3");
    EXPECT_THROW(lks::checkGridFile((g.root() / "short" / "h0.txt").string(), 1.5), lks::Error);
}

// ---- check -------------------------------------------------------------------

void writeMaps(const fs::path& geoData) {
    for (const lks::GridSpec& s : lks::kGeoMapFiles) writeText(geoData / s.fileName, ItuPackage::grid(1, s.spacingDeg));
}

TEST(GeoDataCheck, SaysWhatIsCompleteMissingOrBroken) {
    GeoDataDir g;
    writeMaps(g.root());
    g.addTerrain("N55E037", [](int, int) { return std::int16_t{100}; });
    g.addTerrain("N55E038", std::vector<std::uint8_t>(1000));  // too short
    g.addLandCover("N55E038", std::vector<std::uint8_t>(361 * 361, 5));
    const TileRange r = lks::tilesOfArea({55.5, 55.2, 37.5, 38.5});

    auto report = lks::checkGeoData(g.root(), r);
    EXPECT_EQ(report.exitCode(), 2);
    ASSERT_EQ(report.items.size(), 9u + 4u + 5u);
    EXPECT_EQ(report.items[8].state, DataState::Ok);
    EXPECT_EQ(report.items[9].state, DataState::Ok);        // SRTM3 N55E037
    EXPECT_EQ(report.items[10].state, DataState::Broken);   // SRTM3 N55E038
    EXPECT_NE(report.items[10].detail.find("слишком короткий"), std::string::npos) << report.items[10].detail;
    EXPECT_EQ(report.items[11].state, DataState::Missing);  // LCV N55E037
    EXPECT_EQ(report.items[12].detail, "361 x 361");
    // Last the full model's five maps: missing, but sub-model 1 does not need them.
    for (int i = 13; i < 18; ++i) {
        EXPECT_EQ(report.items[i].state, DataState::Missing) << report.items[i].name;
        EXPECT_TRUE(report.items[i].fullModelOnly) << report.items[i].name;
    }
    EXPECT_EQ(report.items[17].name, "TropoClim.txt");

    g.addTerrain("N55E038", [](int, int) { return std::int16_t{100}; });
    EXPECT_EQ(lks::checkGeoData(g.root(), r).exitCode(), 1);
    g.addLandCover("N55E037", std::vector<std::uint8_t>(121 * 121, 5));
    EXPECT_EQ(lks::checkGeoData(g.root(), r).exitCode(), 0);

    writeText(g.root() / "ITU" / "h0.txt", "1 2 x");
    report = lks::checkGeoData(g.root(), std::nullopt);
    EXPECT_EQ(report.exitCode(), 2);
    EXPECT_EQ(report.items[3].state, DataState::Broken);
    EXPECT_EQ(report.items.size(), 9u + 2u + 2u + 5u);  // only the archives present
    fs::remove(g.root() / "ITU" / "h0.txt");
    EXPECT_EQ(lks::checkGeoData(g.root(), std::nullopt).exitCode(), 1);

    // A full model's map present must be well-formed: a zone out of 0…6 is broken.
    writeMaps(g.root());
    for (const lks::GridSpec& s : lks::kSporadicEMapFiles) writeText(g.root() / s.fileName, ItuPackage::grid(2, 1.5));
    writeText(g.root() / lks::kTropoClimFile, ItuPackage::zones(3));
    report = lks::checkGeoData(g.root(), r);
    EXPECT_EQ(report.exitCode(), 0);
    EXPECT_EQ(report.items.back().state, DataState::Ok) << report.items.back().detail;
    writeText(g.root() / lks::kTropoClimFile, ItuPackage::zones(9));
    report = lks::checkGeoData(g.root(), r);
    EXPECT_EQ(report.exitCode(), 2);
    EXPECT_EQ(report.items.back().state, DataState::Broken);
    EXPECT_NE(report.items.back().detail.find("«9»"), std::string::npos) << report.items.back().detail;
}

// ---- real tiles through GDAL ---------------------------------------------------

// A real SRTM3 tile as GDAL reads it, straight from its archive.
std::string realTileSource(const std::string& tile) {
    return "/vsizip/" + (lks::testdata::geoDataDir() / "SRTM3" / (tile + ".hgt.zip")).string() + "/" + tile + ".hgt";
}

std::vector<std::uint8_t> realTileBytes(const std::string& tile) {
    std::vector<std::uint8_t> b;
    EXPECT_TRUE(lks::readTerrainTile(lks::terrainArchivePath(lks::testdata::geoDataPath(), tile), tile, b)) << tile;
    return b;
}

// gdal_translate / gdalwarp / gdalbuildvrt with command-line arguments.
void gdalUtility(const std::string& tool, const std::vector<std::string>& sources, const fs::path& dst,
                 std::vector<std::string> args) {
    GDALAllRegister();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<GDALDatasetH> in;
    for (const auto& s : sources) in.push_back(GDALOpen(s.c_str(), GA_ReadOnly));
    for (auto* h : in) ASSERT_NE(h, nullptr);
    int err = 0;
    GDALDatasetH out = nullptr;
    if (tool == "translate") {
        GDALTranslateOptions* o = GDALTranslateOptionsNew(argv.data(), nullptr);
        out = GDALTranslate(dst.c_str(), in[0], o, &err);
        GDALTranslateOptionsFree(o);
    } else if (tool == "warp") {
        GDALWarpAppOptions* o = GDALWarpAppOptionsNew(argv.data(), nullptr);
        out = GDALWarp(dst.c_str(), nullptr, static_cast<int>(in.size()), in.data(), o, &err);
        GDALWarpAppOptionsFree(o);
    } else {
        GDALBuildVRTOptions* o = GDALBuildVRTOptionsNew(argv.data(), nullptr);
        out = GDALBuildVRT(dst.c_str(), static_cast<int>(in.size()), in.data(), nullptr, o, &err);
        GDALBuildVRTOptionsFree(o);
    }
    ASSERT_NE(out, nullptr) << tool << " " << dst;
    GDALClose(out);
    for (auto* h : in) GDALClose(h);
}

// Rasters holding exactly the heights of a real tile (with its 16 358 voids)
// on the 3" nodes import byte for byte: the same grid in several encodings,
// a 1" raster whose pixel centres include every node, and a two-tile mosaic.
TEST(GeoDataTerrain, RealTileOnTheNodesImportsByteForByte) {
    LKS_REQUIRE_SRTM();
    if (!fs::exists(lks::testdata::geoDataDir() / "SRTM3" / "N40E020.hgt.zip") ||
        !fs::exists(lks::testdata::geoDataDir() / "SRTM3" / "N40E021.hgt.zip"))
        GTEST_SKIP() << "N40E020 and N40E021 not found under " << lks::testdata::geoDataDir();
    const std::vector<std::uint8_t> want = realTileBytes("N40E020");
    std::size_t voids = 0;
    for (std::size_t i = 0; i < want.size(); i += 2) voids += want[i] == 0x80 && want[i + 1] == 0;
    ASSERT_GT(voids, 10000u);

    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.17g", v);
        return std::string(b);
    };
    const std::string one = num(1.0 / 3600);
    struct Case {
        const char* name;
        const char* tool;
        std::vector<std::string> args;
        bool mosaic = false;
    };
    const Case cases[] = {
        {"int16.tif", "translate", {}},
        {"area.tif", "translate", {"-mo", "AREA_OR_POINT=Area"}},
        {"point.tif", "translate", {"-mo", "AREA_OR_POINT=Point"}},
        {"no-nodata.tif", "translate", {"-a_nodata", "none"}},
        {"float-9999.tif", "warp", {"-ot", "Float32", "-dstnodata", "-9999", "-co", "COMPRESS=DEFLATE"}},
        {"one-arcsec.tif", "warp",
         {"-r", "bilinear", "-et", "0", "-tr", one, one, "-te", num(20 - 0.5 / 3600), num(40 - 0.5 / 3600),
          num(21 + 0.5 / 3600), num(41 + 0.5 / 3600)}},
        {"mosaic.vrt", "vrt", {}, true},
    };
    for (const Case& c : cases) {
        GeoDataDir g;
        const fs::path in = g.root() / "in" / c.name;
        fs::create_directories(in.parent_path());
        std::vector<std::string> sources = {realTileSource("N40E020")};
        if (c.mosaic) sources.push_back(realTileSource("N40E021"));
        gdalUtility(c.tool, sources, in, c.args);
        std::vector<std::string> skipped;
        lks::ImportOptions opt;
        opt.skipped = &skipped;
        const auto written = lks::importTerrain({in}, g.root(), kWrite, opt);
        ASSERT_EQ(written.size(), c.mosaic ? 2u : 1u) << c.name;
        EXPECT_TRUE(skipped.empty()) << c.name;
        EXPECT_EQ(written[0].voids, voids) << c.name;
        std::vector<std::uint8_t> got;
        ASSERT_TRUE(lks::readTerrainTile(lks::terrainArchivePath(g.path(), "N40E020"), "N40E020", got));
        std::size_t differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differ += got[i] != want[i];
        EXPECT_EQ(differ, 0u) << c.name;
        if (c.mosaic) {
            std::vector<std::uint8_t> east;
            ASSERT_TRUE(lks::readTerrainTile(lks::terrainArchivePath(g.path(), "N40E021"), "N40E021", east));
            EXPECT_TRUE(east == realTileBytes("N40E021")) << c.name;
        }
    }
}

// Tiles of a 1" DEM laid out as the Copernicus DEM lays them out (3600 x 3600
// pixel centres from the north-west corner on, without the east column and
// the south row): two neighbours meet exactly on their shared column, in
// either order, because a value carried out from a raster's edge pixels never
// replaces one that another raster has on a pixel centre.
TEST(GeoDataTerrain, OneArcsecondTilesMeetExactlyOnTheirSharedEdge) {
    LKS_REQUIRE_SRTM();
    if (!fs::exists(lks::testdata::geoDataDir() / "SRTM3" / "N40E020.hgt.zip") ||
        !fs::exists(lks::testdata::geoDataDir() / "SRTM3" / "N40E021.hgt.zip"))
        GTEST_SKIP() << "N40E020 and N40E021 not found under " << lks::testdata::geoDataDir();
    auto num = [](double v) {
        char b[32];
        std::snprintf(b, sizeof b, "%.17g", v);
        return std::string(b);
    };
    GeoDataDir g;
    const fs::path in = g.root() / "in";
    fs::create_directories(in);
    gdalUtility("vrt", {realTileSource("N40E020"), realTileSource("N40E021")}, in / "both.vrt", {});
    const double h = 0.5 / 3600;
    for (int lon : {20, 21})
        gdalUtility("warp", {(in / "both.vrt").string()}, in / ("cop" + std::to_string(lon) + ".tif"),
                    {"-r", "bilinear", "-et", "0", "-tr", num(1.0 / 3600), num(1.0 / 3600), "-te", num(lon - h),
                     num(40 + h), num(lon + 1 - h), num(41 + h)});
    const auto want = realTileBytes("N40E020");
    for (bool eastFirst : {true, false}) {
        GeoDataDir out;
        const std::vector<fs::path> inputs = eastFirst ? std::vector<fs::path>{in / "cop21.tif", in / "cop20.tif"}
                                                       : std::vector<fs::path>{in / "cop20.tif", in / "cop21.tif"};
        lks::importTerrain(inputs, out.root(), kWrite);
        std::vector<std::uint8_t> got;
        ASSERT_TRUE(lks::readTerrainTile(lks::terrainArchivePath(out.path(), "N40E020"), "N40E020", got));
        std::size_t differ = 0;
        for (int k = 0; k < 1200; ++k)  // the south row has no raster on its centres
            for (int c = 0; c <= 1200; ++c) {
                const std::size_t i = 2 * (static_cast<std::size_t>(k) * 1201 + c);
                differ += got[i] != want[i] || got[i + 1] != want[i + 1];
            }
        EXPECT_EQ(differ, 0u) << (eastFirst ? "east tile first" : "west tile first");
    }
}

// A tile warped into UTM reaches a few metres into its eight neighbours: they
// are not written (the loader would fill their voids from the previous
// sample), and the command names them.
TEST(GeoDataTerrain, NeighboursTheSourceBarelyTouchesAreSkipped) {
    LKS_REQUIRE_SRTM();
    if (!fs::exists(lks::testdata::geoDataDir() / "SRTM3" / "N40E020.hgt.zip"))
        GTEST_SKIP() << "N40E020 not found under " << lks::testdata::geoDataDir();
    GeoDataDir g;
    const fs::path utm = g.root() / "in" / "utm.tif";
    fs::create_directories(utm.parent_path());
    gdalUtility("warp", {realTileSource("N40E020")}, utm, {"-t_srs", "EPSG:32634", "-tr", "90", "90", "-r", "bilinear"});
    std::vector<std::string> skipped;
    lks::ImportOptions opt;
    opt.skipped = &skipped;
    const auto written = lks::importTerrain({utm}, g.root(), kWrite, opt);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tile, "N40E020");
    EXPECT_EQ(filesIn(g.root() / "SRTM3"), std::set<std::string>{"N40E020.hgt.zip"});
    EXPECT_GE(skipped.size(), 3u);
    for (const auto& t : skipped) EXPECT_NE(t, "N40E020");
    // Warped twice (to UTM and back), the heights stay close to the source.
    const auto want = realTileBytes("N40E020");
    const auto got = terrainTile(g, "N40E020");
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto w = static_cast<std::int16_t>(static_cast<std::uint16_t>(want[2 * i] << 8 | want[2 * i + 1]));
        if (w == kVoid || got[i] == kVoid) continue;
        sum += std::fabs(double(got[i]) - w);
        ++n;
    }
    ASSERT_GT(n, 1000000u);
    EXPECT_LT(sum / n, 10.0);

    // The command line says which were skipped.
    const fs::path log = g.root() / "log.txt";
    const std::string cmd = std::string("\"") + LKS_CALC_EXE + "\" geodata terrain \"" + utm.string() + "\" -o \"" +
                            (g.root() / "cli").string() + "\" >\"" + log.string() + "\" 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = lks::testgeo::readText(log);
    EXPECT_NE(text.find("skipped " + skipped[0]), std::string::npos) << text;
    EXPECT_NE(text.find("wrote"), std::string::npos) << text;
}

// A tile of voids with a few heights reads as made-up terrain (the loader
// fills voids from the previous sample): the check says so and counts it as
// missing data; a tile with some voids stays ok.
TEST(GeoDataCheck, MostlyVoidTilesAreFlagged) {
    GeoDataDir g;
    writeMaps(g.root());
    g.addTerrain("N10E020", [](int k, int) { return k < 12 ? std::int16_t{300} : kVoid; });
    g.addTerrain("N10E021", [](int k, int) { return k < 700 ? std::int16_t{300} : kVoid; });
    g.addLandCover("N10E020", std::vector<std::uint8_t>(121 * 121, 5));
    g.addLandCover("N10E021", std::vector<std::uint8_t>(121 * 121, 5));
    const auto report = lks::checkGeoData(g.root(), lks::tilesOfArea({10.5, 10.2, 20.5, 21.5}));
    ASSERT_EQ(report.items.size(), 9u + 4u + 5u);
    EXPECT_EQ(report.items[9].state, DataState::MostlyVoid) << report.items[9].detail;
    EXPECT_NE(report.items[9].detail.find("99"), std::string::npos) << report.items[9].detail;
    EXPECT_EQ(report.items[10].state, DataState::Ok) << report.items[10].detail;
    EXPECT_EQ(report.exitCode(), 1);
}

// A terrain tile whose edge row or column is void from end to end (a lone
// tile of a DEM laid out without its south row and east column) reads there
// as the sample before each void in the file, not as a western neighbour:
// the check names the rows and columns.
TEST(GeoDataCheck, VoidEdgeRowsAndColumnsAreNamed) {
    struct Case {
        std::function<std::int16_t(int, int)> sample;
        std::vector<const char*> says;
        const char* never;
    };
    const Case cases[] = {
        {[](int k, int c) { return k == 1200 ? kVoid : std::int16_t(k == 7 && c == 9 ? kVoid : 300); },
         {"1202 void samples", "row 1200 (south edge)"}, "western"},
        {[](int k, int c) { return k == 1200 || c == 1200 ? kVoid : std::int16_t{300}; },
         {"2401 void samples", "row 1200 (south edge), column 1200 (east edge)"}, "western"},
        {[](int k, int c) { return c <= 2 || k == 0 || (k >= 600 && k <= 601) ? kVoid : std::int16_t{300}; },
         {"row 0 (north edge), rows 600–601", "columns 0–2 (west edge)"}, "western"},
        {[](int k, int c) { return k == 7 && c < 1200 ? kVoid : std::int16_t{300}; },
         {"1200 void samples (filled from the western neighbour)"}, "throughout"},
    };
    for (const Case& c : cases) {
        GeoDataDir g;
        g.addTerrain("N10E020", c.sample);
        const auto report = lks::checkGeoData(g.root(), lks::tilesOfArea({10.5, 10.2, 20.5, 20.6}));
        const lks::CheckItem& t = report.items[9];
        EXPECT_EQ(t.state, DataState::Ok) << t.detail;
        for (const char* s : c.says) EXPECT_NE(t.detail.find(s), std::string::npos) << t.detail;
        EXPECT_EQ(t.detail.find(c.never), std::string::npos) << t.detail;
    }
}

// Land cover has the rules of terrain, class 15 ("no data") being its void:
// a tile the inputs leave almost all class 15 is skipped, one more than half
// class 15 is written and checked as voids.
TEST(GeoDataLandCover, TilesOfMostlyNoDataAreSkippedOrFlagged) {
    struct Case {
        int noDataRows;  // of 120 pixel rows, from the north
        bool written;
        DataState state;
    };
    for (const Case& c : {Case{120, false, DataState::Missing}, Case{119, true, DataState::MostlyVoid},
                          Case{90, true, DataState::MostlyVoid}, Case{12, true, DataState::Ok}}) {
        GeoDataDir g;
        writeMaps(g.root());
        g.addTerrain("N55E037", [](int, int) { return std::int16_t{100}; });
        const double gt[6] = {37, 1.0 / 120, 0, 56, 0, -1.0 / 120};
        const fs::path tif = g.root() / "in" / "wc.tif";
        // WorldCover 0 is its "No data" (class 15); one pixel of trees stays in the 120-row case.
        writeGeoTiff(tif, 120, 120, gt, 4326, GDT_Byte,
                     [&](int col, int row) { return row < c.noDataRows && !(row == 60 && col == 60) ? 0 : 10; });
        std::vector<std::string> skipped;
        lks::ImportOptions opt;
        opt.skipped = &skipped;
        const auto written = lks::importLandCover({tif}, *lks::findLandCoverScheme("worldcover"), 120, g.root(), kWrite, opt);
        ASSERT_EQ(written.size(), c.written ? 1u : 0u) << c.noDataRows;
        EXPECT_EQ(skipped, c.written ? std::vector<std::string>{} : std::vector<std::string>{"N55E037"}) << c.noDataRows;
        if (c.written) {
            EXPECT_EQ(written[0].samples, 121u * 121u);
            EXPECT_NEAR(double(written[0].voids), 121.0 * 121 * c.noDataRows / 120, 2 * 121.0) << c.noDataRows;
        }
        const auto report = lks::checkGeoData(g.root(), lks::tilesOfArea({55.5, 55.2, 37.5, 37.6}));
        ASSERT_EQ(report.items.size(), 9u + 2u + 5u);
        EXPECT_EQ(report.items[10].state, c.state) << report.items[10].detail;
        EXPECT_EQ(report.exitCode(), c.state == DataState::Ok ? 0 : 1) << c.noDataRows;
    }
}

// Equal tiles give equal archives: the member carries a fixed date.
TEST(GeoDataNames, TileArchivesHaveAFixedDate) {
    const std::string zip = lks::zipOneMember("N55E037.hgt", std::string(100, 'x'));
    auto u16 = [&](std::size_t at) { return unsigned(std::uint8_t(zip[at])) | unsigned(std::uint8_t(zip[at + 1])) << 8; };
    ASSERT_EQ(zip.compare(0, 4, "PK\x03\x04"), 0);
    EXPECT_EQ(u16(10), 0u);               // 00:00:00
    EXPECT_EQ(u16(12), (1u << 5) | 1u);   // 1980-01-01
    EXPECT_EQ(lks::zipOneMember("N55E037.hgt", std::string(100, 'x')), zip);
}

// ---- lks-calc geodata ----------------------------------------------------------

int run(const std::string& args, const fs::path& out) {
    const std::string cmd = std::string("\"") + LKS_CALC_EXE + "\" geodata " + args + " >\"" + out.string() + "\" 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(GeoDataCli, ExitStatusesAndAtomicTiles) {
    GeoDataDir g;
    const fs::path log = g.root() / "log.txt";
    const std::string gd = (g.root() / "GeoData").string();
    g.writeRaw("in/N55E037.hgt", lks::testtiles::hgtBytes([](int, int) { return std::int16_t{42}; }));
    g.writeRaw("in/notes.txt", bytesOf("plain text"));
    writeMaps(g.root() / "GeoData");

    EXPECT_EQ(run("terrain " + (g.root() / "in/notes.txt").string() + " -o " + gd, log), 2);
    EXPECT_NE(lks::testgeo::readText(log).find("GeoTIFF"), std::string::npos);
    EXPECT_EQ(run("landcover " + (g.root() / "in/notes.txt").string() + " --scheme corine -o " + gd, log), 2);
    EXPECT_NE(lks::testgeo::readText(log).find("unknown land-cover scheme"), std::string::npos);
    EXPECT_EQ(run("frobnicate", log), 2);
    // Help is given for a subcommand that exists, never for a misspelt one.
    EXPECT_EQ(run("frobnicate --help", log), 2);
    EXPECT_NE(lks::testgeo::readText(log).find("unknown subcommand"), std::string::npos);
    EXPECT_EQ(run("check --help", log), 0);

    EXPECT_EQ(run("terrain " + (g.root() / "in/N55E037.hgt").string() + " -o " + gd + " --progress", log), 0);
    EXPECT_EQ(filesIn(g.root() / "GeoData" / "SRTM3"), std::set<std::string>{"N55E037.hgt.zip"});  // no temporary left
    EXPECT_EQ(run("check " + gd + " --area 55.2,55.8,37.2,37.8", log), 1);
    EXPECT_NE(lks::testgeo::readText(log).find("LCV   N55E037"), std::string::npos) << lks::testgeo::readText(log);
    EXPECT_EQ(run("landcover --constant 11 --area 55.2,55.8,37.2,37.8 -o " + gd, log), 0);
    EXPECT_EQ(run("check " + gd + " --area 55.2,55.8,37.2,37.8", log), 0);
    EXPECT_NE(lks::testgeo::readText(log).find("complete"), std::string::npos);
    const lks::HeightGrid grid = lks::loadHeightGrid(inside(55, 37), gd + "/");
    EXPECT_EQ(grid.height(600, 600), 42);
    EXPECT_EQ(grid.cover(600, 600), 11);
}

// A GeoTIFF cut short (a broken download): GDAL's own "ERROR 1:" lines do not
// reach the terminal, LKS says in one line what GDAL found, and no output
// folder is made.
TEST(GeoDataCli, TruncatedGeoTiffGivesOneLineAndNoFolder) {
    struct Case {
        const char* name;
        const char* options;
        double keep;  // the fraction of the file kept
        const char* command = "terrain";
        GDALDataType type = GDT_Float32;
    };
    for (const Case& c : {Case{"plain.tif", nullptr, 0.5}, Case{"deflate.tif", "COMPRESS=DEFLATE", 0.2},
                          Case{"tiled.tif", "TILED=YES", 0.6},
                          Case{"classes.tif", "COMPRESS=DEFLATE", 0.3, "landcover --scheme worldcover", GDT_Int16}}) {
        GeoDataDir g;
        const fs::path whole = g.root() / "whole" / c.name, cut = g.root() / "in" / c.name;
        GDALAllRegister();
        fs::create_directories(whole.parent_path());
        char* opts[] = {const_cast<char*>(c.options), nullptr};
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), whole.c_str(), 600, 600, 1, c.type, c.options ? opts : nullptr);
        ASSERT_NE(ds, nullptr);
        const double gt[6] = {37, 1.0 / 600, 0, 56, 0, -1.0 / 600};
        GDALSetGeoTransform(ds, const_cast<double*>(gt));
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(srs, 4326);
        GDALSetSpatialRef(ds, srs);
        OSRDestroySpatialReference(srs);
        std::vector<float> v(600 * 600);
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(c.type == GDT_Float32 ? 100 + i % 997 : 10 * (i % 7));
        ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 600, 600, v.data(), 600, 600, GDT_Float32, 0, 0), CE_None);
        GDALClose(ds);
        const std::string bytes = lks::testgeo::readText(whole);
        writeText(cut, std::string_view(bytes).substr(0, static_cast<std::size_t>(bytes.size() * c.keep)));

        const fs::path log = g.root() / "log.txt";
        EXPECT_EQ(run(std::string(c.command) + " " + cut.string() + " -o " + (g.root() / "GeoData").string(), log), 2) << c.name;
        const std::string text = lks::testgeo::readText(log);
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        EXPECT_FALSE(fs::exists(g.root() / "GeoData")) << c.name;
    }
}

// A tile written with more voids than data (terrain) or more class 15 than
// classes (land cover) is written with a warning on stderr; one with a few
// voids is not warned about.
TEST(GeoDataCli, MostlyVoidTilesWrittenWithAWarning) {
    struct Case {
        const char* command;  // terrain or landcover
        int voidRows;         // of 120 pixel rows, from the north
        const char* warns;    // nullptr: no warning
    };
    for (const Case& c : {Case{"terrain", 80, "N55E037 is 6"}, Case{"terrain", 10, nullptr},
                          Case{"landcover", 90, "N55E037 is 7"}, Case{"landcover", 10, nullptr}}) {
        GeoDataDir g;
        const bool terrain = std::string(c.command) == "terrain";
        const double gt[6] = {37, 1.0 / 120, 0, 56, 0, -1.0 / 120};
        const fs::path tif = g.root() / "in" / "in.tif";
        writeGeoTiff(tif, 120, 120, gt, 4326, GDT_Int16,
                     [&](int, int row) { return row < c.voidRows ? (terrain ? -32768 : 0) : (terrain ? 200 : 10); });
        const fs::path log = g.root() / "log.txt";
        EXPECT_EQ(run(std::string(c.command) + " " + tif.string() + " -o " + (g.root() / "GeoData").string() +
                          (terrain ? "" : " --scheme worldcover --resolution 120"),
                      log),
                  0);
        const std::string text = lks::testgeo::readText(log);
        EXPECT_NE(text.find("wrote"), std::string::npos) << text;
        if (c.warns) {
            EXPECT_NE(text.find(std::string("warning: ") + c.warns), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("warning"), std::string::npos) << text;
        }
    }
}

// lks-calc writes the tiles it can, names the one given a height out of
// bounds and exits 2.
TEST(GeoDataCli, HeightOutOfBoundsNamesTheTileAndExitsTwo) {
    GeoDataDir g;
    const double gt[6] = {37, 1.0 / 120, 0, 56, 0, -1.0 / 120};
    const fs::path two = g.root() / "in" / "two.tif";
    writeGeoTiff(two, 240, 120, gt, 4326, GDT_Int16, [](int c, int) { return c >= 120 ? 12000 : 150; });
    const fs::path log = g.root() / "log.txt";
    EXPECT_EQ(run("terrain " + two.string() + " -o " + (g.root() / "GeoData").string(), log), 2);
    const std::string text = lks::testgeo::readText(log);
    EXPECT_NE(text.find("wrote " + (g.root() / "GeoData" / "SRTM3" / "N55E037.hgt.zip").string()), std::string::npos) << text;
    EXPECT_NE(text.find("lks-calc: Файл «" + two.string() + "»: тайл N55E038 не записан"), std::string::npos) << text;
    EXPECT_NE(text.find("12000 м"), std::string::npos) << text;
    EXPECT_EQ(filesIn(g.root() / "GeoData" / "SRTM3"), std::set<std::string>{"N55E037.hgt.zip"});
}

}  // namespace
