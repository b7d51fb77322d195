// Web-mercator geometry of the 512 x 512 map view.
#include <gtest/gtest.h>

#include <cmath>

#include "terrain/view_area.hpp"

namespace {

TEST(ViewArea, WorldPixelsRoundTripAndKnownPoints) {
    const lks::WorldPixel origin = lks::toWorldPixel(0, 0, 0);
    EXPECT_DOUBLE_EQ(origin.x, 128);
    EXPECT_NEAR(origin.y, 128, 1e-12);
    const lks::WorldPixel top = lks::toWorldPixel(3, lks::kMercatorMaxLatDeg, -180);
    EXPECT_DOUBLE_EQ(top.x, 0);
    EXPECT_NEAR(top.y, 0, 1e-9);
    for (double lat : {-80.0, -33.3, 0.0, 12.5, 55.75, 84.9})
        for (double lon : {-179.9, -3.2, 0.0, 37.6, 179.9}) {
            double la = 0, lo = 0;
            lks::fromWorldPixel(12, lks::toWorldPixel(12, lat, lon), la, lo);
            EXPECT_NEAR(la, lat, 1e-9);
            EXPECT_NEAR(lo, lon, 1e-9);
        }
}

TEST(ViewArea, ViewIs512PixelsAroundTheCentre) {
    // Zoom 10: the world is 262144 pixels, so 512 pixels are 0.703125 degrees of longitude.
    const lks::VisibleArea a = lks::visibleArea(10, 55.75, 37.6);
    EXPECT_NEAR(a.visibleWest, 37.6 - 0.3515625, 1e-9);
    EXPECT_NEAR(a.visibleEast, 37.6 + 0.3515625, 1e-9);
    EXPECT_GT(a.visibleNorth, 55.75);
    EXPECT_LT(a.visibleSouth, 55.75);
    // Mercator: the northern half spans fewer degrees than the southern one.
    EXPECT_LT(a.visibleNorth - 55.75, 55.75 - a.visibleSouth);
    const lks::WorldPixel c = lks::toWorldPixel(10, 55.75, 37.6);
    EXPECT_NEAR(lks::toWorldPixel(10, a.visibleNorth, a.visibleWest).y, c.y - 256, 1e-6);
    EXPECT_NEAR(lks::toWorldPixel(10, a.visibleSouth, a.visibleEast).y, c.y + 256, 1e-6);

    const lks::VisibleArea eq = lks::visibleArea(5, 0, 0);
    EXPECT_NEAR(eq.visibleNorth, -eq.visibleSouth, 1e-12);
    EXPECT_NEAR(eq.visibleWest, -11.25, 1e-12);  // 256 of 8192 pixels
}

TEST(ViewArea, EdgesOfTheWorld) {
    // Centres beyond the mercator limit are held at it; the edges stay finite.
    const lks::VisibleArea limit = lks::visibleArea(6, lks::kMercatorMaxLatDeg, 10);
    for (double lat : {86.0, 90.0}) {
        const lks::VisibleArea a = lks::visibleArea(6, lat, 10);
        EXPECT_DOUBLE_EQ(a.visibleNorth, limit.visibleNorth);
        EXPECT_DOUBLE_EQ(a.visibleSouth, limit.visibleSouth);
        EXPECT_TRUE(std::isfinite(a.visibleNorth));
        EXPECT_LT(a.visibleNorth, 90);
    }
    const lks::VisibleArea south = lks::visibleArea(6, -90, 10);
    EXPECT_GT(south.visibleSouth, -90);

    // A view as wide as the world or wider shows longitudes -180 to 180.
    for (int zoom : {0, 1}) {
        const lks::VisibleArea a = lks::visibleArea(zoom, 40, 77);
        EXPECT_EQ(a.visibleWest, -180);
        EXPECT_EQ(a.visibleEast, 180);
    }

    // Across the 180th meridian the western edge lies east of the eastern one.
    const lks::VisibleArea across = lks::visibleArea(8, 60, 179.9);
    EXPECT_GT(across.visibleWest, across.visibleEast);
    EXPECT_NEAR(across.visibleEast, -180 + (179.9 + 0.703125 * 2 - 180), 1e-9);
    EXPECT_LT(across.visibleWest, 180);
}

TEST(ViewArea, WrapLongitude) {
    struct Case { double in, out; };
    for (const Case& t : {Case{0, 0}, Case{-180, -180}, Case{180, -180}, Case{190, -170}, Case{-190, 170},
                          Case{540, -180}, Case{-725, -5}})
        EXPECT_DOUBLE_EQ(lks::wrapLongitude(t.in), t.out) << t.in;
}

}  // namespace

namespace {

// The map's sphere: a degree along the equator and half the world round.
TEST(ViewArea, MapDistanceOnTheMapSphere) {
    const double degreeKm = 6378.137 * 3.14159265358979323846 / 180.0;
    struct Case {
        double lat1, lon1, lat2, lon2, km;
    };
    for (const Case c : {Case{55.5, 37.5, 55.5, 37.5, 0.0}, Case{0, 0, 0, 1, degreeKm}, Case{0, 0, 1, 0, degreeKm},
                         Case{0, 179.5, 0, -179.5, degreeKm}, Case{0, 0, 0, 180, 180 * degreeKm},
                         Case{90, 0, -90, 0, 180 * degreeKm}, Case{60, 10, 60, 11, 55.66 /* about cos 60° of a degree */}}) {
        const double tolerance = c.km == 55.66 ? 0.01 : 1e-9 * (1 + c.km);
        EXPECT_NEAR(lks::mapDistanceKm(c.lat1, c.lon1, c.lat2, c.lon2), c.km, tolerance)
            << c.lat1 << "," << c.lon1 << " - " << c.lat2 << "," << c.lon2;
        EXPECT_DOUBLE_EQ(lks::mapDistanceKm(c.lat1, c.lon1, c.lat2, c.lon2),
                         lks::mapDistanceKm(c.lat2, c.lon2, c.lat1, c.lon1));
    }
}

// The height map's corners and middle are the loaded area's.
TEST(ViewArea, HeightMapPixelPosition) {
    lks::VisibleArea a;
    a.visibleNorth = 54.0;
    a.visibleSouth = 53.0;
    a.visibleWest = 27.0;
    a.visibleEast = 29.0;
    struct Case {
        double x, y, lat, lon;
    };
    for (const Case c : {Case{0, 0, 54.0, 27.0}, Case{512, 512, 53.0, 29.0}, Case{256, 256, 53.5, 28.0},
                         Case{128, 384, 53.25, 27.5}}) {
        const lks::GeoPosition g = lks::heightMapPosition(a, c.x, c.y);
        EXPECT_DOUBLE_EQ(g.lat, c.lat) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ(g.lon, c.lon) << c.x << "," << c.y;
    }
}

}  // namespace
