// Coverage files: the GeoTIFF read back through GDAL, the KMZ as a ZIP with
// doc.kml and the PNGs, atomic writing. Batch CSV in and out.
#include <gtest/gtest.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <zip.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "files/batch_csv.hpp"
#include "files/coverage_files.hpp"
#include "files/files_test_util.hpp"
#include "files/initial_data_file.hpp"
#include "files/presets.hpp"
#include "link/link_checks.hpp"

namespace lks {
namespace {

namespace fs = std::filesystem;

// The name of station 1 holds &, < and >, so the same data shows both that the GeoTIFF metadata
// keeps them as they are and that the KML escapes them. Slot 0 of the names is left empty; the
// link's ends are 1 and 2.
InitialData linkData() {
    InitialData id;
    applyPreset(id, 2);
    id.stationName = {"", "Запад & <юг>", "Восток"};
    return id;
}

// A small raster with a known pattern: nodata corners, negative, zero and
// positive margins.
CoverageRaster sampleRaster(const InitialData& id) {
    // Station 1, a radius of 0.5 km and a cell of 3 arc seconds; the GeoTIFF test expects these
    // same numbers back in the metadata and the geotransform.
    CoverageRaster r = coverageLayout(id, {1, 0.5, 3});
    for (int i = 0; i < r.height; ++i)
        for (int j = 0; j < r.width; ++j) {
            // Cells are stored row by row from the north-west corner. The cast makes the index
            // product std::size_t instead of int.
            float& v = r.marginDb[static_cast<std::size_t>(i) * r.width + j];
            if (i == 0 && j == 0) continue;  // nodata
            // One row below the centre and two columns left of it gives 1.5 - 0.5 = 1.0 dB. The
            // values are multiples of 0.25, which float holds exactly, so the tests can compare
            // them with ==.
            v = static_cast<float>((i - r.centerRow) * 1.5 + (j - r.centerCol) * 0.25);
        }
    return r;
}

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Read-only view of an archive that closes it at the end of the scope. When opening fails za stays
// null, so a test must check it before calling member().
struct Zip {
    explicit Zip(const fs::path& p) {
        int err = 0;
        za = zip_open(p.c_str(), ZIP_RDONLY, &err);
    }
    ~Zip() {
        // Discarding closes the archive without writing anything back to the file.
        if (za) zip_discard(za);
    }
    // Returns the unpacked bytes of a member, or an empty string when there is none of that name.
    // st.size is the unpacked size, so one read into a string of that length takes the whole
    // member.
    std::string member(const char* name) const {
        zip_stat_t st;
        if (zip_stat(za, name, 0, &st) != 0) return {};
        zip_file_t* f = zip_fopen(za, name, 0);
        std::string s(st.size, '\0');
        zip_fread(f, s.data(), st.size);
        zip_fclose(f);
        return s;
    }
    zip_t* za = nullptr;
};

TEST(CoverageGeoTiff, ReadsBackWithGridNodataAndMetadata) {
    test::TempDir tmp;
    const InitialData id = linkData();
    const CoverageRaster r = sampleRaster(id);
    const fs::path path = tmp.path() / "cov.tif";
    writeCoverageGeoTiff(path, r, coverageMetadata(r, id));

    // GDALOpen finds no format until the drivers are registered, so this has to come first.
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(path.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(GDALGetRasterXSize(ds), r.width);
    EXPECT_EQ(GDALGetRasterYSize(ds), r.height);
    ASSERT_EQ(GDALGetRasterCount(ds), 1);
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(ds, gt), CE_None);
    // In a GDAL geotransform items 0 and 3 are the outer corner of the top left pixel, 1 and 5 the
    // pixel size. The row step is negative because rows run from north to south.
    EXPECT_DOUBLE_EQ(gt[0], r.west());
    EXPECT_DOUBLE_EQ(gt[3], r.north());
    EXPECT_DOUBLE_EQ(gt[1], 3 / 3600.0);
    EXPECT_DOUBLE_EQ(gt[5], -3 / 3600.0);
    // Items 2 and 4 are the rotation terms; zero means that rows follow parallels and columns
    // follow meridians.
    EXPECT_EQ(gt[2], 0);
    EXPECT_EQ(gt[4], 0);
    OGRSpatialReferenceH srs = GDALGetSpatialRef(ds);
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "4326");
    EXPECT_STREQ(GDALGetMetadataItem(ds, "AREA_OR_POINT", nullptr), "Area");
    EXPECT_STREQ(GDALGetMetadataItem(ds, "COMPRESSION", "IMAGE_STRUCTURE"), "DEFLATE");
    EXPECT_STREQ(GDALGetMetadataItem(ds, "LKS_STATION", nullptr), "1");
    EXPECT_STREQ(GDALGetMetadataItem(ds, "LKS_STATION_NAME", nullptr), "Запад & <юг>");
    // Exact equality is meant here: the text in the metadata has to give back the same double, not
    // a rounded one.
    EXPECT_EQ(parseStrict(GDALGetMetadataItem(ds, "LKS_FREQ_GHZ", nullptr)), id.station[1].freqGHz);
    EXPECT_EQ(parseStrict(GDALGetMetadataItem(ds, "LKS_RX_SENSITIVITY_DBM", nullptr)), id.station[2].sensitivityDbm);
    EXPECT_EQ(parseStrict(GDALGetMetadataItem(ds, "LKS_RADIUS_KM", nullptr)), 0.5);
    GDALRasterBandH b = GDALGetRasterBand(ds, 1);
    EXPECT_EQ(GDALGetRasterDataType(b), GDT_Float32);
    // GDAL sets this flag when the band really has a nodata value; the returned number alone would
    // not show that.
    int has = 0;
    EXPECT_EQ(GDALGetRasterNoDataValue(b, &has), kCoverageNoData);
    EXPECT_TRUE(has);
    EXPECT_STREQ(GDALGetDescription(b), "margin_dB");
    EXPECT_STREQ(GDALGetRasterUnitType(b), "dB");
    std::vector<float> back(r.marginDb.size());
    ASSERT_EQ(GDALRasterIO(b, GF_Read, 0, 0, r.width, r.height, back.data(), r.width, r.height, GDT_Float32, 0, 0),
              CE_None);
    // Comparing whole vectors also covers the nodata cell, which works only because the nodata
    // value is not NaN: NaN never equals itself.
    EXPECT_EQ(back, r.marginDb);
    GDALClose(ds);
    // Listed after the dataset is closed, so that a sidecar file GDAL might write on closing would
    // show up too.
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"cov.tif"});  // no temporary or sidecar left
}

