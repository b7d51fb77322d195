#include <gtest/gtest.h>

#include <cmath>

#include "link/midpoint.hpp"

using namespace lks;

namespace {

InitialData stations(double lat1, double lon1, double lat2, double lon2) {
    InitialData id;
    id.station[1].lat = lat1;
    id.station[1].lon = lon1;
    id.station[2].lat = lat2;
    id.station[2].lon = lon2;
    return id;
}

// Difference of two longitudes, folded into −180…180.
double lonDiff(double a, double b) { return std::remainder(a - b, 360.0); }

}  // namespace

// A link's map is centred on the arithmetic middle of its stations, and a
// path across the 180th meridian on the middle of its great circle (the
// arithmetic middle would be on the other side of the Earth).
TEST(LinkMapCentre, MeanOrMiddleOfTheGreatCircle) {
    struct Case {
        double lat1, lon1, lat2, lon2;
        double lat, lon, tolerance;
    };
    const Case cases[] = {
        {55.0, 37.0, 56.0, 38.0, 55.5, 37.5, 0},                // an ordinary link: exactly the mean
        {-33.9, 18.4, -34.1, 18.9, -34.0, 18.65, 0},
        {40.5, 179.95, 40.6, -179.95, 40.55, 180.0, 1e-4},       // across 180°
        {0.0, 170.0, 0.0, -170.0, 0.0, 180.0, 1e-9},
        {10.0, 175.0, -10.0, -165.0, 0.0, -175.0, 1e-9},
        {-65.0, -179.0, -64.0, 178.0, -64.5, 179.5, 0.05},
    };
    for (const Case& c : cases) {
        const GeoPosition centre = linkMapCentre(stations(c.lat1, c.lon1, c.lat2, c.lon2));
        EXPECT_NEAR(centre.lat, c.lat, c.tolerance) << c.lon1 << " " << c.lon2;
        EXPECT_NEAR(lonDiff(centre.lon, c.lon), 0.0, c.tolerance) << c.lon1 << " " << c.lon2;
        EXPECT_LE(std::fabs(centre.lon), 180.0);
    }
}
