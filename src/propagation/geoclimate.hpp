// Geoclimatic values of one calculation run (ITU-R P.2001 §3.1, §3.4, §3.5)
// from the ITU map values at the middle of the path.
#pragma once
#include <string>

#include "propagation/itu_maps.hpp"

namespace lks {

struct GeoClimate {
    double pctLimited = 0;        // p, %
    double pctExceeded = 0;       // q = 100 - p, %
    double midLat = 0;            // degrees
    double midLon = 0;            // degrees
    double rainPr6 = 0;           // Pr6, %
    double rainMt = 0;            // MT, mm
    double rainBeta = 0;          // beta
    double isotherm0Km = 0;       // h0, km
    double surfVapourGm3 = 0;     // rho_sur, g/m3
    double dNdz01 = 0;            // dN1, N-units/km
    double earthRadiusKm = 0;     // ae
    double curvaturePct = 0;      // Cp, 1/km
    double earthRadiusPctKm = 0;  // ap, km
};

// p, q and the effective Earth radii from map values already read.
// `dNPct`, when given, receives ΔNp, the lapse rate for p % of time.
GeoClimate geoClimateFrom(double availabilityPct, double midLat, double midLon, const GeoMapValues& maps,
                       double* dNPct = nullptr);

// p, q, the nine map values at (midLat, midLon) and the effective Earth radii.
GeoClimate geoClimateAt(double availabilityPct, double midLat, double midLon, const std::string& geoDataPath);

}  // namespace lks