// Tiles the loading did not find are named in the GeoTIFF's metadata and in
// the KMZ's description, with the link's warning texts; a complete grid adds
// nothing, so its files stay as they were.
TEST(CoverageFiles, MissingTilesNamedInMetadataAndDescription) {
    const InitialData id = linkData();
    const CoverageRaster r = sampleRaster(id);
    const struct {
        const char* name;
        std::vector<std::string> terrain, landCover;
        const char* terrainItem;    // nullptr: no item
        const char* landCoverItem;
    } cases[] = {
        {"complete", {}, {}, nullptr, nullptr},
        {"terrain and land cover", {"N55E037", "N56E037"}, {"N56E037"}, "N55E037,N56E037", "N56E037"},
        {"land cover only", {}, {"N55E038"}, nullptr, "N55E038"},
    };
    GDALAllRegister();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeightGrid grid;
        grid.missingTerrain = c.terrain;
        grid.missingLandCover = c.landCover;
        const MetadataList meta = coverageMetadata(r, id, grid);
        // The expected list is the plain metadata plus the items of the case. Lists compare in
        // order, so the terrain item must come before the land cover item, and both after all the
        // others.
        MetadataList expected = coverageMetadata(r, id);
        if (c.terrainItem) expected.emplace_back("LKS_MISSING_TILES", c.terrainItem);
        if (c.landCoverItem) expected.emplace_back("LKS_MISSING_LANDCOVER_TILES", c.landCoverItem);
        EXPECT_EQ(meta, expected);

        test::TempDir tmp;
        writeCoverageGeoTiff(tmp.path() / "cov.tif", r, meta);
        GDALDatasetH ds = GDALOpen((tmp.path() / "cov.tif").c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        const char* terrainItem = GDALGetMetadataItem(ds, "LKS_MISSING_TILES", nullptr);
        const char* landCoverItem = GDALGetMetadataItem(ds, "LKS_MISSING_LANDCOVER_TILES", nullptr);
        // GDAL returns null for an item that is absent, and a std::string must not be built from
        // null; "-" takes its place on both sides. The comparison comes before GDALClose because
        // the texts belong to the dataset.
        EXPECT_EQ(terrainItem ? std::string(terrainItem) : "-", c.terrainItem ? c.terrainItem : "-");
        EXPECT_EQ(landCoverItem ? std::string(landCoverItem) : "-", c.landCoverItem ? c.landCoverItem : "-");
        GDALClose(ds);

        std::vector<std::string> warnings;
        for (const LinkWarning& w : missingTileWarnings(grid)) warnings.push_back(w.text);
        // One warning for each kind of tile, not for each tile: two missing terrain tiles and one
        // missing land cover tile give 2 warnings, not 3.
        EXPECT_EQ(warnings.size(), (c.terrain.empty() ? 0u : 1u) + (c.landCover.empty() ? 0u : 1u));
        const std::string kml = coverageKml(r, id, meta, warnings);
        for (const std::string& w : warnings) EXPECT_NE(kml.find("<p>Внимание: " + w + "</p>"), std::string::npos) << w;
        if (c.terrainItem)
            EXPECT_NE(kml.find(std::string("<tr><td>LKS_MISSING_TILES</td><td>") + c.terrainItem), std::string::npos);
        // With nothing missing, the KML must match the one built without a grid and without the
        // warnings argument, byte for byte.
        if (warnings.empty()) EXPECT_EQ(kml, coverageKml(r, id, coverageMetadata(r, id)));
    }
}

