/*
 * Writes a run's geoclimatic values as one complete JSON object, opened and closed here, so a
 * caller places it after key() as a member's value or directly in an array as an element.
 */
#include "cli/json_out.hpp"

namespace lks::cli {

void writeGeoClimate(JsonWriter& w, const GeoClimate& gc) {
    w.beginObject()
        .field("pctLimited", gc.pctLimited)
        .field("pctExceeded", gc.pctExceeded)
        .field("midLat", gc.midLat)
        .field("midLon", gc.midLon)
        .field("rainPr6", gc.rainPr6)
        .field("rainMt", gc.rainMt)
        .field("rainBeta", gc.rainBeta)
        .field("isotherm0Km", gc.isotherm0Km)
        .field("surfVapourGm3", gc.surfVapourGm3)
        .field("dNdz01", gc.dNdz01)
        .field("earthRadiusKm", gc.earthRadiusKm)
        .field("curvaturePct", gc.curvaturePct)
        .field("earthRadiusPctKm", gc.earthRadiusPctKm)
        .endObject();
}

}  // namespace lks::cli
