// Great-circle path calculations of ITU-R P.2001 Attachment H, on the sphere
// of average Earth radius.
#pragma once

namespace lks {

constexpr double kAverageEarthRadiusKm = 6371;  // Re

struct GeoPoint {
    double latDeg = 0;  // positive to north
    double lonDeg = 0;  // positive to east, −180 … 180
};

// H.2: the path between the terminals, with what H.3 needs of it.
struct GreatCirclePath {
    GeoPoint tx, rx;
    double pathKm = 0;      // dgc
    double bearingDeg = 0;  // Bt2r, from the transmitter towards the receiver
    double sinTxLat = 0, cosTxLat = 0;
    double sinBearing = 0, cosBearing = 1;
};

// H.2: path length and bearing. Coincident or antipodal terminals have no
// bearing of their own: it is taken as 0 (north).
GreatCirclePath greatCirclePath(GeoPoint tx, GeoPoint rx);

// H.3: the point distKm from the transmitter along the path.
GeoPoint greatCirclePoint(const GreatCirclePath& path, double distKm);

}  // namespace lks
