/*
 * Paints one station's covered zone nodes straight onto the caller's picture, eight pixels per
 * grid step, with column j giving x and row i giving y.
 */
#include "link/qt/zone_marks.hpp"

#include <QPainter>

#include "terrain/qt/height_map_image.hpp"

namespace lks {

void drawZoneMarks(QImage& picture, const ZoneGrid& zones, int station) {
    QPainter p(&picture);
    p.setPen(QPen(station == 1 ? kZone1Color : kZone2Color, 2, Qt::SolidLine));
    p.setBrush(Qt::white);
    for (int i = 0; i < kZoneNodes; ++i) {
        for (int j = 0; j < kZoneNodes; ++j) {
            if (!zoneCovered(zones.margin(station, i, j))) continue;
            const int x = 8 * j, y = 8 * i;
            // Both corners are inclusive, so each box is 5 pixels wide.
            const QRect box = station == 1 ? QRect(QPoint(x - 2, y - 2), QPoint(x + 2, y + 2))
                                           : QRect(QPoint(x - 6, y - 6), QPoint(x - 2, y - 2));
            p.drawEllipse(box);
        }
    }
}

}  // namespace lks
