#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "terrain/qt/height_map_image.hpp"
#include "terrain/qt/height_map_test_util.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

using namespace picturetest;

TEST(HeightMapImage, AllWaterWithStationsAndLine) {
    const HeightGrid g = view(0, 0);
    // Station 1 at pixel (128, 256), station 2 at (384, 256).
    EXPECT_EQ(heightMapPixel(g.area, 55.4, 37.25), QPoint(128, 256));
    const QImage img = picture(g, 55.4, 37.25, 55.4, 37.55);
    ASSERT_EQ(img.size(), QSize(512, 512));
    EXPECT_EQ(at(img, 0, 0), kWaterColor);
    EXPECT_EQ(at(img, 511, 511), kWaterColor);
    EXPECT_EQ(at(img, 256, 100), kWaterColor);
    EXPECT_EQ(at(img, 256, 256), kStationMarkColor);  // the line
    EXPECT_TRUE(anyIn(img, QRect(125, 253, 7, 7), kStationMarkColor));
    EXPECT_TRUE(anyIn(img, QRect(381, 253, 7, 7), kStationMarkColor));
    // The names: dark text on the brush to the upper right of each mark.
    EXPECT_TRUE(anyIn(img, QRect(133, 251, 10, 14), Qt::black));
    EXPECT_TRUE(anyIn(img, QRect(389, 251, 10, 14), Qt::black));
}

TEST(HeightMapImage, Bands) {
    EXPECT_EQ(heightBand(5, 5, 0), 9);  // all heights equal
    HeightGrid g = view(500, 11);
    set(g, 10, 10, 0);
    set(g, 20, 20, 1000);
    set(g, 30, 30, 100);  // one tenth of the range above the lowest: band 1
    set(g, 40, 40, 99);
    const QImage img = picture(g, 0, 0, 0, 0);
    EXPECT_EQ(at(img, 10, 10), kHeightBandColors[0]);
    EXPECT_EQ(at(img, 20, 20), kHeightBandColors[9]);
    EXPECT_EQ(at(img, 30, 30), kHeightBandColors[1]);
    EXPECT_EQ(at(img, 40, 40), kHeightBandColors[0]);
    EXPECT_EQ(at(img, 300, 300), kHeightBandColors[5]);  // 500 lies on the 4/5 boundary: the upper band

    const QImage flat = picture(view(140, 11), 0, 0, 0, 0);
    EXPECT_EQ(at(flat, 200, 200), QColor(204, 102, 51));
}

TEST(HeightMapImage, PixelXIsEastwardAndYSouthward) {
    HeightGrid g = view(100, 11);
    set(g, 500, 3, 900);  // near the north-east corner
    g.viewLandCover[static_cast<std::size_t>(3) * kViewSize + 500] = 0;  // near the south-west corner
    const QImage img = picture(g, 0, 0, 0, 0);
    EXPECT_EQ(at(img, 500, 3), kHeightBandColors[9]);
    EXPECT_EQ(at(img, 3, 500), kWaterColor);
}

}  // namespace
}  // namespace lks