TEST(CoverageKmz, ZipWithKmlOverlayAndPngs) {
    test::TempDir tmp;
    const InitialData id = linkData();
    const CoverageRaster r = sampleRaster(id);
    const fs::path path = tmp.path() / "cov.kmz";
    writeCoverageKmz(path, r, id, coverageMetadata(r, id));
    Zip z(path);
    ASSERT_NE(z.za, nullptr);
    ASSERT_EQ(zip_get_num_entries(z.za, 0), 3);
    EXPECT_STREQ(zip_get_name(z.za, 0, 0), "doc.kml");  // the first member is the one opened
    const std::string kml = z.member("doc.kml");
    for (const std::string& s : {std::string("<GroundOverlay>"), std::string("<href>margin.png</href>"),
                                 std::string("<href>legend.png</href>"), "<north>" + formatRoundTrip(r.north()) + "</north>",
                                 "<west>" + formatRoundTrip(r.west()) + "</west>", std::string("Запад &amp; &lt;юг&gt;")})
        EXPECT_NE(kml.find(s), std::string::npos) << s;

    // The overlay: transparent at nodata and margins ≤ 0, coloured above.
    const std::string png = z.member("margin.png");
    // A PNG begins with one non-text byte followed by the letters PNG, hence the offset of 1.
    ASSERT_EQ(png.substr(1, 3), "PNG");
    const std::string mem = "/vsimem/test-margin.png";
    // FALSE leaves the buffer with png: GDAL reads its bytes in place, so png must outlive the
    // dataset and the in-memory file. Closing the handle below keeps the file itself, which stays
    // until VSIUnlink.
    VSILFILE* f = VSIFileFromMemBuffer(mem.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(png.data())), png.size(), FALSE);
    VSIFCloseL(f);
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen(mem.c_str(), GA_ReadOnly);
    ASSERT_NE(ds, nullptr);
    // Red, green, blue and alpha; band 4, read below, is the alpha.
    ASSERT_EQ(GDALGetRasterCount(ds), 4);
    EXPECT_EQ(GDALGetRasterXSize(ds), r.width);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(r.width) * r.height);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 4), GF_Read, 0, 0, r.width, r.height, alpha.data(), r.width, r.height,
                           GDT_Byte, 0, 0), CE_None);
    GDALClose(ds);
    VSIUnlink(mem.c_str());
    // Cell k of the image answers to cell k of the raster, as both run row by row. The nodata cell
    // needs no case of its own: it has to fall on the transparent side of the same comparison.
    for (std::size_t k = 0; k < alpha.size(); ++k) ASSERT_EQ(alpha[k] != 0, r.marginDb[k] > 0) << k;
    EXPECT_EQ(z.member("legend.png").substr(1, 3), "PNG");
}

