/*
 * Writes a link as one GeoJSON FeatureCollection: both stations, the path between them and, on
 * request, the covered zone nodes. linkGeoJson opens the features array, and each helper appends
 * complete features to the same JsonWriter, so every helper must close whatever it opens.
 */
#include "files/geojson_export.hpp"

#include "common/error.hpp"
#include "common/json.hpp"
#include "files/atomic_write.hpp"

namespace lks {

namespace {

// GeoJSON positions are longitude first, the reverse of the parameter order here.
void position(JsonWriter& w, double lat, double lon) { w.beginArray().value(lon).value(lat).endArray(); }

void station(JsonWriter& w, const InitialData& id, int k) {
    const StationParams& s = id.station[static_cast<std::size_t>(k)];
    w.beginObject().field("type", "Feature");
    w.key("geometry").beginObject().field("type", "Point").key("coordinates");
    position(w, s.lat, s.lon);
    w.endObject();
    w.key("properties").beginObject();
    w.field("kind", "station").field("station", k).field("name", id.stationName[static_cast<std::size_t>(k)]);
    w.field("antHeightM", s.antHeightM).field("freqGHz", s.freqGHz);
    // Closes properties, then the feature; the geometry was closed before properties began.
    w.endObject().endObject();
}

void path(JsonWriter& w, const InitialData& id, const LinkResults* r) {
    w.beginObject().field("type", "Feature");
    w.key("geometry").beginObject().field("type", "LineString").key("coordinates").beginArray();
    position(w, id.station[1].lat, id.station[1].lon);
    position(w, id.station[2].lat, id.station[2].lon);
    w.endArray().endObject();
    w.key("properties").beginObject().field("kind", "path");
    w.field("name", id.stationName[1] + "-" + id.stationName[2]);
    // Without results the path is still drawn, only without its length and azimuths.
    if (r) {
        w.field("lengthKm", r->pathLengthKm);
        w.field("azimuth12Deg", r->azimuthDeg[kDir12]).field("azimuth21Deg", r->azimuthDeg[kDir21]);
    }
    w.endObject().endObject();
}

void zoneNodes(JsonWriter& w, const ZoneGrid& zones, int stationNo) {
    for (int i = 0; i < kZoneNodes; ++i)
        for (int j = 0; j < kZoneNodes; ++j) {
            const double m = zones.margin(stationNo, i, j);
            // Nodes without coverage are left out, so a zone may add no features at all.
            if (!zoneCovered(m)) continue;
            w.beginObject().field("type", "Feature");
            w.key("geometry").beginObject().field("type", "Point").key("coordinates");
            // i runs over latitudes and j over longitudes, in the same order as margin takes them.
            position(w, zones.zoneLat[static_cast<std::size_t>(i)], zones.zoneLon[static_cast<std::size_t>(j)]);
            w.endObject();
            w.key("properties").beginObject().field("kind", "zone").field("station", stationNo);
            w.field("marginDb", m).endObject();
            w.endObject();
        }
}

}  // namespace

std::string linkGeoJson(const GeoJsonExport& what) {
    if (!what.id) throw Error("GeoJSON: нет исходных данных");
    const InitialData& id = *what.id;
    JsonWriter w;
    w.beginObject().field("type", "FeatureCollection").key("features").beginArray();
    station(w, id, 1);
    station(w, id, 2);
    path(w, id, what.results);
    // A zone needs both the grid and its station's flag; a flag without a grid is ignored.
    if (what.zones) {
        if (what.zone1) zoneNodes(w, *what.zones, 1);
        if (what.zone2) zoneNodes(w, *what.zones, 2);
    }
    w.endArray().endObject();
    return w.str();
}

void writeLinkGeoJson(const std::filesystem::path& path, const GeoJsonExport& what) {
    // The text is built before the write begins, so missing initial data throws with the old file
    // untouched.
    writeFileAtomic(path, linkGeoJson(what) + "\n");
}

}  // namespace lks
