#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "link/qt/zone_marks.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

// A view of 513 x 513 samples over (55.2 … 55.6 N, 37.1 … 37.7 E).
HeightGrid view(std::int16_t height, std::uint8_t cover) {
    HeightGrid g;
    g.area = {55.6, 55.2, 37.1, 37.7};
    g.viewHeight.assign(kViewSize * kViewSize, height);
    g.viewLandCover.assign(kViewSize * kViewSize, cover);
    return g;
}

InitialData stations(double lat1, double lon1, double lat2, double lon2) {
    InitialData id;
    id.station[1].lat = lat1;
    id.station[1].lon = lon1;
    id.station[2].lat = lat2;
    id.station[2].lon = lon2;
    return id;
}

void set(HeightGrid& g, int x, int y, std::int16_t h) { g.viewHeight[static_cast<std::size_t>(x) * kViewSize + y] = h; }

QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Does any pixel of the box hold the colour?
bool anyIn(const QImage& img, QRect box, const QColor& c) {
    box = box.intersected(img.rect());
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

TEST(ZoneMarks, CoveredNodesOnly) {
    const HeightGrid g = view(0, 0);
    const InitialData id = stations(0, 0, 0, 0);  // far outside the view
    QImage img = showHeightMap(g, id);
    ZoneGrid z;
    z.zoneMargin1[0] = 3;                   // node (0, 0): box (−2, −2)…(2, 2)
    z.zoneMargin1[kZoneNodes + 1] = 0;      // node (1, 1): exactly 0, not covered
    z.zoneMargin2[64 * kZoneNodes + 64] = 1;  // node (64, 64): box (506, 506)…(510, 510)
    drawZoneMarks(img, z, 1);
    drawZoneMarks(img, z, 2);
    EXPECT_TRUE(anyIn(img, QRect(0, 0, 3, 3), kZone1Color));
    EXPECT_FALSE(anyIn(img, QRect(5, 5, 7, 7), kZone1Color));
    EXPECT_TRUE(anyIn(img, QRect(506, 506, 5, 5), kZone2Color));
    EXPECT_FALSE(anyIn(img, QRect(511, 511, 1, 1), kZone2Color));
    EXPECT_FALSE(anyIn(img, QRect(100, 100, 300, 300), kStationMarkColor));
}

}  // namespace
}  // namespace lks
