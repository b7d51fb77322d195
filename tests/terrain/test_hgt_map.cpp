// Loading SRTM3 and land-cover tiles into the HeightGrid.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "common/error.hpp"
#include "terrain/hgt_map.hpp"
#include "test_data.hpp"
#include "tile_fixture.hpp"

namespace {

using lks::HeightGrid;
using lks::VisibleArea;
using lks::testtiles::GeoDataDir;
namespace fs = std::filesystem;

// Arguments run south, north, west, east, in degrees. All four are doubles, so a swapped pair
// still compiles and shows up only as a wrong grid.
VisibleArea areaOf(double s, double n, double w, double e) {
    VisibleArea a;
    a.visibleSouth = s;
    a.visibleNorth = n;
    a.visibleWest = w;
    a.visibleEast = e;
    return a;
}

// A pattern with a distinct value at every file position near the corners.
std::int16_t pattern(int k, int c) { return static_cast<std::int16_t>((k * 7 + c * 3) % 3000 - 500); }

// Latitude is padded to two digits and longitude to three. Zero counts as north or east: latitude
// 0 gives N00, longitude 0 gives E000.
TEST(TileNames, CornerGivesSevenCharacters) {
    struct Case { int lat, lon; const char* name; };
    for (const Case& t : {Case{55, 37, "N55E037"}, Case{5, 7, "N05E007"}, Case{-5, -7, "S05W007"},
                          Case{-10, -100, "S10W100"}, Case{0, 137, "N00E137"}, Case{-1, 0, "S01E000"}})
        EXPECT_EQ(lks::tileName(t.lat, t.lon), t.name);
}

// The boundary lies between 15, which has a name of its own, and 16, which shares the name of code
// 0.
TEST(LandCoverNames, CodesBeyondFifteenReadAsWater) {
    EXPECT_EQ(lks::landCoverName(0), "Вода");
    EXPECT_EQ(lks::landCoverName(16), "Вода");
    EXPECT_EQ(lks::landCoverName(200), "Вода");
    EXPECT_EQ(lks::landCoverName(15), "Нет данных");
    EXPECT_EQ(lks::landCoverName(1), "Вечнозел. хвойный лес");
    EXPECT_EQ(lks::landCoverName(14), "Высокие здания");
}

TEST(LoadHeightGrid, OneTileOrientationAndViewRasters) {
    GeoDataDir dir;
    dir.addTerrain("N55E037", pattern);
    // The 1201 x 1201 size matches the grid step of one tile, so each byte lands on one grid cell
    // without resampling, and the modulus keeps the codes within 0 to 15.
    std::vector<std::uint8_t> lcv(1201 * 1201);
    for (int k = 0; k < 1201; ++k)
        for (int c = 0; c < 1201; ++c) lcv[k * 1201 + c] = static_cast<std::uint8_t>((k + c) % 16);
    dir.addLandCover("N55E037", lcv);

    lks::LoadReport report;
    const VisibleArea a = areaOf(55.2, 55.6, 37.1, 37.7);
    const HeightGrid g = lks::loadHeightGrid(a, dir.path(), {}, &report);
    EXPECT_EQ(g.gridSouth, 55);
    EXPECT_EQ(g.gridNorth, 55);
    EXPECT_EQ(g.gridWest, 37);
    EXPECT_EQ(g.gridEast, 37);
    // rowSpan and colSpan are the last valid indices, not counts: 1200 steps lie between 1201
    // samples, hence the 1201 x 1201 vector sizes below.
    EXPECT_EQ(g.rowSpan, 1200);
    EXPECT_EQ(g.colSpan, 1200);
    ASSERT_EQ(g.terrainHeight.size(), 1201u * 1201u);
    ASSERT_EQ(g.landCover.size(), 1201u * 1201u);
    EXPECT_TRUE(report.missingTerrain.empty());
    EXPECT_TRUE(report.missingLandCover.empty());

    // Grid row 0 is the southern edge: the last row of the file.
    for (auto [row, col] : {std::pair{0, 0}, {0, 1200}, {1200, 0}, {1200, 1200}, {17, 913}}) {
        // The file counts rows from the north and the grid from the south, so grid row 17 is file
        // row 1183. At column 913 the height is (8281 + 2739) % 3000 - 500 = 1520.
        EXPECT_EQ(g.height(row, col), pattern(1200 - row, col)) << row << "," << col;
        EXPECT_EQ(g.cover(row, col), (1200 - row + col) % 16) << row << "," << col;
    }

    // View pixel (0, 0) is the top-left corner, (512, 512) the bottom-right one.
    auto nearestRow = [](double lat) { return static_cast<int>(std::lround((lat - 55) * 1200)); };
    // One degree is 1200 steps, so longitude 37.1 is column 120 and 37.7 is column 840; latitudes
    // 55.2 and 55.6 are rows 240 and 720. Rounding matters because a plain cast could drop a
    // product just below a whole number to the previous index.
    auto nearestCol = [](double lon) { return static_cast<int>(std::lround((lon - 37) * 1200)); };
    EXPECT_EQ(g.viewHeightAt(0, 0), g.height(nearestRow(55.6), nearestCol(37.1)));
    EXPECT_EQ(g.viewHeightAt(512, 512), g.height(nearestRow(55.2), nearestCol(37.7)));
    // The first argument runs west to east and the second north to south, so (512, 0) is the
    // north-eastern corner. Mixing them up would read the south-western one.
    EXPECT_EQ(g.viewHeightAt(512, 0), g.height(nearestRow(55.6), nearestCol(37.7)));
    EXPECT_EQ(g.viewLandCoverAt(0, 512), g.cover(nearestRow(55.2), nearestCol(37.1)));
    EXPECT_EQ(g.viewLandCoverName(0, 512), lks::landCoverName(g.viewLandCoverAt(0, 512)));
    EXPECT_DOUBLE_EQ(g.area.visibleNorth, 55.6);

    // Clearing is done on a copy so that g can still serve as the reference. It zeroes the height
    // and empties the name but keeps the land-cover code, so afterwards an empty name does not
    // mean that the code is gone.
    HeightGrid moved = g;
    moved.clearViewReadouts();
    EXPECT_EQ(moved.viewHeightAt(0, 0), 0);
    EXPECT_EQ(moved.viewLandCoverName(0, 512), "");
    EXPECT_EQ(moved.viewLandCoverAt(0, 512), g.viewLandCoverAt(0, 512));
}

TEST(LoadHeightGrid, VoidsTakeThePreviousSampleInFileOrder) {
    GeoDataDir dir;
    // The value -32768 marks a void. Each branch puts voids where the previous sample is found
    // differently: nowhere, in the same row, at the end of the row before, or in another void.
    dir.addTerrain("N10E020", [](int k, int c) -> std::int16_t {
        if (k == 0 && c <= 1) return -32768;     // first samples of the file
        if (k == 5 && c == 100) return -32768;   // middle of a row
        if (k == 7 && c == 0) return -32768;     // start of a row
        if (k == 9 && c >= 10 && c <= 12) return -32768;  // a run
        return static_cast<std::int16_t>(k * 10 + c % 7);
    });
    const HeightGrid g = lks::loadHeightGrid(areaOf(10.1, 10.2, 20.1, 20.2), dir.path());
    // Turns file coordinates, with row 0 in the north, into grid rows, so the checks below can use
    // the same k and c as the generator above.
    auto file = [&](int k, int c) { return g.height(1200 - k, c); };
    // Nothing precedes the first sample, so it becomes 0, and the second void then takes that 0.
    // The first real sample, at column 2, is 0 * 10 + 2 = 2.
    EXPECT_EQ(file(0, 0), 0);
    EXPECT_EQ(file(0, 1), 0);
    EXPECT_EQ(file(0, 2), 2);
    EXPECT_EQ(file(5, 100), file(5, 99));
    EXPECT_EQ(file(5, 100), 5 * 10 + 99 % 7);
    // The fill carries over the row end: the void at the western edge of row 7 takes the eastern
    // edge of row 6, which is 60 + 1200 % 7 = 63.
    EXPECT_EQ(file(7, 0), 6 * 10 + 1200 % 7);
    // The last void of the run still gets the value of column 9, 90 + 2 = 92, because each filled
    // sample becomes the previous one for the next.
    EXPECT_EQ(file(9, 12), 9 * 10 + 9 % 7);
}

TEST(LoadHeightGrid, NorthAndEastTilesWinSharedEdgesAndMissingTilesAreSeaLevel) {
    GeoDataDir dir;
    // The inner lambda must capture v by value: it is called after flat has returned, when the
    // parameter no longer exists.
    auto flat = [](std::int16_t v) { return [v](int, int) { return v; }; };
    dir.addTerrain("N40E020", flat(1));  // south-west
    dir.addTerrain("N40E021", flat(2));  // south-east
    dir.addTerrain("N41E020", flat(3));  // north-west; north-east missing
    lks::LoadReport report;
    const HeightGrid g = lks::loadHeightGrid(areaOf(40.5, 41.5, 20.5, 21.5), dir.path(), {}, &report);
    // Neighbouring tiles share their edge samples, so two tiles give 2 * 1200 steps and 2401
    // samples a side, not 2402. Row 1200 and column 1200 are the shared lines.
    ASSERT_EQ(g.rowSpan, 2400);
    ASSERT_EQ(g.colSpan, 2400);
    EXPECT_EQ(g.height(0, 0), 1);
    EXPECT_EQ(g.height(1200, 600), 3);    // shared row: the northern tile
    EXPECT_EQ(g.height(600, 1200), 2);    // shared column: the eastern tile
    // A missing tile still claims its southern and western edges with zeros, so the corner is 0
    // rather than the 1, 2 or 3 of its neighbours.
    EXPECT_EQ(g.height(1200, 1200), 0);   // shared corner: the north-eastern tile, missing
    EXPECT_EQ(g.height(1200, 1201), 0);
    EXPECT_EQ(g.height(1199, 1201), 2);
    EXPECT_EQ(g.height(2400, 2400), 0);
    EXPECT_EQ(report.missingTerrain, std::vector<std::string>{"N41E021"});
    // No land cover was added, so all four tiles are listed, including the three that have
    // terrain.
    EXPECT_EQ(report.missingLandCover.size(), 4u);
    // The grid keeps the same lists for the warnings of a run over it.
    EXPECT_EQ(g.missingTerrain, report.missingTerrain);
    EXPECT_EQ(g.missingLandCover, report.missingLandCover);
}

TEST(LoadHeightGrid, FloorNotTruncationBelowTheEquator) {
    GeoDataDir dir;
    lks::LoadReport report;
    // Both longitudes floor to -1, which gives one column, while the latitudes floor to -1 and 0,
    // which gives two rows. Truncation would turn -0.3 into 0 and lose the southern tile. The
    // report lists the southern tile first.
    const HeightGrid g = lks::loadHeightGrid(areaOf(-0.3, 0.4, -0.6, -0.2), dir.path(), {}, &report);
    EXPECT_EQ(g.gridSouth, -1);
    EXPECT_EQ(g.gridNorth, 0);
    EXPECT_EQ(g.gridWest, -1);
    EXPECT_EQ(g.gridEast, -1);
    EXPECT_EQ(report.missingTerrain, (std::vector<std::string>{"S01W001", "N00W001"}));
}

TEST(LoadHeightGrid, NoGeoDataFoldersGiveSeaLevelAndWater) {
    GeoDataDir dir;
    const HeightGrid g = lks::loadHeightGrid(areaOf(55.2, 55.6, 37.1, 37.7), dir.path());
    // Absent files are not an error: heights become 0 and so does the land-cover code, which reads
    // as water and not as code 15, the one named for no data.
    EXPECT_TRUE(std::all_of(g.terrainHeight.begin(), g.terrainHeight.end(), [](auto v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(g.landCover.begin(), g.landCover.end(), [](auto v) { return v == 0; }));
    EXPECT_EQ(g.viewLandCoverName(256, 256), "Вода");
}

TEST(LoadHeightGrid, PathWithoutFinalSeparatorFindsTerrainButNoLandCover) {
    GeoDataDir dir;
    dir.addTerrain("N55E037", [](int, int) { return std::int16_t{150}; });
    dir.addLandCover("N55E037", std::vector<std::uint8_t>(1201 * 1201, 11));
    lks::LoadReport report;
    const HeightGrid g = lks::loadHeightGrid(areaOf(55.2, 55.6, 37.1, 37.7), dir.root().string(), {}, &report);
    EXPECT_EQ(g.height(600, 600), 150);
    EXPECT_EQ(g.cover(600, 600), 0);
    EXPECT_EQ(report.missingLandCover, std::vector<std::string>{"N55E037"});
    // The two paths are joined differently. The terrain path adds its own separator, hence the
    // double slash here, while the land-cover path relies on the one that ends the folder.
    EXPECT_EQ(lks::terrainArchivePath("/g/", "N55E037"), "/g//SRTM3/N55E037.hgt.zip");
    EXPECT_EQ(lks::landCoverArchivePath("/g/", "N55E037"), "/g/LCV/N55E037.lcv.zip");
}

// Land-cover tiles: n from the length, then S[r][c] = T[<3r/k>][<3c/k>] with
// halves to even.
TEST(LoadHeightGrid, LandCoverSizesAndResampling) {
    struct Case {
        std::size_t bytes;
        int side;                               // side of the square that is read
        std::vector<std::pair<int, int>> rows;  // S row/column → T row/column
    };
    // The divisor k is 3600 / (side - 1). For side 361 it is 10, so S row 5 gives 1.5 and reads T
    // row 2, row 15 gives 4.5 and reads 4, and row 25 gives 7.5 and reads 8. The 20000-byte case
    // lies between 121 * 121 and 361 * 361, so the smaller square is read and the rest is ignored.
    const std::vector<Case> cases = {
        {361 * 361, 361, {{0, 0}, {5, 2}, {15, 4}, {25, 8}, {1199, 360}, {1200, 360}}},
        {1201 * 1201, 1201, {{0, 0}, {5, 5}, {1200, 1200}}},
        {3601 * 3601, 3601, {{0, 0}, {5, 15}, {1200, 3600}}},
        {121 * 121, 121, {{0, 0}, {5, 0}, {15, 2}, {25, 2}, {35, 4}, {1200, 120}}},
        {20000, 121, {{0, 0}, {5, 0}, {15, 2}, {25, 2}, {1200, 120}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.bytes);
        // T[r][c] = (r * 5 + c) % 253, then junk beyond the square.
        std::vector<std::uint8_t> bytes(t.bytes, 254);
        // Values stop at 252, so a 254 in the grid would show that a byte outside the square was
        // read. They also go past 15, which checks that the loader keeps codes as they are.
        for (int r = 0; r < t.side; ++r)
            for (int c = 0; c < t.side; ++c)
                bytes[static_cast<std::size_t>(r) * t.side + c] = static_cast<std::uint8_t>((r * 5 + c) % 253);
        GeoDataDir dir;
        dir.addLandCover("N55E037", bytes);
        const HeightGrid g = lks::loadHeightGrid(areaOf(55.2, 55.6, 37.1, 37.7), dir.path());
        // Rows and columns follow the same mapping, so one list serves for both and the nested
        // loops also cover off-diagonal cells. With side 361, S[5][15] is T[2][4], so the code is
        // 2 * 5 + 4 = 14.
        for (auto [sr, tr] : t.rows)
            for (auto [sc, tc] : t.rows)
                EXPECT_EQ(g.cover(1200 - sr, sc), (tr * 5 + tc) % 253) << "S[" << sr << "][" << sc << "]";
    }
    // The result is the number of steps, one less than the side: 14641 is 121 * 121 and 130321 is
    // 361 * 361.
    EXPECT_EQ(lks::landCoverResolution(14641), 120);
    EXPECT_EQ(lks::landCoverResolution(130321), 360);
}

// A broken archive ends the load with a message naming it; the grid the
// caller holds stays as it was.
TEST(LoadHeightGrid, BrokenArchivesAreErrorsAndLeaveTheCallersGrid) {
    GeoDataDir good;
    good.addTerrain("N55E037", [](int, int) { return std::int16_t{123}; });
    HeightGrid grid = lks::loadHeightGrid(areaOf(55.2, 55.6, 37.1, 37.7), good.path());
    const HeightGrid before = grid;

    // A valid archive whose compressed data is damaged halfway through.
    GeoDataDir scratch;
    scratch.addTerrain("N10E010", pattern);
    std::ifstream in(scratch.root() / "SRTM3" / "N10E010.hgt.zip", std::ios::binary);
    std::vector<std::uint8_t> damaged((std::istreambuf_iterator<char>(in)), {});
    // The middle of the file holds compressed data, away from the header at the start and the
    // directory at the end, so the archive still opens and the damage appears only when the member
    // is read. XOR with a nonzero value changes each of the 64 bytes.
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x5A;

    struct Case {
        const char* what;
        std::function<void(GeoDataDir&)> make;
        const char* archive;  // expected in the message
        const char* detail;
    };
    // The numbers in the expected messages are the required sizes: 2884802 is 1201 * 1201 samples
    // of two bytes, and 14641 is the smallest land-cover square, 121 * 121.
    const std::vector<Case> cases = {
        {"archive without the member",
         [](GeoDataDir& d) { lks::testtiles::writeZip(d.root() / "SRTM3" / "N10E010.hgt.zip", {{"other.hgt", {1, 2}}}); },
         "N10E010.hgt.zip", "N10E010.hgt"},
        {"terrain member too short",
         [](GeoDataDir& d) { d.addTerrain("N10E010", std::vector<std::uint8_t>(1000, 0)); },
         "N10E010.hgt.zip", "2884802"},
        {"land-cover member of 10000 bytes",
         [](GeoDataDir& d) { d.addLandCover("N10E010", std::vector<std::uint8_t>(10000, 3)); },
         "N10E010.lcv.zip", "14641"},
        {"not a ZIP archive",
         [](GeoDataDir& d) { d.writeRaw("SRTM3/N10E010.hgt.zip", std::vector<std::uint8_t>(5000, 'x')); },
         "N10E010.hgt.zip", "повреждён"},
        {"damaged compressed data",
         [&](GeoDataDir& d) { d.writeRaw("SRTM3/N10E010.hgt.zip", damaged); },
         "N10E010.hgt.zip", "повреждён"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        GeoDataDir dir;
        t.make(dir);
        try {
            // An exception leaves the call before the assignment starts, so grid keeps the N55E037
            // data through all the cases.
            grid = lks::loadHeightGrid(areaOf(10.2, 10.4, 10.2, 10.4), dir.path());
            ADD_FAILURE() << "no error";
        } catch (const lks::Error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(t.archive), std::string::npos) << msg;
            EXPECT_NE(msg.find(t.detail), std::string::npos) << msg;
        }
        EXPECT_EQ(grid.terrainHeight, before.terrainHeight);
        EXPECT_EQ(grid.gridSouth, 55);
        EXPECT_EQ(grid.viewHeight, before.viewHeight);
    }
}

// One stored (uncompressed) member, so that a data byte can be changed in place.
void writeStoredZip(const fs::path& archive, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(archive.parent_path());
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // A failed ASSERT returns from this helper only, and the calling test goes on. These macros
    // also need the function to return void.
    ASSERT_NE(za, nullptr);
    // The last argument, 0, leaves ownership of the buffer with the caller. libzip reads it when
    // the archive is written in zip_close, so bytes must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    const zip_int64_t i = zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE);
    ASSERT_GE(i, 0);
    ASSERT_EQ(zip_set_file_compression(za, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
}

// The CRC is checked whatever the member's length; a member far larger than
// any real tile is refused without being read.
TEST(LoadHeightGrid, MembersLongerThanNeededAreStillChecked) {
    std::vector<std::uint8_t> longer = lks::testtiles::hgtBytes(pattern);
    longer.push_back(7);  // one byte too long

    GeoDataDir intact;
    writeStoredZip(intact.root() / "SRTM3" / "N10E010.hgt.zip", "N10E010.hgt", longer);
    const HeightGrid g = lks::loadHeightGrid(areaOf(10.2, 10.4, 10.2, 10.4), intact.path());
    // The extra byte at the end does not shift the samples: the north-western corner is still
    // pattern(0, 0) = -500.
    EXPECT_EQ(g.height(1200, 0), pattern(0, 0));

    GeoDataDir corrupt;
    const fs::path archive = corrupt.root() / "SRTM3" / "N10E010.hgt.zip";
    writeStoredZip(archive, "N10E010.hgt", longer);
    {
        // The inner block closes the stream, so the changed byte is on disk before the loader
        // opens the archive.
        std::fstream f(archive, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(100000);
        const int c = f.get();
        // Reading moved the shared file position on by one, so it is set back to hit the same
        // byte. A seek is also required when a file stream goes from reading to writing.
        f.seekp(100000);
        f.put(static_cast<char>(c ^ 0x40));
    }
    try {
        (void)lks::loadHeightGrid(areaOf(10.2, 10.4, 10.2, 10.4), corrupt.path());
        ADD_FAILURE() << "a member with a wrong CRC was accepted";
    } catch (const lks::Error& e) {
        EXPECT_NE(std::string(e.what()).find("повреждён"), std::string::npos) << e.what();
    }

    GeoDataDir huge;
    // One byte over 64 MiB, 67108865 in all, the size that the message must contain. The folder
    // has no terrain, which is no error, so the failure can come only from the land cover.
    std::vector<std::uint8_t> big((std::size_t{64} << 20) + 1, 0);
    lks::testtiles::writeZip(huge.root() / "LCV" / "N10E010.lcv.zip", {{"N10E010.lcv", big}});
    big = {};
    try {
        (void)lks::loadHeightGrid(areaOf(10.2, 10.4, 10.2, 10.4), huge.path());
        ADD_FAILURE() << "a 64 MiB member was read";
    } catch (const lks::Error& e) {
        EXPECT_NE(std::string(e.what()).find("67108865"), std::string::npos) << e.what();
    }
}

TEST(LoadHeightGrid, AreasThatCannotBeLoadedAreRefusedUpFront) {
    // The folder stays empty on purpose: missing tiles load as sea level, so an error here can
    // come only from the area or the limits.
    GeoDataDir dir;
    const std::string tooLarge = "Слишком большая область для загрузки рельефа: уменьшите масштаб карты.";
    const std::string crosses = "Область пересекает меридиан 180°: загрузка рельефа невозможна.";
    struct Case {
        VisibleArea area;
        lks::LoadLimits limits;
        std::string message;
    };
    // The third area is refused for its memory limit, as two tiles are well below the 64 allowed.
    // The last has its west edge greater than its east edge, which marks a crossing; the whole
    // world, from -180 to 180, does not and gets the size message.
    const std::vector<Case> cases = {
        {areaOf(50.5, 50.7, 0.5, 64.5), {}, tooLarge},                   // 65 tiles in a row
        {areaOf(-85, 85, -180, 180), {}, tooLarge},                      // the whole world
        {areaOf(55.2, 55.6, 37.1, 38.2), {64, 8u << 20}, tooLarge},     // 2 tiles, 8 MB allowed
        {areaOf(60.1, 60.5, 179.5, -179.6), {}, crosses},
    };
    for (const Case& t : cases) {
        try {
            (void)lks::loadHeightGrid(t.area, dir.path(), {}, nullptr, t.limits);
            ADD_FAILURE() << "no error";
        } catch (const lks::Error& e) {
            EXPECT_EQ(e.what(), t.message);
        }
    }
}

TEST(LoadHeightGrid, ProgressCountsBothPassesAndCanCancel) {
    GeoDataDir dir;
    std::vector<std::size_t> seen;
    (void)lks::loadHeightGrid(areaOf(40.5, 41.5, 20.5, 20.7), dir.path(), [&](std::size_t done, std::size_t total) {
        // The area covers two tiles, and terrain and land cover are separate passes, so the total
        // is 4. Tiles without a file count as well.
        EXPECT_EQ(total, 4u);
        seen.push_back(done);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 4}));
    // The callback returns false at the second step, and cancelling reaches the caller as an
    // lks::Error rather than as a partly filled grid.
    EXPECT_THROW((void)lks::loadHeightGrid(areaOf(40.5, 41.5, 20.5, 20.7), dir.path(),
                                   [](std::size_t done, std::size_t) { return done < 2; }),
                 lks::Error);
}

// A real SRTM3 tile: samples compared with values read from the raw file.
TEST(HgtMapReal, N53E027MatchesTheRawFile) {
    LKS_REQUIRE_SRTM();
    const auto archive = lks::testdata::geoDataDir() / "SRTM3" / "N53E027.hgt.zip";
    // Without this check an absent tile would load as sea level and fail the comparisons instead
    // of being skipped.
    if (!fs::exists(archive)) GTEST_SKIP() << archive << " not found";
    const HeightGrid g = lks::loadHeightGrid(areaOf(53.2, 53.8, 27.1, 27.9), lks::testdata::geoDataPath());

    // Values of the file N53E027.hgt at (row k from the north, column c).
    struct Sample { int k, c, metres; };
    for (const Sample& s : {Sample{0, 0, 224}, Sample{0, 1200, 215}, Sample{1200, 0, 160}, Sample{1200, 1200, 144},
                            Sample{600, 600, 172}, Sample{123, 987, 235}, Sample{1000, 45, 220}})
        EXPECT_EQ(g.height(1200 - s.k, s.c), s.metres) << s.k << "," << s.c;

    // The whole tile against the member read with libzip directly.
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    zip_file_t* zf = zip_fopen(za, "N53E027.hgt", 0);
    ASSERT_NE(zf, nullptr);
    std::vector<std::uint8_t> raw(2884802);
    ASSERT_EQ(zip_fread(zf, raw.data(), raw.size()), static_cast<zip_int64_t>(raw.size()));
    zip_fclose(zf);
    zip_discard(za);
    int mismatches = 0, lo = 32767, hi = -32768;
    for (int k = 0; k <= 1200; ++k)
        for (int c = 0; c <= 1200; ++c) {
            const std::size_t o = (static_cast<std::size_t>(k) * 1201 + c) * 2;
            // Samples are stored high byte first. The cast restores the sign: bytes FF FE form
            // 65534, which becomes -2.
            const auto v = static_cast<std::int16_t>(raw[o] << 8 | raw[o + 1]);
            // Mismatches are counted and checked once, so a wrong orientation gives one failure
            // rather than one for each of 1442401 samples. The comparison suits only a tile
            // without voids, since the loader replaces those.
            mismatches += g.height(1200 - k, c) != v;
            lo = std::min<int>(lo, v);
            hi = std::max<int>(hi, v);
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GE(lo, 100);  // Minsk upland: 142 to 354 m
    EXPECT_LE(hi, 400);
}

}  // namespace
