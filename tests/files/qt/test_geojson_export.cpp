// The GeoJSON export read back with Qt's JSON parser.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/error.hpp"
#include "files/geojson_export.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

namespace fs = std::filesystem;

// Stations are numbered from 1, so name 0 stays empty. The quotes and the Cyrillic letters in the
// names check the escaping and encoding of the JSON text.
InitialData twoStations() {
    InitialData id;
    id.station[1].lat = 54.8572;
    id.station[1].lon = 37.03161;
    id.station[1].antHeightM = 12;
    id.station[1].freqGHz = 0.35;
    id.station[2].lat = -33.5;  // south and west: signs must survive
    id.station[2].lon = -70.25;
    id.station[2].antHeightM = 10;
    id.stationName = {"", "ДМВ1", "Станция \"2\""};
    return id;
}

// The checks here do not end the calling test. Text that fails to parse gives an empty array, and
// the size checks of the callers then fail as well.
QJsonArray features(const std::string& text) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &err);
    EXPECT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString();
    EXPECT_EQ(doc.object().value("type").toString(), "FeatureCollection");
    return doc.object().value("features").toArray();
}

TEST(GeoJsonExport, StationsAndPathLongitudeFirst) {
    const InitialData id = twoStations();
    LinkResults r;
    // Far from the real distance between these two places, so finding 12.5 in the file shows that
    // the length is taken from the results and not worked out from the coordinates.
    r.pathLengthKm = 12.5;
    r.azimuthDeg = {45, 225};
    // Without a zone grid there are three features: two station points, then the path line.
    const QJsonArray f = features(linkGeoJson({&id, &r, nullptr, false, false}));
    ASSERT_EQ(f.size(), 3);
    for (int k = 0; k < 2; ++k) {
        const QJsonObject st = f[k].toObject();
        const QJsonArray c = st["geometry"].toObject()["coordinates"].toArray();
        // Features count from 0 and stations from 1, so feature k belongs to station k + 1.
        const auto& s = id.station[static_cast<std::size_t>(k + 1)];
        EXPECT_EQ(st["geometry"].toObject()["type"].toString(), "Point");
        EXPECT_DOUBLE_EQ(c[0].toDouble(), s.lon);
        EXPECT_DOUBLE_EQ(c[1].toDouble(), s.lat);
        const QJsonObject p = st["properties"].toObject();
        EXPECT_EQ(p["station"].toInt(), k + 1);
        EXPECT_EQ(p["name"].toString().toStdString(), id.stationName[static_cast<std::size_t>(k + 1)]);
        EXPECT_DOUBLE_EQ(p["antHeightM"].toDouble(), s.antHeightM);
    }
    const QJsonObject line = f[2].toObject();
    const QJsonArray lc = line["geometry"].toObject()["coordinates"].toArray();
    EXPECT_EQ(line["geometry"].toObject()["type"].toString(), "LineString");
    ASSERT_EQ(lc.size(), 2);
    // The longitude of the first end and the latitude of the second together check both the order
    // of the ends and the order of the axes.
    EXPECT_DOUBLE_EQ(lc[0].toArray()[0].toDouble(), 37.03161);
    EXPECT_DOUBLE_EQ(lc[1].toArray()[1].toDouble(), -33.5);
    EXPECT_DOUBLE_EQ(line["properties"].toObject()["lengthKm"].toDouble(), 12.5);
}

TEST(GeoJsonExport, CoveredNodesOfComputedZonesOnly) {
    const InitialData id = twoStations();
    ZoneGrid z;
    // Latitude falls by row and longitude rises by column, with different steps, so swapped
    // indices would give other coordinates.
    for (int k = 0; k < kZoneNodes; ++k) {
        z.zoneLat[static_cast<std::size_t>(k)] = 55.0 - 0.01 * k;
        z.zoneLon[static_cast<std::size_t>(k)] = 37.0 + 0.02 * k;
    }
    // Station 1: three positive nodes, one exactly 0 (not covered), negatives.
    z.zoneMargin1.assign(z.zoneMargin1.size(), -5.0);
    z.zoneMargin1[0] = 1.5;
    // Margins are stored row by row: this is row 3, column 7. The tiny value shows that any margin
    // above 0 counts as covered, however small.
    z.zoneMargin1[3 * kZoneNodes + 7] = 0.001;
    z.zoneMargin1[64 * kZoneNodes + 64] = 20;
    z.zoneMargin1[5] = 0.0;
    z.zoneMargin2.assign(z.zoneMargin2.size(), 3.0);  // all covered, but not computed below

    QJsonArray f = features(linkGeoJson({&id, nullptr, &z, true, false}));
    // Three features for the stations and path, then the positive nodes 0, (3, 7) and (64, 64) in
    // storage order. The zero at index 5 is left out, and so is all of station 2, whose flag is
    // false.
    ASSERT_EQ(f.size(), 3 + 3);
    const QJsonObject node = f[3 + 1].toObject();  // row 3, column 7
    const QJsonArray c = node["geometry"].toObject()["coordinates"].toArray();
    EXPECT_DOUBLE_EQ(c[0].toDouble(), z.zoneLon[7]);
    EXPECT_DOUBLE_EQ(c[1].toDouble(), z.zoneLat[3]);
    EXPECT_EQ(node["properties"].toObject()["station"].toInt(), 1);
    EXPECT_DOUBLE_EQ(node["properties"].toObject()["marginDb"].toDouble(), 0.001);

    f = features(linkGeoJson({&id, nullptr, &z, true, true}));
    // With both flags set, station 2 adds its whole grid of kZoneNodes × kZoneNodes nodes. They
    // follow those of station 1, so the last feature is from station 2.
    EXPECT_EQ(f.size(), 3 + 3 + kZoneNodes * kZoneNodes);
    EXPECT_EQ(f.last().toObject()["properties"].toObject()["station"].toInt(), 2);
}

TEST(GeoJsonExport, FileWrittenWholeOrNotAtAll) {
    const fs::path dir = fs::temp_directory_path() / "lks geojson test";
    // The folder name is fixed, so anything left by an earlier run that broke off is cleared
    // first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const InitialData id = twoStations();
    const fs::path file = dir / "link.geojson";
    writeLinkGeoJson(file, {&id, nullptr, nullptr, false, false});
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(features(ss.str()).size(), 3);
    // The writer does not create the missing parent folder; it throws Error.
    EXPECT_THROW(writeLinkGeoJson(dir / "missing" / "x.geojson", {&id, nullptr, nullptr, false, false}), Error);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lks
