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
    const double x0 = l.x1(), y0 = l.y1(), dx = l.x2() - x0, dy = l.y2() - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    l = QLineF(x0 + t0 * dx, y0 + t0 * dy, x0 + t1 * dx, y0 + t1 * dy);
    return true;
}

QPointF unitPixel(const GeoPoint& g) {
    const WorldPixel w = toWorldPixel(0, g.latDeg, g.lonDeg);
    return {w.x, w.y};
}

}  // namespace

void MapOverlayList::insert(Item item) {
    auto pos = std::upper_bound(items_.begin(), items_.end(), item.zOrder,
                                [](int z, const Item& it) { return z < it.zOrder; });
    items_.insert(pos, std::move(item));
}

bool MapOverlayList::addLine(int ownerId, int zOrder, std::span<const GeoPoint> points, const QColor& color,
                             double widthMm, int tag) {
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
    for (const GeoPoint& g : points) {
        const QPointF p = unitPixel(g);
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

void MapOverlayList::clear() { items_.clear(); }

int MapOverlayList::removeOwner(int ownerId) {
    const auto before = items_.size();
    std::erase_if(items_, [ownerId](const Item& it) { return it.ownerId == ownerId; });
    return static_cast<int>(before - items_.size());
}

int MapOverlayList::lineCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [](const Item& it) { return it.kind == Kind::Line; }));
}

int MapOverlayList::removeTagged(int ownerId, int tag) {
    if (tag == 0) return 0;
    const auto before = items_.size();
    std::erase_if(items_, [ownerId, tag](const Item& it) { return it.ownerId == ownerId && it.tag == tag; });
    return static_cast<int>(before - items_.size());
}

int MapOverlayList::countTagged(int ownerId, int tag) const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(), [ownerId, tag](const Item& it) {
        return it.ownerId == ownerId && it.tag == tag;
    }));
}

int MapOverlayList::countOwner(int ownerId) const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [ownerId](const Item& it) { return it.ownerId == ownerId; }));
}

void MapOverlayList::paint(QPainter& painter, const MapViewport& view) const {
    if (items_.empty()) return;
    const double scale = std::ldexp(1.0, view.zoom);  // zoom-0 pixels → pixels at the view's zoom
    const double ox = view.originX, oy = view.originY;
    const double pxPerMm = view.pixelsPerMm();
    const QRectF viewRect = view.rect();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The current batch: segments of one pen.
    std::vector<QLineF> batch;
    batch.reserve(1024);
    QColor batchColor;
    double batchWidth = -1;
    auto flush = [&] {
        if (batch.empty()) return;
        painter.setPen(QPen(batchColor, batchWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        painter.drawLines(batch.data(), static_cast<int>(batch.size()));
        batch.clear();
    };
    std::vector<QPointF> poly;

    for (const Item& it : items_) {
        if (it.kind == Kind::Marker) {
            flush();
            paintMarker(painter, view, it, scale);
            continue;
        }
        const double widthPx = it.widthMm * pxPerMm;
        const QRectF b(it.bounds.left() * scale - ox, it.bounds.top() * scale - oy, it.bounds.width() * scale,
                       it.bounds.height() * scale);
        if (!b.adjusted(-widthPx, -widthPx, widthPx, widthPx).intersects(viewRect)) continue;
        if (it.color != batchColor || widthPx != batchWidth) {
            flush();
            batchColor = it.color;
            batchWidth = widthPx;
        }
        const QRectF clip = viewRect.adjusted(-widthPx - 2, -widthPx - 2, widthPx + 2, widthPx + 2);
        if (it.unit.size() == 2 || !clip.adjusted(-1e5, -1e5, 1e5, 1e5).contains(b)) {
            // Segments, each cut to the view.
            for (std::size_t k = 1; k < it.unit.size(); ++k) {
                QLineF l(it.unit[k - 1].x() * scale - ox, it.unit[k - 1].y() * scale - oy,
                         it.unit[k].x() * scale - ox, it.unit[k].y() * scale - oy);
                if (clipSegment(l, clip)) batch.push_back(l);
            }
        } else {
            flush();
            poly.clear();
            for (const QPointF& u : it.unit) poly.emplace_back(u.x() * scale - ox, u.y() * scale - oy);
            painter.setPen(QPen(batchColor, batchWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            painter.drawPolyline(poly.data(), static_cast<int>(poly.size()));
        }
    }
    flush();
    painter.restore();
}

void MapOverlayList::paintMarker(QPainter& painter, const MapViewport& view, const Item& item, double scale) const {
    const QPointF p(item.unit[0].x() * scale - view.originX, item.unit[0].y() * scale - view.originY);
    const double mm = view.pixelsPerMm();
    const double r = 0.9 * mm;  // marker radius
    if (!view.rect().adjusted(-200, -50, 50, 50).contains(p)) return;

    painter.setPen(QPen(Qt::white, std::max(1.0, 0.3 * mm)));
    painter.setBrush(QColor(20, 40, 160));
    painter.drawEllipse(p, r, r);

    if (item.name.isEmpty()) return;
    const QFontMetricsF fm(painter.font());
    const QSizeF text(fm.horizontalAdvance(item.name), fm.height());
    const double pad = 2;
    const QRectF label(p.x() + r + 2, p.y() - r - text.height() - 2 * pad, text.width() + 2 * pad,
                       text.height() + 2 * pad);
    painter.setPen(Qt::NoPen);
    QColor bg(Qt::white);
    bg.setAlphaF(kLabelOpacity);
    painter.setBrush(bg);
    painter.drawRect(label);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(label, Qt::AlignCenter, item.name);
}

int addZoneLines(MapOverlayList& overlays, int ownerId, int tag, const ZoneGrid& zones, int station,
                 const QColor& color) {
    int added = 0;
    for (int i = 0; i < kZoneNodes; ++i) {
        for (int j = 0; j < kZoneNodes; ++j) {
            if (!zoneCovered(zones.margin(station, i, j))) continue;
            const double lat = zones.zoneLat[i], lon = zones.zoneLon[j];
            const GeoPoint pts[2] = {{lat, lon}, station == 1 ? GeoPoint{lat + zones.zoneLatStep, lon}
                                                              : GeoPoint{lat, lon + zones.zoneLonStep}};
            added += overlays.addLine(ownerId, 0, pts, color, 1.0, tag);
        }
    }
    return added;
}

}  // namespace lks
