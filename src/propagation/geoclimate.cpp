/*
 * Derives time percentages and effective Earth radii from map values, which the second function
 * first reads from disk for the mid-path position.
 */
#include "propagation/geoclimate.hpp"

#include <cmath>

namespace lks {

GeoClimate geoClimateFrom(double availabilityPct, double midLat, double midLon, const GeoMapValues& m, double* dNPct) {
    GeoClimate gc;
    // P.2001 §3.1: time percentages kept away from 0 and 100
    gc.pctLimited = availabilityPct + (50 - availabilityPct) * 2e-7;
    // An availability of 0 gives p = 0.00001 and 100 gives q = 0.00001, so neither logarithm below
    // receives zero.
    gc.pctExceeded = 100 - gc.pctLimited;
    gc.midLat = midLat;
    gc.midLon = midLon;
    gc.rainPr6 = m.rainPr6;
    gc.rainMt = m.rainMt;
    gc.rainBeta = m.rainBeta;
    gc.isotherm0Km = m.isotherm0Km;
    gc.surfVapourGm3 = m.surfVapourGm3;
    gc.dNdz01 = m.dNdz01;

    // P.2001 §3.5: effective Earth radius, median and for p % of time
    const double dN = m.dNMedian;
    gc.earthRadiusKm = 1000247 / (157 - dN);
    const double p = gc.pctLimited, q = gc.pctExceeded;
    // At p = 50 both logarithms are log10(1) = 0, so the branches join at -dN.
    const double dNp = p < 50 ? -dN + m.supSlope * std::log10(0.02 * p) : -dN - m.subSlope * std::log10(0.02 * q);
    gc.curvaturePct = (157 + dNp) / 1000247;
    // Small, zero or negative curvature gives a radius of 1e6 km; curvaturePct itself stays
    // unlimited.
    gc.earthRadiusPctKm = gc.curvaturePct > 1e-6 ? 1 / gc.curvaturePct : 1e6;
    if (dNPct) *dNPct = dNp;
    return gc;
}

GeoClimate geoClimateAt(double availabilityPct, double midLat, double midLon, const std::string& geoDataPath) {
    return geoClimateFrom(availabilityPct, midLat, midLon, readGeoMaps(midLat, midLon, geoDataPath));
}

}  // namespace lks
