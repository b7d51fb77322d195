#include "link/midpoint.hpp"

namespace lks {

GeoPosition stationPosition(const InitialData& id, int station) {
    return {id.station[station].lat, id.station[station].lon};
}

GeoPosition linkMidpoint(const InitialData& id) {
    return {(id.station[1].lat + id.station[2].lat) / 2, (id.station[1].lon + id.station[2].lon) / 2};
}

GeoClimate linkGeoClimate(const InitialData& id, const std::string& geoDataPath) {
    const GeoPosition mid = linkMidpoint(id);
    return geoClimateAt(id.availabilityPct, mid.lat, mid.lon, geoDataPath);
}

GeoClimate linkGeoClimate(const InitialData& id, const GeoMaps& maps) {
    const GeoPosition mid = linkMidpoint(id);
    return geoClimateFrom(id.availabilityPct, mid.lat, mid.lon, maps.at(mid.lat, mid.lon));
}

}  // namespace lks
