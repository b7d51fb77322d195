/*
 * Turns a coverage raster into a GeoTIFF and a KMZ. Each output is first built completely in
 * memory as a byte string and only then handed to the atomic writers, so a failure while encoding
 * touches no file. The caller makes one metadata list with coverageMetadata and passes it to both
 * formats. The map overlay and its legend take their colours from marginColour, which keeps the
 * two in agreement.
 */
#include "files/coverage_files.hpp"

#include <gdal.h>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "files/atomic_write.hpp"
#include "files/kmz_parts.hpp"
#include "link/analysis.hpp"

namespace lks {

namespace {

std::string number(double v) { return formatRoundTrip(v); }

// Colour stops of the ramp, dB → RGB.
struct Stop {
    double db;
    std::uint8_t r, g, b;
};
// marginColour searches these in order, so db must rise strictly: equal neighbours would divide by
// zero. The first stop is 0 and the last equals kRampTopDb, so every clamped positive margin falls
// between two stops.
constexpr Stop kStops[] = {{0, 215, 25, 28}, {10, 253, 174, 97}, {20, 255, 255, 191},
                           {30, 26, 150, 65}, {40, 43, 131, 186}};
constexpr std::uint8_t kOverlayAlpha = 170;

// A longitude within ±180°, as KML wants the edges of a LatLonBox (an east
// edge west of the west edge spans the 180th meridian).
double kmlLongitude(double lon) {
    // Shifts by one turn at most, which is enough for a raster edge just past the meridian: 181.5
    // becomes -178.5.
    if (lon > 180) return lon - 360;
    if (lon < -180) return lon + 360;
    return lon;
}



}  // namespace

std::array<std::uint8_t, 4> marginColour(float m) {
    // Written as a negated comparison so that NaN also comes out transparent; nodata is tested
    // apart, so the result does not depend on its sign.
    if (!(m > 0) || m == kCoverageNoData) return {0, 0, 0, 0};
    const double v = std::min(static_cast<double>(m), kRampTopDb);
    for (std::size_t k = 1; k < std::size(kStops); ++k) {
        if (v <= kStops[k].db) {
            const Stop& a = kStops[k - 1];
            const Stop& b = kStops[k];
            // The position between the two stops, 0 to 1. For 15 dB, between 10 and 20, t is 0.5
            // and the colour is (254, 215, 144).
            const double t = (v - a.db) / (b.db - a.db);
            auto mix = [t](std::uint8_t x, std::uint8_t y) {
                // The subtraction is done in int, so a channel that falls towards the next stop
                // gives a negative step instead of wrapping round.
                return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
            };
            return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), kOverlayAlpha};
        }
    }
    const Stop& last = kStops[std::size(kStops) - 1];
    return {last.r, last.g, last.b, kOverlayAlpha};
}

MetadataList coverageMetadata(const CoverageRaster& r, const InitialData& id) {
    // Stations are numbered 1 and 2 and index the arrays directly. The raster's station transmits
    // and the other one lends its receiving gain, sensitivity and height.
    const int tx = r.station, rx = r.station == 1 ? 2 : 1;
    const StationParams& t = id.station[tx];
    const StationParams& q = id.station[rx];
    MetadataList m;
    m.emplace_back("LKS_QUANTITY", "margin in dB of the coverage of station " + std::to_string(tx) +
                                       " (ITU-R P.2001 sub-model 1)");
    m.emplace_back("LKS_STATION", std::to_string(tx));
    m.emplace_back("LKS_STATION_NAME", id.stationName[tx]);
    m.emplace_back("LKS_STATION_LAT", number(t.lat));
    m.emplace_back("LKS_STATION_LON", number(t.lon));
    m.emplace_back("LKS_FREQ_GHZ", number(t.freqGHz));
    m.emplace_back("LKS_TX_POWER_DBM", number(t.txPowerDbm));
    m.emplace_back("LKS_TX_GAIN_DBI", number(t.antGainDbi));
    m.emplace_back("LKS_TX_ANT_HEIGHT_M", number(t.antHeightM));
    m.emplace_back("LKS_RX_GAIN_DBI", number(q.antGainDbi));
    m.emplace_back("LKS_RX_SENSITIVITY_DBM", number(q.sensitivityDbm));
    m.emplace_back("LKS_RX_ANT_HEIGHT_M", number(q.antHeightM));
    // The direction must follow the transmitter: station 1 uses kDir12, station 2 kDir21.
    m.emplace_back("LKS_POTENTIAL_DB", number(potentialDb(id, tx == 1 ? kDir12 : kDir21)));
    m.emplace_back("LKS_AVAILABILITY_PCT", number(id.availabilityPct));
    m.emplace_back("LKS_POLARIZATION", id.polarization);
    m.emplace_back("LKS_SEASON", id.winter() ? "winter" : "summer");
    m.emplace_back("LKS_RADIUS_KM", number(r.radiusKm));
    m.emplace_back("LKS_RESOLUTION_ARCSEC", number(r.resolutionArcsec));
    m.emplace_back("LKS_NEAR_KM", "1");
    m.emplace_back("LKS_NEAR_MARGIN_DB", "10");
    return m;
}

