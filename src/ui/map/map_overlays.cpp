/*
 * Keeps the lines and markers laid over the map in layers sorted by z-order, and paints them for a
 * given view. Positions are projected once, when an object is added, to world pixels at zoom 0;
 * painting then only multiplies by a power of two and subtracts the view's origin, whatever the
 * zoom. Adding goes through one sorted insert, while removing and counting go through two
 * predicate helpers. Painting first counts the markers in view, which settles disc size and
 * labels, then walks the layers, gathering lines of one pen into batches that are flushed whenever
 * the drawing order demands it.
 */
#include "ui/map/map_overlays.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lks {

namespace {

// Liang-Barsky: the part of a segment inside a rectangle; false when none.
// Keeps far-away end points (deep zooms) out of the rasteriser.
bool clipSegment(QLineF& l, const QRectF& r) {
    // Points on the segment are start + t * (dx, dy) with t from 0 to 1; each rectangle edge
    // narrows the range t0..t1. From x = -10 to 30 against 0..20, the left edge gives t0 = 10/40 =
    // 0.25 and the right edge t1 = 30/40 = 0.75, so x 0..20 is left.
    const double x0 = l.x1(), y0 = l.y1(), dx = l.x2() - x0, dy = l.y2() - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: there is no crossing to compute, and dividing would be by zero. A
        // negative q means the whole segment lies outside the edge.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p enters the rectangle across this edge, a positive one leaves it.
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    l = QLineF(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy);
    return true;
}

// Longitudes beyond ±180° are passed in on purpose by addLine, giving x below 0 or above 256.
QPointF unitPixel(const GeoPoint& g) {
    const WorldPixel w = toWorldPixel(0, g.latDeg, g.lonDeg);
    return {w.x, w.y};
}

}  // namespace

// Keeps layers_ sorted with one layer per z-order, which the binary search here and the drawing
// order in paint rely on. Appending to the layer preserves the order of adding.
void MapOverlayList::insert(Item item) {
    auto pos = std::lower_bound(layers_.begin(), layers_.end(), item.zOrder,
                                [](const Layer& l, int z) { return l.zOrder < z; });
    // pos is taken anew from insert, since growing the vector invalidates the old iterator.
    if (pos == layers_.end() || pos->zOrder != item.zOrder) pos = layers_.insert(pos, Layer{item.zOrder, {}});
    pos->items.push_back(std::move(item));
}

template <class Pred>
int MapOverlayList::removeIf(Pred pred) {
    std::size_t removed = 0;
    for (Layer& l : layers_) removed += std::erase_if(l.items, pred);
    // Emptied layers go too, so that an empty layers_ means no objects, as paint's early return
    // assumes.
    std::erase_if(layers_, [](const Layer& l) { return l.items.empty(); });
    return static_cast<int>(removed);
}

template <class Pred>
int MapOverlayList::countIf(Pred pred) const {
    std::size_t n = 0;
    for (const Layer& l : layers_) n += static_cast<std::size_t>(std::count_if(l.items.begin(), l.items.end(), pred));
    return static_cast<int>(n);
}

bool MapOverlayList::addLine(int ownerId, int zOrder, std::span<const GeoPoint> points, const QColor& color,
                             double widthMm, int tag) {
    // Written as !(widthMm > 0) so that NaN is refused along with zero and negative widths.
    if (points.size() < 2 || !(widthMm > 0) || !std::isfinite(widthMm)) return false;
    Item it;
    it.kind = Kind::Line;
    it.ownerId = ownerId;
    it.tag = tag;
    it.zOrder = zOrder;
    it.color = color;
    it.widthMm = widthMm;
    it.unit.reserve(points.size());
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    double lon = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        // Each point the short way from the one before: across the 180th
        // meridian rather than round the world.
        const double raw = points[k].lonDeg;
        // Shifts the longitude by whole turns until it is within 180° of the previous, already
        // shifted one. After 179, a raw -179 gives round(358 / 360) = 1 and becomes 181. The
        // result is not brought back to ±180, so a line stays continuous in x.
        lon = k == 0 || !std::isfinite(raw) ? raw : raw + 360.0 * std::round((lon - raw) / 360.0);
        const QPointF p = unitPixel({points[k].latDeg, lon});
        // The item is still local here, so one bad point drops the whole line and leaves the list
        // as it was.
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
        it.unit.push_back(p);
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    it.bounds = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    insert(std::move(it));
    return true;
}

// The tag stays 0, so removeTagged never takes a marker; removeOwner does.
void MapOverlayList::addMarker(int ownerId, int zOrder, GeoPoint position, const QString& name) {
    Item it;
    it.kind = Kind::Marker;
    it.ownerId = ownerId;
    it.zOrder = zOrder;
    it.name = name;
    it.unit.push_back(unitPixel(position));
    if (!std::isfinite(it.unit[0].x()) || !std::isfinite(it.unit[0].y())) return;
    it.bounds = QRectF(it.unit[0], it.unit[0]);
    insert(std::move(it));
}

