/*
 * Draws the marks of both zones on one picture and probes small rectangles for their colours, so
 * that a box misplaced by a pixel or a mark on an uncovered node shows.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "link/qt/zone_marks.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "terrain/qt/height_map_test_util.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

using namespace picturetest;

TEST(ZoneMarks, CoveredNodesOnly) {
    const HeightGrid g = view(0, 0);
    QImage img = picture(g, 0, 0, 0, 0);  // stations far outside the view
    ZoneGrid z;
    z.zoneMargin1[0] = 3;                   // node (0, 0): box (−2, −2)…(2, 2)
    z.zoneMargin1[kZoneNodes + 1] = 0;      // node (1, 1): exactly 0, not covered
    z.zoneMargin2[64 * kZoneNodes + 64] = 1;  // node (64, 64): box (506, 506)…(510, 510)
    drawZoneMarks(img, z, 1);
    drawZoneMarks(img, z, 2);
    EXPECT_TRUE(anyIn(img, QRect(0, 0, 3, 3), kZone1Color));
    // The box of node (1, 1) would lie inside this rectangle; a margin of 0 must leave it
    // unmarked.
    EXPECT_FALSE(anyIn(img, QRect(5, 5, 7, 7), kZone1Color));
    EXPECT_TRUE(anyIn(img, QRect(506, 506, 5, 5), kZone2Color));
    // The pixel just past the box's last one, 510.
    EXPECT_FALSE(anyIn(img, QRect(511, 511, 1, 1), kZone2Color));
    EXPECT_FALSE(anyIn(img, QRect(100, 100, 300, 300), kStationMarkColor));
}

}  // namespace
}  // namespace lks