MetadataList coverageMetadata(const CoverageRaster& r, const InitialData& id, const HeightGrid& grid) {
    MetadataList m = coverageMetadata(r, id);
    auto list = [](const std::vector<std::string>& tiles) {
        std::string s;
        for (const std::string& t : tiles) s += (s.empty() ? "" : ",") + t;
        return s;
    };
    // The keys are left out when nothing is missing, so their presence alone marks a raster
    // computed with gaps in its data.
    if (!grid.missingTerrain.empty()) m.emplace_back("LKS_MISSING_TILES", list(grid.missingTerrain));
    if (!grid.missingLandCover.empty()) m.emplace_back("LKS_MISSING_LANDCOVER_TILES", list(grid.missingLandCover));
    return m;
}

std::string coverageGeoTiff(const CoverageRaster& r, const MetadataList& metadata) {
    gdalInit();
    GDALDriverH drv = GDALGetDriverByName("GTiff");
    if (!drv) throw Error("GDAL: нет драйвера GTiff");
    const std::string name = gdalMemName(".tif");
    char** opts = nullptr;
    opts = CSLSetNameValue(opts, "COMPRESS", "DEFLATE");
    // Predictor 3 is the floating-point one; it fits only while the band stays a float type.
    opts = CSLSetNameValue(opts, "PREDICTOR", "3");
    opts = CSLSetNameValue(opts, "TILED", "YES");
    opts = CSLSetNameValue(opts, "BIGTIFF", "IF_SAFER");
    // Clears any earlier GDAL error, because the check after closing reads the last error and
    // would otherwise blame this file for it.
    CPLErrorReset();
    GDALDatasetH ds = GDALCreate(drv, name.c_str(), r.width, r.height, 1, GDT_Float32, opts);
    CSLDestroy(opts);
    if (!ds) gdalFail("GDAL: не удается создать GeoTIFF");
    // Once a step fails, the later checked steps are skipped, but control still reaches the
    // release of the reference system and the dataset.
    bool ok = true;
    {
        // The origin is the outer corner of the north-west pixel, and the negative row step makes
        // row 0 the northernmost.
        double gt[6] = {r.west(), r.pixelDeg, 0, r.north(), 0, -r.pixelDeg};
        ok = ok && GDALSetGeoTransform(ds, gt) == CE_None;
        OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
        ok = ok && OSRImportFromEPSG(srs, 4326) == OGRERR_NONE;
        // EPSG:4326 officially puts latitude first; this keeps longitude as x, matching the
        // geotransform above.
        OSRSetAxisMappingStrategy(srs, OAMS_TRADITIONAL_GIS_ORDER);
        ok = ok && GDALSetSpatialRef(ds, srs) == CE_None;
        OSRDestroySpatialReference(srs);
        GDALSetMetadataItem(ds, "AREA_OR_POINT", "Area", nullptr);
        for (const auto& [k, v] : metadata) GDALSetMetadataItem(ds, k.c_str(), v.c_str(), nullptr);
        GDALRasterBandH b = GDALGetRasterBand(ds, 1);
        GDALSetDescription(b, "margin_dB");
        GDALSetRasterUnitType(b, "dB");
        ok = ok && GDALSetRasterNoDataValue(b, kCoverageNoData) == CE_None;
        // GDAL takes a non-const buffer for both directions; with GF_Write it only reads from it.
        ok = ok && GDALRasterIO(b, GF_Write, 0, 0, r.width, r.height, const_cast<float*>(r.marginDb.data()), r.width,
                                r.height, GDT_Float32, 0, 0) == CE_None;
    }
    // Closing flushes the remaining blocks and the directory, so the file is complete only after
    // it. Errors raised by the flush show up in the last-error state, which is why that is tested
    // next to ok.
    GDALClose(ds);
    if (!ok || CPLGetLastErrorType() >= CE_Failure) {
        // The unfinished file's bytes are taken and dropped, so that it does not stay behind under
        // its in-memory name.
        takeGdalMemFile(name);
        gdalFail("GDAL: ошибка записи GeoTIFF");
    }
    return takeGdalMemFile(name);
}