// Dates of every member of a ZIP, from the local and the central headers:
// (time, date) in DOS form.
std::vector<std::pair<unsigned, unsigned>> zipDates(const std::string& zip) {
    std::vector<std::pair<unsigned, unsigned>> out;
    // ZIP numbers are little-endian: bytes 0x21 0x00 give 33. Going through std::uint8_t keeps a
    // byte above 0x7F from being extended with its sign.
    auto u16 = [&](std::size_t at) { return unsigned(std::uint8_t(zip[at])) | unsigned(std::uint8_t(zip[at + 1])) << 8; };
    // The furthest byte read is at + 15, the high byte of the date in a central header, so the
    // bound keeps every access inside the string.
    for (std::size_t at = 0; at + 16 < zip.size(); ++at) {
        if (zip.compare(at, 4, "PK\x03\x04") == 0) out.emplace_back(u16(at + 10), u16(at + 12));
        // A central header has one more two-byte field ahead of the time than a local one, so both
        // offsets are 2 higher.
        if (zip.compare(at, 4, "PK\x01\x02") == 0) out.emplace_back(u16(at + 12), u16(at + 14));
    }
    return out;
}

// Equal rasters give equal KMZ bytes, whatever the clock says: every member
// carries the same fixed date (1980-01-01 00:00).
TEST(CoverageKmz, EqualInputsGiveEqualBytes) {
    const InitialData id = linkData();
    const CoverageRaster r = sampleRaster(id);
    const std::string kmz = coverageKmz(r, id, coverageMetadata(r, id));
    const auto dates = zipDates(kmz);
    ASSERT_EQ(dates.size(), 6u);  // three members, two headers each
    for (const auto& [time, date] : dates) {
        EXPECT_EQ(time, 0u);
        // A DOS date holds the year since 1980 from bit 9, the month from bit 5 and the day in the
        // lowest bits: year 0, month 1, day 1 gives 32 + 1 = 33.
        EXPECT_EQ(date, (1u << 5) | 1u);
    }
    // Two calls this close could agree even with real clock times, so the fixed dates checked
    // above are what makes the result independent of the clock.
    EXPECT_EQ(coverageKmz(r, id, coverageMetadata(r, id)), kmz);
}

// A raster whose square passes the 180th meridian: the KML box keeps its
// edges within ±180° (an east edge west of the west edge spans the meridian).
TEST(CoverageKmz, LatLonBoxEdgesWithin180) {
    InitialData id = linkData();
    for (double lon : {179.9, -179.9}) {
        id.station[1].lon = lon;
        // A cell of 3600 arc seconds is one whole degree, so even a radius of 1 km around 179.9°
        // reaches past the meridian. The assertion below makes sure that the case really arises.
        const CoverageRaster r = coverageLayout(id, {1, 1, 3600});
        ASSERT_TRUE(r.east() > 180 || r.west() < -180) << lon;
        const std::string kml = coverageKml(r, id, {});
        // Reads the number after the opening tag: the + 2 skips the angle brackets, and std::stod
        // stops at the "<" of the closing tag.
        auto edge = [&](const std::string& tag) {
            const auto at = kml.find("<" + tag + ">") + tag.size() + 2;
            return std::stod(kml.substr(at, 30));
        };
        for (const char* tag : {"east", "west"}) {
            EXPECT_LE(edge(tag), 180) << tag << " " << lon;
            EXPECT_GE(edge(tag), -180) << tag << " " << lon;
        }
        // An east edge at 180.5, for instance, is written as -179.5 while the west edge stays
        // positive, so west comes out greater than east.
        EXPECT_GT(edge("west"), edge("east")) << lon;
    }
}

