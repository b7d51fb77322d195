// Objects drawn over the map tiles: lines (two or more points, a colour and a
// width in millimetres) and point markers with a name label. Each carries an
// owner identifier and a z-order; lower z-orders are drawn first, equal
// z-orders in the order of adding. A line goes the short way round: where
// two points are more than 180° of longitude apart it crosses the 180th
// meridian, and is drawn on both edges of the world.
#pragma once
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

#include "link/zones.hpp"
#include "ui/map/map_viewport.hpp"

class QPainter;

namespace lks {

class MapOverlayList {
public:
    // False (and nothing added) for fewer than two points, a point that is not
    // a number or a width that is not a positive number. `tag` marks a group
    // of lines of one owner that can be removed together (0: none).
    bool addLine(int ownerId, int zOrder, std::span<const GeoPoint> points, const QColor& color, double widthMm,
                 int tag = 0);
    // Nothing added for a position that is not a number.
    void addMarker(int ownerId, int zOrder, GeoPoint position, const QString& name);
    void clear();
    // Removes the objects of one owner; returns how many there were.
    int removeOwner(int ownerId);
    // Removes the objects of one owner carrying a tag (not 0); returns how many.
    int removeTagged(int ownerId, int tag);
    int countTagged(int ownerId, int tag) const;

    int size() const;
    int lineCount() const;
    int markerCount() const { return size() - lineCount(); }
    int countOwner(int ownerId) const;
    // The labels of one owner's markers, in the order of adding ("" for none).
    QStringList markerNames(int ownerId) const;

    // Lines of equal colour and width that follow each other are drawn in one
    // batch; objects outside the view are skipped, and so are the markers'
    // labels when more than kMaxLabels markers are in view.
    void paint(QPainter& painter, const MapViewport& view) const;

    // Lines drawn with antialiasing (the default).
    void setAntialiased(bool on) { antialiased_ = on; }
    bool antialiased() const { return antialiased_; }

    // Opacity of the background behind marker labels.
    static constexpr double kLabelOpacity = 0.55;
    static constexpr int kMaxLabels = 100;
    // Above this many markers in view their discs are drawn at half size, so
    // that the lines between them still show.
    static constexpr int kCrowdedMarkers = 1000;

private:
    enum class Kind { Line, Marker };
    struct Item {
        Kind kind = Kind::Line;
        int ownerId = 0;
        int zOrder = 0;
        int tag = 0;
        QColor color;
        double widthMm = 0;
        QString name;
        std::vector<QPointF> unit;  // world pixels at zoom 0
        QRectF bounds;              // of unit
    };
    // The objects of one z-order, in the order of adding.
    struct Layer {
        int zOrder = 0;
        std::vector<Item> items;
    };
    void insert(Item item);
    struct MarkerSprite;
    static MarkerSprite markerSprite(double pxPerMm, qreal devicePixelRatio, double radiusMm);
    void paintMarker(QPainter& painter, const MapViewport& view, const Item& item, double scale,
                     const MarkerSprite& sprite, bool label) const;
    template <class Pred>
    int removeIf(Pred pred);
    template <class Pred>
    int countIf(Pred pred) const;

    std::vector<Layer> layers_;  // by z-order
    bool antialiased_ = true;
};

// A station's zone as the map shows it: at every node of the zone grid the
// station covers, a short line from the node one grid step (north for
// station 1, east for station 2, so that both zones show where they
// overlap), tagged `tag`. Returns the number of lines.
int addZoneLines(MapOverlayList& overlays, int ownerId, int tag, const ZoneGrid& zones, int station,
                 const QColor& color);

}  // namespace lks