void writeCoverageGeoTiff(const std::filesystem::path& path, const CoverageRaster& r, const MetadataList& metadata) {
    writeFileAtomic(path, coverageGeoTiff(r, metadata));
}

std::string coveragePng(const CoverageRaster& r) {
    // Widened before multiplying so that a large raster does not overflow int. marginDb must hold
    // exactly width * height values, as the loop below writes four bytes for each of them.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(r.width) * r.height * 4);
    for (std::size_t k = 0; k < r.marginDb.size(); ++k) {
        const auto c = marginColour(r.marginDb[k]);
        std::memcpy(&rgba[k * 4], c.data(), 4);
    }
    return rgbaPng(r.width, r.height, rgba);
}

std::string coverageLegendPng() {
    // A bar from 0 dB (bottom) to kRampTopDb (top) with a mark every 10 dB.
    const int width = 96, height = 236, barX = 8, barW = 24, top = 14, barH = 200, scale = 2;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = 220;
        }
    for (int y = 0; y < barH; ++y) {
        // Samples the middle of each pixel row: the top row gives 39.9 dB and the bottom one 0.1
        // dB. The value therefore stays above 0, where marginColour would return transparent
        // black.
        const double db = kRampTopDb * (barH - y - 0.5) / barH;
        auto c = marginColour(static_cast<float>(db));
        for (int x = barX; x < barX + barW; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(top + y) * width + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            // The bar is fully opaque, unlike the overlay, whose colours blend with the map
            // beneath.
            p[3] = 255;
        }
    }
    for (int k = 0; k <= 4; ++k) {
        const int db = k * 10;
        // Marks are 50 pixels apart, from y = 214 for 0 dB up to y = 14 for 40 dB. The bar's last
        // row is 213, so the lowest mark is pulled up by one when drawn.
        const int y = top + barH - k * barH / 4;
        for (int x = barX + barW; x < barX + barW + 5; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(std::min(y, top + barH - 1)) * width + x) * 4];
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
        // The top label reads ">=40" because larger margins share that colour; only the 0 label
        // carries the unit.
        const std::string label = (k == 4 ? ">=" : "") + std::to_string(db) + (k == 0 ? " dB" : "");
        drawGlyphText(rgba, width, height, barX + barW + 8, y - 5, label, scale);
    }
    return rgbaPng(width, height, rgba);
}

