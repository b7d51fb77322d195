// Decorations the map view draws over tiles and overlays: a coordinate grid
// and a scale bar.
#pragma once
#include <QColor>

#include "ui/map/map_viewport.hpp"

class QPainter;

namespace lks {

class MapPlugin {
public:
    virtual ~MapPlugin() = default;
    virtual void paint(QPainter& painter, const MapViewport& view) const = 0;
    bool enabled = true;
};

// Meridians and parallels at a round step in degrees, labelled at the top
// (longitudes) and at the left (latitudes).
class MapGridPlugin : public MapPlugin {
public:
    void paint(QPainter& painter, const MapViewport& view) const override;
    // The round step in degrees for a view: lines at least minSpacingPx apart.
    static double stepDeg(const MapViewport& view, double minSpacingPx);

    QColor lineColor = QColor(60, 60, 60, 140);
    QColor labelBackground = Qt::white;
    double backgroundOpacity = 0.55;
    double minSpacingPx = 100;
};

// A bar of a round length (1, 2 or 5 times a power of ten metres) at the
// bottom-left corner, for the ground scale at the view's centre latitude.
class MapScaleBarPlugin : public MapPlugin {
public:
    void paint(QPainter& painter, const MapViewport& view) const override;
    // Metres on the ground per pixel at a latitude.
    static double metresPerPixel(int zoom, double latDeg);
    // The bar's length in metres: the longest round length not over maxPx.
    static double barMetres(double metresPerPx, double maxPx);
    // "500 м", "2 км".
    static QString lengthText(double metres);

    QColor background = Qt::white;
    double backgroundOpacity = 0.7;
    bool bold = true;
    double maxWidthPx = 150;
};

}  // namespace lks
