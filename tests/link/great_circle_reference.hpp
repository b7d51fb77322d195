// Sample positions of a path by the direct great-circle formula, and paths
// short and long in every direction, across the equator and the
// antimeridian, at high latitudes and near a pole.
#pragma once
#include <algorithm>
#include <cmath>

namespace lks::great_circle_reference {

// Sample positions on the great circle by the direct formula, each rounding
// as the sampler's: the angle along the path from the first end, its sine and
// cosine, then arcsine and arctangent.
inline void directPosition(double lat1, double lon1, double lat2, double lon2, int i, double& lat, double& lon) {
    const double d2r = 0.017453292519943295, r2d = 57.29577951308232;
    const double p1 = lat1 * d2r, l1 = lon1 * d2r, p2 = lat2 * d2r, dl = lon2 * d2r - l1;
    const double sinP1 = std::sin(p1), cosP1 = std::cos(p1), sinP2 = std::sin(p2), cosP2 = std::cos(p2);
    const double delta = std::acos(std::clamp(sinP1 * sinP2 + cosP1 * cosP2 * std::cos(dl), -1.0, 1.0));
    const double km = 6371.0 * delta;
    const double step = km / std::nearbyint(km * 10 + 1);
    const double by = std::sin(dl) * cosP2 * cosP1;
    const double bx = sinP2 - sinP1 * std::cos(delta);
    const double theta = (std::fabs(by) < 1e-9 && std::fabs(bx) < 1e-9) ? 0.0 : std::atan2(by, bx);
    const double a = static_cast<double>(i) * step / 6371.0;
    const double sinA = std::sin(a), cosA = std::cos(a);
    const double sinPhi = std::clamp(sinP1 * cosA + cosP1 * sinA * std::cos(theta), -1.0, 1.0);
    lat = std::asin(sinPhi) * r2d;
    lon = (std::atan2(std::sin(theta) * sinA * cosP1, cosA - sinP1 * sinPhi) + l1) * r2d;
}

// One unit in the last place of the larger of two angles, degrees; of 1°
// near 0, where an arc of 1e-16° is what the sum of the anchor's angle and
// the step from it can hold.
inline double ulp(double a, double b) {
    const double m = std::max({std::fabs(a), std::fabs(b), 1.0});
    return std::nextafter(m, 1e300) - m;
}

// What a sample may differ from the direct formula's (lat, lon): one unit of
// an angle in radians is up to two in degrees; a unit of sin φ is
// 1e-16 / cos φ rad of latitude and longitude.
inline double tolerance(double direct, double ours, double directLat) {
    return 2 * ulp(direct, ours) + 1.2e-14 / std::cos(directLat * 0.017453292519943295);
}

struct Ends {
    double lat1, lon1, lat2, lon2;
};
inline constexpr Ends kPaths[] = {
    {55.3, 37.2, 56.1, 38.05},   {40.5, 21.5, 40.5, 21.9},     {40.5, 21.5, 40.1, 21.5},
    {40.5, 21.5, 40.77, 21.13},  {-33.2, -71.4, -31.0, -70.1}, {-0.4, 10.0, 0.6, 10.2},
    {10.0, 179.9, 10.3, -179.8}, {-5.0, -179.95, -4.7, 179.7}, {88.9, 30.0, 89.3, 150.0},
    {-88.5, 0.0, -87.0, 90.0},   {60.0, 0.0, 62.5, 3.0},       {20.0, 50.0, 20.0, 50.001},
    {45.0, 7.0, 46.0, 9.0},      {0.0, 0.0, 0.0, 2.7},         {-60.0, 120.0, -62.0, 118.0},
    {40.0, 20.0, 45.0, 30.0},    {82.9, -40.0, 82.5, -20.0},   {-71.9, 60.0, -69.0, 75.0},
    {10.0, 10.0, 12.0, 24.0},
};

}  // namespace lks::great_circle_reference
