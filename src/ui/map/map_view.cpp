/*
 * Shows a map whose position is a zoom level and the world pixel at the view's centre. Setters,
 * dragging, keys and the wheel all move it through moveTo(), which clamps, repaints and emits the
 * signals. Painting turns that position into a viewport and draws tiles, overlays, grid and scale
 * bar over each other. Painting also drives the fetching: paintTiles() hands the missing tiles to
 * MapTileSource, whose signals cause the next repaint. Provider, cache and override settings meet
 * in applySource(), while added or removed overlays go through overlaysChanged(), which limits how
 * often they repaint.
 */
#include "ui/map/map_view.hpp"

#include <QCryptographicHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/map/map_providers.hpp"
#include "ui/map/map_tiles.hpp"

namespace lks {

namespace {

constexpr int kTilePx = 256;
const QColor kNeutral(226, 224, 220);  // where no tile is at hand

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent), tiles_(std::make_unique<MapTileSource>()) {
    setMouseTracking(true);
    // Qt does not clear the background before painting; render() must therefore fill the whole
    // view itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::WheelFocus);
    resize(kViewPixels, kViewPixels);
    centreX_ = centreY_ = worldPixels(zoom_) / 2;
    override_ = qEnvironmentVariable(kTileUrlEnv);
    connect(tiles_.get(), &MapTileSource::tileReady, this, qOverload<>(&QWidget::update));
    connect(tiles_.get(), &MapTileSource::retryDue, this, qOverload<>(&QWidget::update));
    overlayRepaint_.setSingleShot(true);
    connect(&overlayRepaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Defined here because the unique_ptr needs the complete MapTileSource, which the header only
// declares.
MapView::~MapView() = default;

// ---------------------------------------------------------------- tiles

QStringList MapView::providerNames() { return tileProviderNames(); }

bool MapView::providerKnown() const { return findTileProvider(provider_) != nullptr; }

void MapView::setProvider(const QString& name) {
    // Compared before provider_ is overwritten: setting the same unknown name twice reports it
    // once, a different unknown name is reported again.
    const bool same = name == provider_;
    provider_ = name;
    if (findTileProvider(name)) {
        providerReported_ = false;
    } else if (!name.isEmpty() && !(same && providerReported_)) {
        providerReported_ = true;
        // The source is switched before the signal, so a slot that calls back finds the view in
        // its new state.
        applySource();
        update();
        emit unknownProvider(name);
        return;
    }
    applySource();
    update();
}

void MapView::setCachePath(const QString& dir) {
    cachePath_ = dir;
    applySource();
    update();
}

void MapView::setCacheOnDisk(bool on) {
    cacheOnDisk_ = on;
    applySource();
    update();
}

void MapView::setTileUrlOverride(const QString& urlTemplate) {
    override_ = urlTemplate;
    applySource();
    update();
}

void MapView::setActive(bool on) {
    active_ = on;
    update();
}

void MapView::setRetryDelayMs(int ms) { tiles_->setRetryDelayMs(ms); }

int MapView::pendingTiles() const { return tiles_->pendingCount(); }

// May run after any setting, since the tile source ignores values that have not changed. The
// override applies only while a known provider is selected.
void MapView::applySource() {
    const TileProvider* p = findTileProvider(provider_);
    if (!p) {
        tiles_->setSource({}, {}, {});
    } else if (!override_.isEmpty()) {
        // One cache folder per override template, apart from the providers'.
        const QByteArray h = QCryptographicHash::hash(override_.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
        tiles_->setSource(override_, {}, QStringLiteral("custom-") + QString::fromLatin1(h));
    } else {
        tiles_->setSource(p->urlTemplate, p->servers, p->cacheFolder);
    }
    tiles_->setCacheRoot(cacheOnDisk_ ? cachePath_ : QString());
}

// ---------------------------------------------------------------- geometry

MapViewport MapView::viewport() const {
    MapViewport v;
    v.zoom = zoom_;
    v.width = width();
    v.height = height();
    // The origin is negative where the world is narrower than the view: 512 world pixels at zoom 1
    // in a view 800 wide give 256 - 400 = -144.
    v.originX = centreX_ - v.width / 2.0;
    v.originY = centreY_ - v.height / 2.0;
    v.dotsPerInch = logicalDpiX();
    return v;
}

GeoPoint MapView::center() const {
    GeoPoint g;
    fromWorldPixel(zoom_, {centreX_, centreY_}, g.latDeg, g.lonDeg);
    return g;
}

// The view stays inside the world: where the world is narrower than the view,
// its middle is the view's centre (at zoom 1 the whole world is shown).
void MapView::clampCentre(int zoom, double& cx, double& cy) const {
    const double world = worldPixels(zoom);
    auto clampAxis = [world](double c, double size) {
        // This test also keeps the bounds of std::clamp in order. A world of 1024 in a view of 600
        // allows centres from 300 to 724.
        if (world <= size) return world / 2;
        return std::clamp(c, size / 2, world - size / 2);
    };
    cx = clampAxis(cx, width());
    cy = clampAxis(cy, height());
}

// The centre is given in world pixels of the new zoom, not of zoom_; callers that change the zoom
// scale it first.
bool MapView::moveTo(int zoom, double cx, double cy) {
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
    clampCentre(zoom, cx, cy);
    const bool zoomMoved = zoom != zoom_;
    if (!zoomMoved && cx == centreX_ && cy == centreY_) return false;
    // All three members are set before any signal, so slots read a consistent position.
    zoom_ = zoom;
    centreX_ = cx;
    centreY_ = cy;
    update();
    emit changed();
    if (zoomMoved) emit zoomChanged(zoom_);
    return true;
}

void MapView::setZoom(int zoom) {
    // Clamped before the factor is taken, or the centre would be scaled for a zoom that is never
    // reached. The world doubles with each level: from zoom 3 to 5 the factor is 4.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    const double f = std::ldexp(1.0, zoom - zoom_);
    moveTo(zoom, centreX_ * f, centreY_ * f);
}

void MapView::setCenter(double latDeg, double lonDeg) {
    // The Mercator projection runs to infinity at the poles, hence the latitude limit.
    const double lat = std::clamp(latDeg, -kMercatorMaxLatDeg, kMercatorMaxLatDeg);
    const WorldPixel c = toWorldPixel(zoom_, lat, wrapLongitude(lonDeg));
    moveTo(zoom_, c.x, c.y);
}

// ---------------------------------------------------------------- overlays

bool MapView::addLine(int ownerId, int zOrder, std::span<const GeoPoint> points, const QColor& color,
                      double widthMm, int tag) {
    if (!overlays_.addLine(ownerId, zOrder, points, color, widthMm, tag)) return false;
    overlaysChanged();
    return true;
}

void MapView::addMarker(int ownerId, int zOrder, double latDeg, double lonDeg, const QString& name) {
    overlays_.addMarker(ownerId, zOrder, {latDeg, lonDeg}, name);
    overlaysChanged();
}

void MapView::clearOverlays() {
    overlays_.clear();
    overlaysChanged();
}

void MapView::removeOverlays(int ownerId) {
    if (overlays_.removeOwner(ownerId) > 0) overlaysChanged();
}

void MapView::removeTaggedOverlays(int ownerId, int tag) {
    if (overlays_.removeTagged(ownerId, tag) > 0) overlaysChanged();
}

void MapView::setZoneLines(int ownerId, int tag, const ZoneGrid& zones, int station, const QColor& color) {
    overlays_.removeTagged(ownerId, tag);
    addZoneLines(overlays_, ownerId, tag, zones, station, color);
    // One notification after both steps, so the old lines and their replacements cost a single
    // repaint.
    overlaysChanged();
}

void MapView::setOverlayAntialiasing(bool on) {
    if (overlays_.antialiased() == on) return;
    overlays_.setAntialiased(on);
    update();
}

void MapView::setOverlayRepaintInterval(int ms) {
    overlayRepaintMs_ = std::max(ms, 0);
    // A repaint still waiting for the old interval is done now instead.
    if (overlayRepaintMs_ == 0 && overlayRepaint_.isActive()) {
        overlayRepaint_.stop();
        update();
    }
}

void MapView::overlaysChanged() {
    if (overlayRepaint_.isActive()) return;
    // Before the first paint the interval counts as over. With 200 ms set and a paint 50 ms ago,
    // the timer runs 150 ms, and changes made meanwhile share that repaint.
    const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : overlayRepaintMs_;
    if (since >= overlayRepaintMs_)
        update();
    else
        overlayRepaint_.start(static_cast<int>(overlayRepaintMs_ - since));
}

// ---------------------------------------------------------------- drawing

void MapView::paintTiles(QPainter& p, const MapViewport& v) const {
    if (!active_ || !tiles_->hasSource()) return;
    const int n = 1 << v.zoom;
    const int x0 = std::max(0, static_cast<int>(std::floor(v.originX / kTilePx)));
    const int y0 = std::max(0, static_cast<int>(std::floor(v.originY / kTilePx)));
    // The last visible pixel is origin + width - 1: from origin 0, a width of 512 ends at pixel
    // 511 in tile 1, where 512 would ask for tile 2.
    const int x1 = std::min(n - 1, static_cast<int>(std::floor((v.originX + v.width - 1) / kTilePx)));
    const int y1 = std::min(n - 1, static_cast<int>(std::floor((v.originY + v.height - 1) / kTilePx)));
    // Whole-pixel offsets keep neighbouring tiles joined without seams or blurring.
    const double ox = std::round(v.originX), oy = std::round(v.originY);

    struct Missing {
        TileKey key;
        double dist;
    };
    std::vector<Missing> missing;
    for (int ty = y0; ty <= y1; ++ty) {
        for (int tx = x0; tx <= x1; ++tx) {
            const TileKey key{v.zoom, tx, ty};
            const QRectF target(tx * kTilePx - ox, ty * kTilePx - oy, kTilePx, kTilePx);
            const QImage img = tiles_->lookup(key);
            if (!img.isNull()) {
                p.drawImage(target.topLeft(), img);
                continue;
            }
            // A coarser tile from memory stands in while this one loads.
            for (int d = 1; d <= 4 && v.zoom - d >= 0; ++d) {
                const QImage up = tiles_->lookupMemory({v.zoom - d, tx >> d, ty >> d});
                if (up.isNull()) continue;
                // The part of the coarser tile that covers this one: for tx = 13 and d = 2 the
                // parent is 3, a part is 64 pixels and 13 & 3 = 1, so source x runs from 64 to
                // 128.
                const int part = kTilePx >> d, mask = (1 << d) - 1;
                p.drawImage(target, up, QRectF((tx & mask) * part, (ty & mask) * part, part, part));
                break;
            }
            // Squared distance from the view's centre is enough for sorting, which puts the middle
            // tiles first in the queue.
            const double dx = target.center().x() - v.width / 2.0, dy = target.center().y() - v.height / 2.0;
            missing.push_back({key, dx * dx + dy * dy});
        }
    }
    std::stable_sort(missing.begin(), missing.end(), [](const Missing& a, const Missing& b) { return a.dist < b.dist; });
    QList<TileKey> wanted;
    for (const Missing& m : missing) wanted.append(m.key);
    // Called with an empty list too, as that cancels requests for tiles no longer in view.
    tiles_->request(wanted);
}

void MapView::render(QPainter& p, const MapViewport& v) const {
    p.fillRect(v.rect(), kNeutral);
    paintTiles(p, v);
    overlays_.paint(p, v);
    if (grid_.enabled) grid_.paint(p, v);
    if (scaleBar_.enabled) scaleBar_.paint(p, v);
}

void MapView::paintEvent(QPaintEvent*) {
    // Starts the interval that overlaysChanged() measures; the pending repaint is dropped because
    // this one already shows its changes.
    lastPaint_.start();
    overlayRepaint_.stop();  // drawn now
    QPainter p(this);
    render(p, viewport());
    // The keyboard focus: a frame in the system's highlight colour.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 3));
        p.setBrush(Qt::NoBrush);
        // The pen is 3 wide and centred on the outline. In a view 100 wide the lines lie at 1 and
        // 98, so the frame fills pixels 0 to 2 and 97 to 99.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

QImage MapView::picture() const {
    const MapViewport v = viewport();
    QImage img(v.width, v.height, QImage::Format_RGB32);
    // Dots per inch to dots per metre: 96 / 0.0254 gives 3780.
    img.setDotsPerMeterX(qRound(v.dotsPerInch / 0.0254));
    img.setDotsPerMeterY(qRound(v.dotsPerInch / 0.0254));
    QPainter p(&img);
    p.setFont(font());
    render(p, v);
    return img;
}

// ---------------------------------------------------------------- events

void MapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    double cx = centreX_, cy = centreY_;
    clampCentre(zoom_, cx, cy);
    centreX_ = cx;
    centreY_ = cy;
    // moveTo() would stay silent if the centre held still, yet a new size changes the visible
    // area.
    if (event->oldSize().isValid() && event->oldSize() != event->size()) emit changed();
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragLast_ = event->position();
    }
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF d = pos - dragLast_;
        // Advanced even when the map is stopped at the world's edge, so dragging back moves it at
        // once.
        dragLast_ = pos;
        if (d.x() != 0 || d.y() != 0) moveTo(zoom_, centreX_ - d.x(), centreY_ - d.y());
    }
    emit mouseMove(pos.toPoint());
    event->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging_ = false;
    emit mouseUp(event->button(), event->position().toPoint());
    event->accept();
}

// The keyboard: arrows move the view by a quarter of its size, + and −
// zoom in and out about the centre.
void MapView::keyPressEvent(QKeyEvent* event) {
    const double stepX = width() / 4.0, stepY = height() / 4.0;
    switch (event->key()) {
        case Qt::Key_Left: moveTo(zoom_, centreX_ - stepX, centreY_); break;
        case Qt::Key_Right: moveTo(zoom_, centreX_ + stepX, centreY_); break;
        case Qt::Key_Up: moveTo(zoom_, centreX_, centreY_ - stepY); break;
        case Qt::Key_Down: moveTo(zoom_, centreX_, centreY_ + stepY); break;
        case Qt::Key_Plus:
        case Qt::Key_Equal: setZoom(zoom_ + 1); break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore: setZoom(zoom_ - 1); break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void MapView::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void MapView::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void MapView::wheelEvent(QWheelEvent* event) {
    wheelAccum_ += event->angleDelta().y();
    const QPointF pos = event->position();
    // All whole notches of one event are one step (one changed signal).
    const int steps = wheelAccum_ / 120;
    // The remainder is kept for devices that send partial notches: three events of 50 reach 150,
    // which makes one step and leaves 30.
    wheelAccum_ -= steps * 120;
    const int newZoom = std::clamp(zoom_ + steps, kMinZoom, kMaxZoom);
    // Dropping the remainder lets a turn the other way start from zero.
    if (newZoom != zoom_ + steps) wheelAccum_ = 0;  // at a limit
    if (newZoom != zoom_) {
        // The point under the cursor stays under the cursor.
        const double f = std::ldexp(1.0, newZoom - zoom_);
        // World pixel under the cursor. With width 800, centre 1000 and cursor 600 it is 1200; one
        // level in, the new centre is 2400 - 600 + 400 = 2200, which puts 2400 under the cursor
        // again. Near the world's edge moveTo() may still shift it.
        const double px = centreX_ - width() / 2.0 + pos.x(), py = centreY_ - height() / 2.0 + pos.y();
        moveTo(newZoom, px * f - pos.x() + width() / 2.0, py * f - pos.y() + height() / 2.0);
    }
    event->accept();
}

}  // namespace lks