void MapOverlayList::clear() { layers_.clear(); }

int MapOverlayList::size() const { return countIf([](const Item&) { return true; }); }

int MapOverlayList::removeOwner(int ownerId) {
    return removeIf([ownerId](const Item& it) { return it.ownerId == ownerId; });
}

int MapOverlayList::lineCount() const {
    return countIf([](const Item& it) { return it.kind == Kind::Line; });
}

int MapOverlayList::removeTagged(int ownerId, int tag) {
    // Tag 0 is shared by markers and untagged lines, so matching it would delete them all for this
    // owner. countTagged has no such exception and counts them.
    if (tag == 0) return 0;
    return removeIf([ownerId, tag](const Item& it) { return it.ownerId == ownerId && it.tag == tag; });
}

int MapOverlayList::countTagged(int ownerId, int tag) const {
    return countIf([ownerId, tag](const Item& it) { return it.ownerId == ownerId && it.tag == tag; });
}

int MapOverlayList::countOwner(int ownerId) const {
    return countIf([ownerId](const Item& it) { return it.ownerId == ownerId; });
}

// Names come layer by layer, lowest z-order first, and in the order of adding within a layer.
QStringList MapOverlayList::markerNames(int ownerId) const {
    QStringList names;
    for (const Layer& layer : layers_)
        for (const Item& it : layer.items)
            if (it.kind == Kind::Marker && it.ownerId == ownerId) names << it.name;
    return names;
}

namespace {

// Where a marker's disc and label may reach into the view.
QRectF markerReach(const MapViewport& view) { return view.rect().adjusted(-200, -50, 50, 50); }

}  // namespace

// The marker's disc drawn once per picture and copied to every station: a
// dark blue disc of 0.9 mm radius (half that in a crowd) with a white rim.
struct MapOverlayList::MarkerSprite {
    QImage image;
    double radius = 0;   // of the disc, pixels
    QPointF centre;      // of the disc in the image, pixels
};

MapOverlayList::MarkerSprite MapOverlayList::markerSprite(double pxPerMm, qreal devicePixelRatio, double radiusMm) {
    MarkerSprite m;
    m.radius = radiusMm * pxPerMm;
    const double rim = std::max(1.0, radiusMm / 3 * pxPerMm);
    // The rim straddles the circle, so the outer diameter is 2 * radius + rim; two more pixels
    // leave room for antialiased edges. At 4 pixels per mm and 0.9 mm, radius is 3.6 and rim 1.2,
    // so side is 9 + 2 = 11.
    const int side = static_cast<int>(std::ceil(2 * m.radius + rim)) + 2;
    m.centre = QPointF(side / 2.0, side / 2.0);
    m.image = QImage(QSize(side, side) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the drawing below is in logical pixels while the
    // image holds device pixels.
    m.image.setDevicePixelRatio(devicePixelRatio);
    m.image.fill(Qt::transparent);
    QPainter p(&m.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::white, rim));
    p.setBrush(QColor(20, 40, 160));
    p.drawEllipse(m.centre, m.radius, m.radius);
    return m;
}