std::string coverageKml(const CoverageRaster& r, const InitialData& id, const MetadataList& metadata,
                        const std::vector<std::string>& warnings) {
    const std::string title = "Зона связи " + std::to_string(r.station) + "-й ст.";
    std::string desc = "<p>Запас, дБ (ITU-R P.2001): прозрачно, где запас не больше 0 дБ или вне круга " +
                       number(r.radiusKm) + " км.</p>";
    // The description is HTML inside CDATA: the XML parser leaves it alone, but the viewer parses
    // it later, so inserted texts still need escaping.
    for (const std::string& w : warnings) desc += "<p>Внимание: " + xmlText(w) + "</p>";
    desc += "<table>";
    for (const auto& [k, v] : metadata) desc += "<tr><td>" + xmlText(k) + "</td><td>" + xmlText(v) + "</td></tr>";
    desc += "</table>";
    const StationParams& s = id.station[r.station];
    std::string k;
    k += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    k += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    k += "  <name>" + xmlText(title) + "</name>\n";
    k += "  <GroundOverlay>\n    <name>" + xmlText(title) + "</name>\n";
    k += "    <description><![CDATA[" + desc + "]]></description>\n";
    // This name and legend.png below are relative links into the archive and must match the entry
    // names in coverageKmz.
    k += "    <Icon><href>margin.png</href></Icon>\n";
    k += "    <LatLonBox>\n";
    k += "      <north>" + number(r.north()) + "</north>\n";
    k += "      <south>" + number(r.south()) + "</south>\n";
    // For a raster from 179 to 181 degrees this writes east -179 and west 179, the form KML
    // expects across the 180th meridian.
    k += "      <east>" + number(kmlLongitude(r.east())) + "</east>\n";
    k += "      <west>" + number(kmlLongitude(r.west())) + "</west>\n";
    k += "    </LatLonBox>\n  </GroundOverlay>\n";
    k += "  <ScreenOverlay>\n    <name>Запас, дБ</name>\n    <Icon><href>legend.png</href></Icon>\n";
    k += "    <overlayXY x=\"0\" y=\"0\" xunits=\"fraction\" yunits=\"fraction\"/>\n";
    k += "    <screenXY x=\"10\" y=\"40\" xunits=\"pixels\" yunits=\"pixels\"/>\n";
    k += "    <size x=\"0\" y=\"0\" xunits=\"pixels\" yunits=\"pixels\"/>\n  </ScreenOverlay>\n";
    // An unnamed station is labelled with its number, so the placemark is not left blank.
    const std::string stationName = id.stationName[r.station].empty() ? std::to_string(r.station) : id.stationName[r.station];
    k += "  <Placemark>\n    <name>" + xmlText(stationName) + "</name>\n";
    // KML coordinates are longitude first.
    k += "    <Point><coordinates>" + number(s.lon) + "," + number(s.lat) + "</coordinates></Point>\n";
    k += "  </Placemark>\n</Document>\n</kml>\n";
    return k;
}

std::string coverageKmz(const CoverageRaster& r, const InitialData& id, const MetadataList& metadata,
                        const std::vector<std::string>& warnings) {
    const std::string kml = coverageKml(r, id, metadata, warnings);
    const std::string png = coveragePng(r);
    const std::string legend = coverageLegendPng();

    return zipWithFixedDates({{"doc.kml", kml}, {"margin.png", png}, {"legend.png", legend}});
}

void writeCoverageKmz(const std::filesystem::path& path, const CoverageRaster& r, const InitialData& id,
                      const MetadataList& metadata, const std::vector<std::string>& warnings) {
    writeFileAtomic(path, coverageKmz(r, id, metadata, warnings));
}

void writeCoverageFiles(const std::filesystem::path& geoTiff, const std::optional<std::filesystem::path>& kmz,
                        const CoverageRaster& r, const InitialData& id, const MetadataList& metadata,
                        const std::vector<std::string>& warnings) {
    // Both outputs are encoded before the joint write, so an error in the KMZ cannot leave a new
    // GeoTIFF beside an old KMZ.
    const std::string tif = coverageGeoTiff(r, metadata);
    const std::string kmzBytes = kmz ? coverageKmz(r, id, metadata, warnings) : std::string();
    std::vector<FileToWrite> files = {{geoTiff, tif}};
    if (kmz) files.push_back({*kmz, kmzBytes});
    writeFilesAtomic(files);
}

}  // namespace lks
