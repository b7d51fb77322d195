/*
 * Computes pointing angles by placing stations as Earth-centred vectors and projecting their
 * differences onto local axes. pointing uses the east, north and up of the first station; offAxis
 * does that for two targets and then builds a second frame around the antenna's axis to split the
 * angle between them. Positions are in km and nothing is shared between calls.
 */
#include "link/antenna_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "propagation/great_circle.hpp"

namespace lks {

namespace {

using Vec = std::array<double, 3>;

constexpr double kDeg = std::numbers::pi / 180;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec unit(const Vec& a) {
    const double n = norm(a);
    // A zero vector stays zero instead of being divided by 0, so a station at the antenna's own
    // place ends up with angles of 0.
    return n > 0 ? Vec{a[0] / n, a[1] / n, a[2] / n} : Vec{0, 0, 0};
}
// Angle between two vectors, accurate also near 0 and 180°.
double angleDeg(const Vec& a, const Vec& b) { return std::atan2(norm(cross(a, b)), dot(a, b)) / kDeg; }

// Earth-centred position, km.
Vec ecef(const StationPosition& s) {
    const double r = kAverageEarthRadiusKm + s.heightAslM / 1000;
    const double lat = s.latDeg * kDeg, lon = s.lonDeg * kDeg;
    return {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat)};
}

// The local east, north and up at a station.
struct Enu {
    Vec east, north, up;
};
Enu localFrame(const StationPosition& s) {
    const double lat = s.latDeg * kDeg, lon = s.lonDeg * kDeg;
    return {{-std::sin(lon), std::cos(lon), 0},
            {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)},
            {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}};
}

Pointing pointingOf(const Enu& f, const Vec& d) {
    const double e = dot(d, f.east), n = dot(d, f.north), u = dot(d, f.up);
    Pointing p;
    p.azimuthDeg = std::atan2(e, n) / kDeg;
    // atan2 gives −180..180, so west comes out as −90 and becomes 270.
    if (p.azimuthDeg < 0) p.azimuthDeg += 360;
    // The Earth's curve counts here: of two stations at equal height, each sees the other slightly
    // below its horizontal, by about half the angle between them at the Earth's centre.
    p.elevationDeg = std::atan2(u, std::hypot(e, n)) / kDeg;
    p.distanceKm = norm(d);
    return p;
}

}  // namespace

Pointing pointing(const StationPosition& from, const StationPosition& to) {
    return pointingOf(localFrame(from), minus(ecef(to), ecef(from)));
}

OffAxis offAxis(const StationPosition& site, const StationPosition& aimedAt, const StationPosition& other) {
    const Enu f = localFrame(site);
    const Vec origin = ecef(site);
    const Vec axis = minus(ecef(aimedAt), origin);
    const Vec dir = minus(ecef(other), origin);
    OffAxis out;
    out.axis = pointingOf(f, axis);
    out.towards = pointingOf(f, dir);
    out.offAxisDeg = angleDeg(axis, dir);
    // The antenna's frame: forward along the axis, right the horizontal
    // perpendicular to it, up' completing the frame.
    const Vec fwd = unit(axis);
    // Forward × up points to the right: facing north it gives east.
    Vec right = cross(fwd, f.up);
    // Along the vertical the cross product vanishes, so east is taken to keep the frame defined.
    if (norm(right) < 1e-12) right = f.east;  // aimed straight up or down
    right = unit(right);
    const Vec upAxis = cross(right, fwd);
    const Vec d = unit(dir);
    out.azimuthDeg = std::atan2(dot(d, right), dot(d, fwd)) / kDeg;
    // Rounding can carry the dot product just past ±1, where asin would give NaN.
    out.elevationDeg = std::asin(std::clamp(dot(d, upAxis), -1.0, 1.0)) / kDeg;
    return out;
}

}  // namespace lks