// The items of a colour are red, green, blue and alpha, so [3] == 0 means that the cell is not
// drawn.
TEST(CoverageRamp, ColoursByMargin) {
    EXPECT_EQ(marginColour(kCoverageNoData)[3], 0);
    EXPECT_EQ(marginColour(0.0f)[3], 0);
    EXPECT_EQ(marginColour(-3.0f)[3], 0);
    // Every ordering comparison with NaN is false, so a test for margins ≤ 0 alone would let it
    // through as a coloured cell.
    EXPECT_EQ(marginColour(NAN)[3], 0);
    EXPECT_GT(marginColour(0.01f)[3], 0);
    EXPECT_GT(marginColour(1.0f)[0], marginColour(1.0f)[2]);   // weak: red
    EXPECT_GT(marginColour(40.0f)[2], marginColour(40.0f)[0]);  // strong: blue
    // The ramp is level from 40 dB or below: stronger margins get the same colour and do not run
    // past its end.
    EXPECT_EQ(marginColour(400.0f), marginColour(40.0f));
}

TEST(CoverageFiles, FailedWriteKeepsThePreviousFile) {
    test::TempDir tmp;
    const InitialData id = linkData();
    const CoverageRaster r = sampleRaster(id);
    // Missing parent folders are an error and are not created; the listing at the end would show
    // them.
    EXPECT_THROW(writeCoverageGeoTiff(tmp.path() / "no" / "such" / "cov.tif", r, {}), Error);
    // A directory already standing at the target path makes the write fail; it must survive, and
    // no temporary file may stay beside it.
    fs::create_directory(tmp.path() / "dir.kmz");
    EXPECT_THROW(writeCoverageKmz(tmp.path() / "dir.kmz", r, id, {}), Error);
    EXPECT_TRUE(fs::is_directory(tmp.path() / "dir.kmz"));
    EXPECT_EQ(tmp.entries(), std::vector<std::string>{"dir.kmz"});
}

// One CSV covers the forms a row can take: values from a DAT file, values from columns, and rows
// with an error. The text starts with a byte order mark, has blanks around a header name, mixes CR
// LF with LF, and ends without a line break.
TEST(BatchCsv, DatRowsColumnRowsAndBadRows) {
    test::TempDir tmp;
    InitialData d = linkData();
    writeInitialDataFile(tmp.path() / "a.dat", d);
    const std::string csv =
        "\xEF\xBB\xBFname, dat ,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
        "availability,polarization,season,zoom\r\n"
        "from file,a.dat,,,,,,,,,,,,,,,,,,\r\n"
        "\r\n"
        "\"Link, \"\"quoted\"\"\",,55.5,37.6,55.6,37.9,8,8.2,27,27,30,35,38,38,-85,-86,99.99,h,winter,11\r\n"
        "bad number,,55.5,x,55.6,37.9,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,\r\n"
        "bad pol,,55.5,37.6,55.6,37.9,8,8.2,27,27,30,35,38,38,-85,-86,99.99,X,0,\r\n"
        "missing file,nope.dat,,,,,,,,,,,,,,,,,,\n"
        "defaults,,55.5,37.6,55.6,37.9,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,summer,";
    const BatchInput in = readBatchCsv(csv, tmp.path());
    ASSERT_EQ(in.links.size(), 6u);
    // Indexes count the data rows alone: the header and the empty line after the first row take no
    // number. Bad rows keep theirs, so a fault in one does not shift the others.
    EXPECT_EQ(in.rows, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(in.links[0].error.empty()) << in.links[0].error;
    EXPECT_EQ(in.links[0].id.station[1].freqGHz, d.station[1].freqGHz);
    EXPECT_EQ(in.links[0].id.mapZoom, d.mapZoom);
    const BatchLink& c = in.links[1];
    EXPECT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.name, "Link, \"quoted\"");
    EXPECT_EQ(c.id.station[2].antHeightM, 35);
    EXPECT_EQ(c.id.station[2].sensitivityDbm, -86);
    EXPECT_EQ(c.id.polarization, "H");
    EXPECT_EQ(c.id.season, 1);
    EXPECT_EQ(c.id.mapZoom, 11);
    EXPECT_EQ(c.id.availabilityPct, 99.99);
    // The map area must reach beyond both stations, here south of station 1 at 55.5 and east of
    // station 2 at 37.9.
    EXPECT_LT(c.area.visibleSouth, 55.5);
    EXPECT_GT(c.area.visibleEast, 37.9);
    // A bad row does not stop the reading; its error names the column or the file at fault.
    EXPECT_NE(in.links[2].error.find("lon1"), std::string::npos) << in.links[2].error;
    EXPECT_NE(in.links[3].error.find("polarization"), std::string::npos);
    EXPECT_NE(in.links[4].error.find("nope.dat"), std::string::npos) << in.links[4].error;
    EXPECT_TRUE(in.links[5].error.empty()) << in.links[5].error;
    EXPECT_EQ(in.links[5].id.mapZoom, kBatchDefaultZoom);

    // Shards: rows whose index modulo N is I.
    const BatchInput s = readBatchCsv(csv, tmp.path(), 1, 4);
    // Of rows 0 to 5, 1 and 5 leave remainder 1 when divided by 4. They keep their index in the
    // whole file, so results from separate shards can be put together by row.
    EXPECT_EQ(s.rows, (std::vector<std::size_t>{1, 5}));
    EXPECT_EQ(s.links[0].name, c.name);
}

