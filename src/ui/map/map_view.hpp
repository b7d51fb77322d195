// The map view: web map tiles of a provider chosen by name, kept in a disk
// cache, with overlay lines and markers, a coordinate grid and a scale bar.
// Integer zoom levels 1..19; the left button drags the map, the wheel zooms
// about the cursor. Geometry is the web-mercator projection of
// terrain/view_area.hpp.
#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <span>

#include "ui/map/map_overlays.hpp"
#include "ui/map/map_plugins.hpp"
#include "ui/map/map_viewport.hpp"

namespace lks {

class MapTileSource;

class MapView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 19;

    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // --- Tiles
    static QStringList providerNames();
    // Selects the provider by name. An unknown name shows no tiles and is
    // reported once through unknownProvider(); an empty name shows no tiles.
    void setProvider(const QString& name);
    QString provider() const { return provider_; }
    bool providerKnown() const;
    // Folder of the disk cache (the window gives geoDataPath + "Cache/").
    void setCachePath(const QString& dir);
    QString cachePath() const { return cachePath_; }
    void setCacheOnDisk(bool on);
    bool cacheOnDisk() const { return cacheOnDisk_; }
    // A template with {z} {x} {y} {q} replacing every provider's; empty
    // restores the providers' own. Starts from the LKS_TILE_URL variable.
    void setTileUrlOverride(const QString& urlTemplate);
    QString tileUrlOverride() const { return override_; }
    // Switched off, the view fetches no tiles (overlays are still drawn).
    void setActive(bool on);
    bool isActive() const { return active_; }
    // Delay before a tile that could not be fetched is asked for again.
    void setRetryDelayMs(int ms);
    // Requests queued or under way.
    int pendingTiles() const;

    // --- View: zoom and centre. Programmatic changes also emit changed().
    int zoom() const { return zoom_; }
    void setZoom(int zoom);  // clamped to kMinZoom..kMaxZoom
    void setCenter(double latDeg, double lonDeg);
    GeoPoint center() const;
    MapViewport viewport() const;
    // Top-left pixel (0, 0) and bottom-right corner (width, height).
    VisibleArea visibleArea() const { return viewport().area(); }
    GeoPoint pixelToPosition(QPointF pixel) const { return viewport().toPosition(pixel); }
    QPointF positionToPixel(double latDeg, double lonDeg) const { return viewport().toPixel(latDeg, lonDeg); }

    // --- Overlays. A change repaints the view at once, or, with an interval
    // set and within it of the last repaint, at its end: lines added in many
    // small steps are not all drawn again for each. 0 (the default): at once.
    void setOverlayRepaintInterval(int ms);
    // Overlay lines drawn smooth (the default) or, for many thousands of
    // lines, without antialiasing, which takes about half the time.
    void setOverlayAntialiasing(bool on);
    bool addLine(int ownerId, int zOrder, std::span<const GeoPoint> points, const QColor& color, double widthMm,
                 int tag = 0);
    void addMarker(int ownerId, int zOrder, double latDeg, double lonDeg, const QString& name);
    void clearOverlays();
    void removeOverlays(int ownerId);
    void removeTaggedOverlays(int ownerId, int tag);
    // A station's zone (addZoneLines), replacing the lines tagged `tag` before.
    void setZoneLines(int ownerId, int tag, const ZoneGrid& zones, int station, const QColor& color);
    const MapOverlayList& overlays() const { return overlays_; }

    // --- Plug-ins of the view
    MapGridPlugin& grid() { return grid_; }
    MapScaleBarPlugin& scaleBar() { return scaleBar_; }

    // The current picture: tiles, overlays, grid and scale bar.
    QImage picture() const;
    QSize sizeHint() const override { return {kViewPixels, kViewPixels}; }

signals:
    void changed();               // after any move or zoom of the view
    void zoomChanged(int zoom);   // after a change of zoom
    void mouseMove(QPoint pixel);
    void mouseUp(Qt::MouseButton button, QPoint pixel);
    void unknownProvider(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Moves the view; emits changed() (and zoomChanged()) when it moved.
    bool moveTo(int zoom, double centreX, double centreY);
    void clampCentre(int zoom, double& cx, double& cy) const;
    void render(QPainter& painter, const MapViewport& view) const;
    void paintTiles(QPainter& painter, const MapViewport& view) const;
    void applySource();
    void overlaysChanged();  // a repaint, now or at the end of the interval

    std::unique_ptr<MapTileSource> tiles_;
    QString provider_;
    bool providerReported_ = false;
    QString cachePath_;
    bool cacheOnDisk_ = true;
    QString override_;
    bool active_ = false;

    int zoom_ = kMinZoom;
    double centreX_ = 0;  // world pixel of the view's centre at zoom_
    double centreY_ = 0;

    MapOverlayList overlays_;
    QElapsedTimer lastPaint_;
    QTimer overlayRepaint_;
    int overlayRepaintMs_ = 0;
    MapGridPlugin grid_;
    MapScaleBarPlugin scaleBar_;

    bool dragging_ = false;
    QPointF dragLast_;
    int wheelAccum_ = 0;
};

}  // namespace lks
