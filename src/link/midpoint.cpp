/*
 * Picks the points that stand for a link: the plain average of both stations' coordinates, at
 * which the two geoclimatic lookups read their values, and a map centre that turns to vectors once
 * the longitudes differ by more than 180 degrees.
 */
#include "link/midpoint.hpp"

#include <cmath>

namespace lks {

GeoPosition stationPosition(const InitialData& id, int station) {
    return {id.station[station].lat, id.station[station].lon};
}

GeoPosition linkMidpoint(const InitialData& id) {
    return {(id.station[1].lat + id.station[2].lat) / 2, (id.station[1].lon + id.station[2].lon) / 2};
}

GeoPosition linkMapCentre(const InitialData& id) {
    const double lon1 = id.station[1].lon, lon2 = id.station[2].lon;
    // Longitudes 170 and -170 would average to 0, on the far side of the globe.
    if (std::fabs(lon2 - lon1) <= 180) return linkMidpoint(id);
    // The sum of the two unit vectors points at the middle of the great-circle arc.
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    double x = 0, y = 0, z = 0;
    for (int s = 1; s <= 2; ++s) {
        const double lat = id.station[s].lat * kRad, lon = id.station[s].lon * kRad;
        x += std::cos(lat) * std::cos(lon);
        y += std::cos(lat) * std::sin(lon);
        z += std::sin(lat);
    }
    // Both angles depend only on ratios of x, y and z, so the sum needs no normalising.
    return {std::atan2(z, std::hypot(x, y)) / kRad, std::atan2(y, x) / kRad};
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