void MapOverlayList::paint(QPainter& painter, const MapViewport& view) const {
    if (layers_.empty()) return;
    const double scale = std::ldexp(1.0, view.zoom);  // zoom-0 pixels → pixels at the view's zoom
    const double world = 256.0 * scale;              // the world's width in pixels
    const double ox = view.originX, oy = view.originY;
    const double pxPerMm = view.pixelsPerMm();
    const QRectF viewRect = view.rect();
    const QRectF reach = markerReach(view);

    // Names only while few markers are in view.
    int markersInView = 0;
    // The same reach test as in paintMarker, so this counts exactly the markers that will be
    // drawn. When it finds none, the empty sprite below is never used.
    for (const Layer& l : layers_)
        for (const Item& it : l.items)
            if (it.kind == Kind::Marker &&
                reach.contains(QPointF(it.unit[0].x() * scale - ox, it.unit[0].y() * scale - oy)))
                ++markersInView;
    const bool labels = markersInView <= kMaxLabels;
    const MarkerSprite sprite =
        markersInView > 0 ? markerSprite(pxPerMm, painter.device() ? painter.device()->devicePixelRatio() : 1.0,
                                         markersInView > kCrowdedMarkers ? 0.45 : 0.9)
                          : MarkerSprite{};

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialiased_);

    // The current batch: segments of one pen.
    std::vector<QLineF> batch;
    batch.reserve(1024);
    QColor batchColor;
    double batchWidth = -1;
    // Sets the pen each time, because paintMarker and the polyline branch change the painter's pen
    // in between.
    auto flush = [&] {
        if (batch.empty()) return;
        painter.setPen(QPen(batchColor, batchWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.drawLines(batch.data(), static_cast<int>(batch.size()));
        batch.clear();
    };
    std::vector<QPointF> poly;

    for (const Layer& layer : layers_) {
        for (const Item& it : layer.items) {
            if (it.kind == Kind::Marker) {
                // Lines added earlier must be on the canvas before the disc, or they would cover
                // it.
                flush();
                paintMarker(painter, view, it, scale, sprite, labels);
                continue;
            }
            const double widthPx = it.widthMm * pxPerMm;
            // A line across the 180th meridian reaches out of the world on
            // one side: drawn again one world over, on the other.
            const double wrap = it.bounds.left() < 0 ? world : it.bounds.right() > 256 ? -world : 0;
            for (int copy = 0; copy < (wrap != 0 ? 2 : 1); ++copy) {
                const double sx = copy == 0 ? ox : ox - wrap;
                const QRectF b(it.bounds.left() * scale - sx, it.bounds.top() * scale - oy, it.bounds.width() * scale,
                               it.bounds.height() * scale);
                // Widening by the pen also matters for exactly horizontal or vertical lines: their
                // bounds have no height or width, and QRectF::intersects is false for such a
                // rectangle.
                if (!b.adjusted(-widthPx, -widthPx, widthPx, widthPx).intersects(viewRect)) continue;
                if (it.color != batchColor || widthPx != batchWidth) {
                    flush();
                    batchColor = it.color;
                    batchWidth = widthPx;
                }
                // Larger than the view by more than the pen's width, so that cut ends with their
                // flat caps stay out of sight.
                const QRectF clip = viewRect.adjusted(-widthPx - 2, -widthPx - 2, widthPx + 2, widthPx + 2);
                // Two-point lines have no joins and can share a batch. Longer ones are drawn as a
                // polyline to get round joins, unless they reach more than 100000 pixels past the
                // clip rectangle; then each segment is cut by itself.
                if (it.unit.size() == 2 || !clip.adjusted(-1e5, -1e5, 1e5, 1e5).contains(b)) {
                    // Segments, each cut to the view.
                    for (std::size_t k = 1; k < it.unit.size(); ++k) {
                        QLineF l(it.unit[k - 1].x() * scale - sx, it.unit[k - 1].y() * scale - oy,
                                 it.unit[k].x() * scale - sx, it.unit[k].y() * scale - oy);
                        if (clipSegment(l, clip)) batch.push_back(l);
                    }
                } else {
                    // The waiting batch belongs underneath this polyline.
                    flush();
                    poly.clear();
                    for (const QPointF& u : it.unit) poly.emplace_back(u.x() * scale - sx, u.y() * scale - oy);
                    painter.setPen(QPen(batchColor, batchWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
                    painter.drawPolyline(poly.data(), static_cast<int>(poly.size()));
                }
            }
        }
    }
    // The last batch is still waiting when the loop ends.
    flush();
    painter.restore();
}

void MapOverlayList::paintMarker(QPainter& painter, const MapViewport& view, const Item& item, double scale,
                                 const MarkerSprite& sprite, bool label) const {
    const QPointF p(item.unit[0].x() * scale - view.originX, item.unit[0].y() * scale - view.originY);
    // The reach extends furthest to the left, 200 pixels, because the label stands to the right of
    // its disc and can show when the disc itself is off the view.
    if (!markerReach(view).contains(p)) return;
    // On whole pixels: the copy stays sharp.
    painter.drawImage(QPointF(std::round(p.x() - sprite.centre.x()), std::round(p.y() - sprite.centre.y())),
                      sprite.image);

    const double r = sprite.radius;
    if (!label || item.name.isEmpty()) return;
    const QFontMetricsF fm(painter.font());
    const QSizeF text(fm.horizontalAdvance(item.name), fm.height());
    const double pad = 2;
    // Above and to the right of the disc: the box's bottom is level with the disc's top. With r =
    // 3.6 and text 12 high it spans 19.6 to 3.6 pixels above the marker's position.
    const QRectF box(p.x() + r + 2, p.y() - r - text.height() - 2 * pad, text.width() + 2 * pad,
                     text.height() + 2 * pad);
    painter.setPen(Qt::NoPen);
    QColor bg(Qt::white);
    bg.setAlphaF(kLabelOpacity);
    painter.setBrush(bg);
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(box, Qt::AlignCenter, item.name);
}

// Only adds: lines of an earlier call stay until removed, for which a tag other than 0 lets
// removeTagged take just this group.
int addZoneLines(MapOverlayList& overlays, int ownerId, int tag, const ZoneGrid& zones, int station,
                 const QColor& color) {
    int added = 0;
    for (int i = 0; i < kZoneNodes; ++i) {
        for (int j = 0; j < kZoneNodes; ++j) {
            if (!zoneCovered(zones.margin(station, i, j))) continue;
            const double lat = zones.zoneLat[i], lon = zones.zoneLon[j];
            const GeoPoint pts[2] = {{lat, lon}, station == 1 ? GeoPoint{lat + zones.zoneLatStep, lon}
                                                              : GeoPoint{lat, lon + zones.zoneLonStep}};
            // addLine's bool counts as 0 or 1, so refused lines are left out of the total.
            added += overlays.addLine(ownerId, 0, pts, color, 1.0, tag);
        }
    }
    return added;
}

}  // namespace lks