TEST(BatchCsv, HeadersRefused) {
    // In turn: no text, blank lines only, a header without enough columns for a link, and a column
    // given twice.
    const char* bad[] = {"", "\r\n\r\n", "name,lat1\n1,2\n", "dat,dat\na.dat,b.dat\n"};
    for (const char* t : bad) EXPECT_THROW(readBatchCsv(t, "."), Error) << t;
}

TEST(BatchCsv, ResultRowsReadBack) {
    BatchOutcome ok;
    ok.ok = true;
    // 0.1 + 0.2 is not the double 0.3, so a result written with too few digits would read back
    // different.
    ok.results.pathLengthKm = 0.1 + 0.2;
    ok.results.marginDb = {12.5, -3.25};
    ok.results.overlapIndex = {7, 9};
    // The last two characters are the line end, which is cut off before the record is split into
    // fields.
    const auto header = splitCsvRecord(batchResultsHeader().substr(0, batchResultsHeader().size() - 2));
    const auto row = splitCsvRecord(batchResultsRow(3, "a,b", ok).substr(0, batchResultsRow(3, "a,b", ok).size() - 2));
    ASSERT_EQ(row.size(), header.size());
    auto col = [&](const std::string& name) {
        for (std::size_t k = 0; k < header.size(); ++k)
            if (header[k] == name) return row[k];
        // "?" matches none of the texts expected below, so a column that is missing from the
        // header fails the check.
        return std::string("?");
    };
    EXPECT_EQ(col("row"), "3");
    EXPECT_EQ(col("name"), "a,b");
    EXPECT_EQ(parseStrict(col("pathLengthKm")), 0.1 + 0.2);
    EXPECT_EQ(col("marginDb21"), "-3.25");
    EXPECT_EQ(col("overlapIndex21"), "9");
    EXPECT_EQ(col("error"), "");
    BatchOutcome bad;
    // The comma and the quotes force the field to be quoted; unless they are escaped, the row
    // would split into more fields than the header has.
    bad.error = "Частота, \"ГГц\"";
    const auto r2 = splitCsvRecord(batchResultsRow(4, "x", bad).substr(0, batchResultsRow(4, "x", bad).size() - 2));
    ASSERT_EQ(r2.size(), header.size());
    EXPECT_EQ(r2.back(), bad.error);
    // A failed link leaves its result fields empty, so no zero can be taken for a computed value.
    EXPECT_EQ(r2[2], "");
}

}  // namespace
}  // namespace lks
