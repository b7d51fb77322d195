#include "propagation/great_circle.hpp"

#include <cmath>
#include <numbers>

namespace lks {

namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Longitude brought into −180 … 180.
double wrapLongitude(double lonDeg) {
    if (lonDeg > 180) return lonDeg - 360;
    if (lonDeg < -180) return lonDeg + 360;
    return lonDeg;
}

}  // namespace

// P.2001 H.2: path length and bearing
GreatCirclePath greatCirclePath(GeoPoint tx, GeoPoint rx) {
    GreatCirclePath p;
    p.tx = tx;
    p.rx = rx;
    const double dLon = (rx.lonDeg - tx.lonDeg) * kDeg;  // H.2.1
    p.sinTxLat = std::sin(tx.latDeg * kDeg);
    p.cosTxLat = std::cos(tx.latDeg * kDeg);
    const double sinRxLat = std::sin(rx.latDeg * kDeg), cosRxLat = std::cos(rx.latDeg * kDeg);
    const double r = p.sinTxLat * sinRxLat + p.cosTxLat * cosRxLat * std::cos(dLon);  // H.2.2
    p.pathKm = std::acos(std::fmin(1.0, std::fmax(-1.0, r))) * kAverageEarthRadiusKm;  // H.2.3, H.2.4
    const double x1 = sinRxLat - r * p.sinTxLat;                                        // H.2.5a
    const double y1 = p.cosTxLat * cosRxLat * std::sin(dLon);                          // H.2.5b
    p.bearingDeg = (std::fabs(x1) < 1e-9 && std::fabs(y1) < 1e-9) ? 0 : std::atan2(y1, x1) / kDeg;  // H.2.6
    p.sinBearing = std::sin(p.bearingDeg * kDeg);
    p.cosBearing = std::cos(p.bearingDeg * kDeg);
    return p;
}

// P.2001 H.3: intermediate point at distKm from the transmitter
GeoPoint greatCirclePoint(const GreatCirclePath& p, double distKm) {
    const double phi = distKm / kAverageEarthRadiusKm;                                    // H.3.1
    const double s = p.sinTxLat * std::cos(phi) + p.cosTxLat * std::sin(phi) * p.cosBearing;  // H.3.2
    GeoPoint pt;
    pt.latDeg = std::asin(std::fmin(1.0, std::fmax(-1.0, s))) / kDeg;                     // H.3.3
    const double x2 = std::cos(phi) - s * p.sinTxLat;                                    // H.3.4a
    const double y2 = p.cosTxLat * std::sin(phi) * p.sinBearing;                         // H.3.4b
    // H.3.5; at a pole every longitude is the point's: keep the transmitter's
    const bool atPole = std::fabs(x2) < 1e-9 && std::fabs(y2) < 1e-9;
    pt.lonDeg = wrapLongitude(p.tx.lonDeg + (atPole ? 0 : std::atan2(y2, x2) / kDeg));
    return pt;
}

}  // namespace lks
