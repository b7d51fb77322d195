// Small height-map views and pixel checks shared by the picture tests.
#pragma once
#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdint>

#include "terrain/height_grid.hpp"
#include "terrain/qt/height_map_image.hpp"

namespace lks::picturetest {

// A view of 513 x 513 samples over (55.2 … 55.6 N, 37.1 … 37.7 E).
inline HeightGrid view(std::int16_t height, std::uint8_t cover) {
    HeightGrid g;
    g.area = {55.6, 55.2, 37.1, 37.7};
    g.viewHeight.assign(kViewSize * kViewSize, height);
    g.viewLandCover.assign(kViewSize * kViewSize, cover);
    return g;
}

// The picture with stations at (lat1, lon1) and (lat2, lon2).
inline QImage picture(const HeightGrid& g, double lat1, double lon1, double lat2, double lon2) {
    return heightMapImage(g, {lat1, lon1}, {lat2, lon2});
}

inline void set(HeightGrid& g, int x, int y, std::int16_t h) { g.viewHeight[static_cast<std::size_t>(x) * kViewSize + y] = h; }

inline QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }

// Does any pixel of the box hold the colour?
inline bool anyIn(const QImage& img, QRect box, const QColor& c) {
    box = box.intersected(img.rect());
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (img.pixelColor(x, y) == c) return true;
    return false;
}

}  // namespace lks::picturetest
