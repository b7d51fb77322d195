// What the map view shows at the moment: zoom, the world pixel of its top-left
// corner and its size. Every pixel/position conversion goes through the
// web-mercator functions of terrain/view_area.hpp.
#pragma once
#include <QPointF>
#include <QRectF>

#include "propagation/great_circle.hpp"  // GeoPoint
#include "terrain/height_grid.hpp"
#include "terrain/view_area.hpp"

namespace lks {

struct MapViewport {
    int zoom = 1;
    double originX = 0;  // world pixel of the view's pixel (0, 0)
    double originY = 0;
    int width = kViewPixels;
    int height = kViewPixels;
    double dotsPerInch = 96;

    QPointF toPixel(double latDeg, double lonDeg) const {
        const WorldPixel w = toWorldPixel(zoom, latDeg, lonDeg);
        return {w.x - originX, w.y - originY};
    }
    GeoPoint toPosition(QPointF pixel) const {
        GeoPoint g;
        fromWorldPixel(zoom, {originX + pixel.x(), originY + pixel.y()}, g.latDeg, g.lonDeg);
        return g;
    }
    // Top-left pixel (0, 0) and bottom-right corner (width, height).
    VisibleArea area() const {
        VisibleArea a;
        fromWorldPixel(zoom, {originX, originY}, a.visibleNorth, a.visibleWest);
        fromWorldPixel(zoom, {originX + width, originY + height}, a.visibleSouth, a.visibleEast);
        return a;
    }
    double pixelsPerMm() const { return dotsPerInch / 25.4; }
    QRectF rect() const { return QRectF(0, 0, width, height); }
};

}  // namespace lks
