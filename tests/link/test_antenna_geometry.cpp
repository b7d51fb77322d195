// Where an antenna points and how far off its axis a third station lies,
// against spherical trigonometry worked separately: the initial bearing of
// the great circle, the elevation from the central angle and the two radii,
// and the angle between two directions on the sphere of directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "link/antenna_geometry.hpp"

namespace lks {
namespace {

constexpr double kD = std::numbers::pi / 180;

struct Direction {
    double azDeg, elDeg, chordKm;
};

// Bearing, elevation and straight distance by spherical trigonometry.
Direction sphericalDirection(const StationPosition& a, const StationPosition& b) {
    const double p1 = a.latDeg * kD, p2 = b.latDeg * kD, dl = (b.lonDeg - a.lonDeg) * kD;
    double az = std::atan2(std::sin(dl) * std::cos(p2),
                           std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl)) / kD;
    if (az < 0) az += 360;
    const double h = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
    const double gamma = 2 * std::asin(std::sqrt(h));
    const double r1 = 6371 + a.heightAslM / 1000, r2 = 6371 + b.heightAslM / 1000;
    const double el = std::atan2(r2 * std::cos(gamma) - r1, r2 * std::sin(gamma)) / kD;
    return {az, el, std::sqrt(r1 * r1 + r2 * r2 - 2 * r1 * r2 * std::cos(gamma))};
}

struct Geometry {
    const char* what;
    StationPosition site, aimedAt, other;
};

const Geometry kCases[] = {
    {"mid-latitudes", {55.75, 37.62, 150}, {55.90, 37.90, 220}, {55.60, 37.30, 180}},
    {"third station above the axis", {50.0, 10.0, 100}, {50.2, 10.0, 100}, {50.1, 10.001, 2500}},
    {"behind the antenna", {48.0, 2.0, 60}, {48.3, 2.2, 90}, {47.8, 1.9, 400}},
    {"across the 180th meridian", {65.0, 179.95, 50}, {65.1, -179.9, 80}, {64.9, -179.95, 600}},
    {"across the 180th meridian westwards", {-17.8, -179.97, 20}, {-17.6, 179.85, 300}, {-17.9, 179.99, 40}},
    {"near the north pole", {89.95, 0.0, 100}, {89.90, 120.0, 100}, {89.97, -60.0, 300}},
    {"near the south pole", {-89.9, 45.0, 2800}, {-89.8, -135.0, 2900}, {-89.85, 90.0, 3000}},
};

TEST(AntennaGeometry, PointingMatchesSphericalTrigonometry) {
    for (const Geometry& g : kCases)
        for (const auto& [from, to] : {std::pair{g.site, g.aimedAt}, std::pair{g.site, g.other}}) {
            const Pointing p = pointing(from, to);
            const Direction d = sphericalDirection(from, to);
            double dAz = std::fabs(p.azimuthDeg - d.azDeg);
            dAz = std::min(dAz, 360 - dAz);
            EXPECT_LT(dAz, 0.01) << g.what;
            EXPECT_NEAR(p.elevationDeg, d.elDeg, 0.01) << g.what;
            EXPECT_NEAR(p.distanceKm, d.chordKm, 1e-6) << g.what;
        }
}

// The off-axis angle between the two directions, cos θ = sin e1 sin e2 +
// cos e1 cos e2 cos Δaz; its components in the antenna's frame: the
// elevation from the pole of the horizontal cut's plane (azimuth az1+180°,
// elevation 90°−e1), the azimuth from the target's sideways part
// cos e2 sin Δaz against cos θ.
TEST(AntennaGeometry, OffAxisMatchesSphericalTrigonometry) {
    for (const Geometry& g : kCases) {
        const Direction axis = sphericalDirection(g.site, g.aimedAt);
        const Direction to = sphericalDirection(g.site, g.other);
        const double e1 = axis.elDeg * kD, e2 = to.elDeg * kD, daz = (to.azDeg - axis.azDeg) * kD;
        const double cosT = std::sin(e1) * std::sin(e2) + std::cos(e1) * std::cos(e2) * std::cos(daz);
        const double theta = std::acos(cosT) / kD;
        const double elc = std::asin(std::sin(e2) * std::cos(e1) - std::cos(e2) * std::sin(e1) * std::cos(daz)) / kD;
        const double azc = std::atan2(std::cos(e2) * std::sin(daz), cosT) / kD;
        const OffAxis o = offAxis(g.site, g.aimedAt, g.other);
        EXPECT_NEAR(o.offAxisDeg, theta, 0.01) << g.what;
        EXPECT_NEAR(o.elevationDeg, elc, 0.01) << g.what;
        EXPECT_NEAR(o.azimuthDeg, azc, 0.01) << g.what;
        EXPECT_NEAR(std::cos(o.offAxisDeg * kD), std::cos(o.azimuthDeg * kD) * std::cos(o.elevationDeg * kD), 1e-9)
            << g.what;
    }
}

TEST(AntennaGeometry, KnownDirections) {
    // Aimed due north along a meridian at the same height: the axis dips by
    // half the central angle; a station due east lies 90° to the right.
    const StationPosition site{0, 0, 0}, north{0.5, 0, 0}, east{0, 0.001, 0};
    const OffAxis o = offAxis(site, north, east);
    EXPECT_NEAR(o.axis.azimuthDeg, 0, 1e-9);
    EXPECT_NEAR(o.axis.elevationDeg, -0.25, 1e-9);
    EXPECT_NEAR(o.azimuthDeg, 90, 0.01);
    EXPECT_NEAR(o.offAxisDeg, 90, 0.01);
    // The far end itself: on the axis.
    EXPECT_NEAR(offAxis(site, north, north).offAxisDeg, 0, 1e-6);
}

}  // namespace
}  // namespace lks
