/*
 * Draws a labelled degree grid and a ground scale bar on top of the map. Both start from the
 * view's scale, pick the round value that suits it from a fixed series, and derive positions and
 * texts from that value. Static helpers do the choosing without a painter, and the paint methods
 * put the painter's state back when they finish. Neither plugin tests its enabled flag here, so
 * that is up to the caller.
 */
#include "ui/map/map_plugins.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace lks {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6378137.0;  // WGS 84 equatorial radius, as the web-mercator tiles

// Digits after the point needed to write multiples of a step.
int decimalsFor(double step) {
    // Tries 0 to 8 digits until step * 10^d is whole. For 0.05 the products are 0.05, 0.5 and 5,
    // so 2 digits; for 15 it is 0. The tolerance absorbs the binary rounding of steps such as 0.1.
    int d = 0;
    while (d < 8 && std::abs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-9) ++d;
    return d;
}

QString degreeText(double value, int decimals, char positive, char negative) {
    // Makes a tiny remainder, or minus zero, a plain 0, which gets no hemisphere letter.
    if (std::abs(value) < 1e-12) value = 0;
    QString s = QString::number(std::abs(value), 'f', decimals) + QChar(0x00B0);
    if (value > 0) s += QStringLiteral(" ") + QLatin1Char(positive);
    if (value < 0) s += QStringLiteral(" ") + QLatin1Char(negative);
    return s;
}

// Leaves a black pen and no brush on the painter, so callers set their own pen again before the
// next line.
void drawLabel(QPainter& p, const QRectF& r, const QString& text, const QColor& bg, double opacity) {
    QColor c = bg;
    c.setAlphaF(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(r);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawText(r, Qt::AlignCenter, text);
}

}  // namespace

double MapGridPlugin::stepDeg(const MapViewport& view, double minSpacingPx) {
    static const double steps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,
                                   0.5,    1,      2,      5,     10,    15,    30,   45,   90};
    const double pxPerDeg = worldPixels(view.zoom) / 360.0;
    // The steps must stay in ascending order, as the first one wide enough wins. With a world 1024
    // pixels wide a degree is 2.84 pixels; at a spacing of 100, 30° gives 85 and is too close, 45°
    // gives 128 and is taken.
    for (double s : steps)
        if (s * pxPerDeg >= minSpacingPx) return s;
    // At the smallest scales no step is wide enough; lines may then be closer than minSpacingPx.
    return 90;
}

void MapGridPlugin::paint(QPainter& p, const MapViewport& view) const {
    const double step = stepDeg(view, minSpacingPx);
    const int decimals = decimalsFor(step);
    const VisibleArea a = view.area();

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont f = p.font();
    f.setPointSizeF(7.5);
    p.setFont(f);
    const QFontMetricsF fm(f);
    const double pad = 2;

    // Meridians, labelled at the top.
    for (long long i = static_cast<long long>(std::ceil(a.visibleWest / step)); i * step <= a.visibleEast; ++i) {
        const double lon = i * step;
        const double x = std::round(view.toPixel(0, lon).x());
        p.setPen(QPen(lineColor, 1));
        // Half a pixel puts the one-pixel line on the centre of a pixel column.
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, view.height));
        const QString t = degreeText(lon, decimals, 'E', 'W');
        const double w = fm.horizontalAdvance(t) + 2 * pad;
        drawLabel(p, QRectF(x - w / 2, 1, w, fm.height() + pad), t, labelBackground, backgroundOpacity);
    }
    // Parallels, labelled at the left; none over the scale bar's corner.
    for (long long i = static_cast<long long>(std::ceil(a.visibleSouth / step)); i * step <= a.visibleNorth; ++i) {
        const double lat = i * step;
        const double y = std::round(view.toPixel(lat, 0).y());
        p.setPen(QPen(lineColor, 1));
        p.drawLine(QPointF(0, y + 0.5), QPointF(view.width, y + 0.5));
        // Comes after drawLine, so the parallel itself is still drawn. The first test keeps clear
        // of the row of longitude labels at the top.
        if (y < fm.height() + 2 * pad || y > view.height - 3.5 * fm.height()) continue;
        const QString t = degreeText(lat, decimals, 'N', 'S');
        const double w = fm.horizontalAdvance(t) + 2 * pad;
        drawLabel(p, QRectF(1, y - (fm.height() + pad) / 2, w, fm.height() + pad), t, labelBackground,
                  backgroundOpacity);
    }
    p.restore();
}

double MapScaleBarPlugin::metresPerPixel(int zoom, double latDeg) {
    // The equator's length shrunk by the cosine of the latitude, shared out over the world's width
    // in pixels: at 60° a pixel covers half the ground it does at the equator.
    return 2 * kPi * kEarthRadiusM * std::cos(latDeg * kPi / 180.0) / worldPixels(zoom);
}

double MapScaleBarPlugin::barMetres(double metresPerPx, double maxPx) {
    const double maxM = metresPerPx * maxPx;
    // Zero, negative, NaN or infinite input gives 0, on which paint draws nothing.
    if (!(maxM > 0) || !std::isfinite(maxM)) return 0;
    double best = 0;
    // Starts one decade low, so that a rounding slip in log10 near a power of ten still leaves
    // candidates. For maxM = 730 it tries 10, 20, 50, 100, 200 and 500, then 1000 is too long, so
    // 500 is returned.
    for (double decade = std::pow(10.0, std::floor(std::log10(maxM)) - 1); decade <= maxM; decade *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * decade <= maxM * (1 + 1e-12)) best = std::max(best, m * decade);
    return best;
}

QString MapScaleBarPlugin::lengthText(double metres) {
    // The 'g' format drops trailing zeros, so 1000 reads as 1 and not 1.00000.
    if (metres >= 1000) return QString::number(metres / 1000, 'g', 6) + QStringLiteral(" км");
    return QString::number(metres, 'g', 6) + QStringLiteral(" м");
}

void MapScaleBarPlugin::paint(QPainter& p, const MapViewport& view) const {
    const double centreLat = view.toPosition(QPointF(view.width / 2.0, view.height / 2.0)).latDeg;
    const double mpp = metresPerPixel(view.zoom, centreLat);
    // On narrow views the bar is held to 60% of the width: a view of 200 pixels allows 120, not
    // the default 150.
    const double metres = barMetres(mpp, std::min(maxWidthPx, view.width * 0.6));
    if (metres <= 0) return;
    // mpp cannot be 0 here, as barMetres would have returned 0.
    const double barPx = metres / mpp;

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont f = p.font();
    f.setBold(bold);
    p.setFont(f);
    const QFontMetricsF fm(f);
    const QString text = lengthText(metres);
    const double pad = 4, tick = 5;
    // The text may be wider than a short bar, so the box fits the longer of the two.
    const double boxW = std::max(barPx, fm.horizontalAdvance(text)) + 2 * pad;
    const double boxH = fm.height() + tick + 2 * pad + 2;
    const QRectF box(4, view.height - 4 - boxH, boxW, boxH);

    QColor bg = background;
    bg.setAlphaF(backgroundOpacity);
    p.fillRect(box, bg);

    p.setPen(Qt::black);
    p.drawText(QRectF(box.left() + pad, box.top() + pad, boxW - 2 * pad, fm.height()), Qt::AlignLeft, text);
    const double x0 = box.left() + pad, x1 = x0 + barPx, yb = box.bottom() - pad;
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x0, yb), QPointF(x1, yb));
    p.drawLine(QPointF(x0, yb), QPointF(x0, yb - tick));
    p.drawLine(QPointF(x1, yb), QPointF(x1, yb - tick));
    p.restore();
}

}  // namespace lks
