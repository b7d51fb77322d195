/*
 * Paints the view rasters into a picture and draws the two stations over it. heightMapImage finds
 * the height range, colours each pixel through heightBand or as water, and then places the marks
 * with heightMapPixel. Both use the grid's stored area, so marks and terrain line up.
 */
#include "terrain/qt/height_map_image.hpp"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "common/numbers.hpp"

namespace lks {

const std::array<QColor, 10> kHeightBandColors = {
    QColor(51, 102, 0),    QColor(102, 153, 51),  QColor(153, 255, 102), QColor(204, 255, 153),
    QColor(204, 204, 0),   QColor(255, 255, 0),   QColor(255, 255, 153), QColor(255, 204, 153),
    QColor(255, 153, 102), QColor(204, 102, 51),
};
const QColor kWaterColor(64, 102, 255);
const QColor kStationMarkColor(255, 0, 0);
const QColor kZone1Color(255, 0, 0);
const QColor kZone2Color(255, 0, 255);

int heightBand(double h, double minH, double step) {
    // Searching from the top gives a shared boundary to the higher band: with minH 0 and step 10,
    // a height of 10 is band 1. With step 0, l = 9 already matches.
    for (int l = 9; l >= 0; --l)
        if (minH + l * step <= h && h <= minH + (l + 1) * step) return l;
    return 9;
}

QPoint heightMapPixel(const VisibleArea& a, double lat, double lon) {
    const double px = (lon - a.visibleWest) * kHeightMapPixels / (a.visibleEast - a.visibleWest);
    const double py = kHeightMapPixels - (lat - a.visibleSouth) * kHeightMapPixels / (a.visibleNorth - a.visibleSouth);
    // Limiting before the cast keeps far positions within int and leaves room for the small
    // offsets added when drawing.
    auto clampInt = [](double v) { return static_cast<int>(std::max(-1e9, std::min(1e9, roundHalfEven(v)))); };
    // An area of zero width or height divides by zero; the result is a point far outside the
    // picture.
    if (!std::isfinite(px) || !std::isfinite(py)) return {-1000000, -1000000};
    return {clampInt(px), clampInt(py)};
}

QImage heightMapImage(const HeightGrid& grid, GeoPosition station1, GeoPosition station2) {
    QImage img(kHeightMapPixels, kHeightMapPixels, QImage::Format_RGB32);
    // This background remains when the rasters are not filled.
    img.fill(kWaterColor);
    const std::size_t cells = static_cast<std::size_t>(kViewSize) * kViewSize;
    if (grid.viewHeight.size() >= cells && grid.viewLandCover.size() >= cells) {
        // The range covers all 513 x 513 samples, including water and the last row and column,
        // which are not drawn.
        double minH = 10000, maxH = -10000;
        for (std::size_t k = 0; k < cells; ++k) {
            const double h = grid.viewHeight[k];
            if (h < minH) minH = h;
            if (h > maxH) maxH = h;
        }
        const double step = (maxH - minH) / 10;
        // Band colours per height value: the band rule costs ten tests a pixel.
        std::array<QRgb, 10> band{};
        for (int l = 0; l < 10; ++l) band[l] = kHeightBandColors[l].rgb();
        const QRgb water = kWaterColor.rgb();
        for (int x = 0; x < kHeightMapPixels; ++x) {
            for (int y = 0; y < kHeightMapPixels; ++y) {
                const std::size_t k = static_cast<std::size_t>(x) * kViewSize + y;
                const QRgb c = grid.viewLandCover[k] == 0 ? water : band[heightBand(grid.viewHeight[k], minH, step)];
                // The rasters are stored by column and the image by row, so x and y swap roles;
                // RGB32 holds one QRgb per pixel.
                reinterpret_cast<QRgb*>(img.scanLine(y))[x] = c;
            }
        }
    }

    QPainter p(&img);
    // This brush also fills the station circles below.
    p.setBrush(Qt::white);
    p.setBackground(Qt::white);
    p.setBackgroundMode(Qt::OpaqueMode);
    const QPoint s1 = heightMapPixel(grid.area, station1.lat, station1.lon);
    const QPoint s2 = heightMapPixel(grid.area, station2.lat, station2.lon);
    // Texts with their top-left corner at (px + 5, py − 5), on the brush colour.
    const QFontMetrics fm(p.font());
    p.setPen(Qt::black);
    // drawText places the baseline, so the ascent is added to make the offset apply to the top.
    p.drawText(QPoint(s1.x() + 5, s1.y() - 5 + fm.ascent()), QStringLiteral("1"));
    p.drawText(QPoint(s2.x() + 5, s2.y() - 5 + fm.ascent()), QStringLiteral("2"));
    p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(QPen(kStationMarkColor, 3, Qt::SolidLine));
    for (const QPoint& s : {s1, s2}) p.drawEllipse(QRect(QPoint(s.x() - 3, s.y() - 3), QPoint(s.x() + 3, s.y() + 3)));
    p.drawLine(s1, s2);
    return img;
}

}  // namespace lks
