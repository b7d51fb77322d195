/*
 * Builds the path profile chart and the margin chart, and paints a chart into an image without a
 * window. A chart is made once with its styled series and axes, and can then be refilled any
 * number of times, since filling replaces the points and ranges but keeps the series. Style tables
 * and data arrays are matched purely by position. The make functions chain the two stages,
 * creation and filling, for one-off use.
 */
#include "link/qt/link_charts.hpp"

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace lks {

namespace {

struct SeriesStyle {
    const char* name;    // objectName of the series
    const char* legend;  // nullptr: no legend entry
    QColor color;
    int width;
    Qt::PenStyle style;
    bool circles;
};

// The row order is a contract with the data array in fillProfileChart: row k styles the points of
// entry k. A row added, removed or moved here needs the same change there.
const SeriesStyle kProfileStyles[] = {
    {"hgtSeries", "Профиль трассы", QColor(128, 128, 128), 2, Qt::SolidLine, false},
    {"fh1Series", "Зона Френеля f1", QColor(255, 0, 0), 2, Qt::SolidLine, false},
    {"fh2Series", nullptr, QColor(255, 0, 0), 2, Qt::SolidLine, false},
    {"fl1Series", "Зона Френеля f2", QColor(255, 0, 255), 2, Qt::SolidLine, false},
    {"fl2Series", nullptr, QColor(255, 0, 255), 2, Qt::SolidLine, false},
    {"h1antSeries", nullptr, QColor(0, 0, 0), 5, Qt::SolidLine, false},
    {"h2antSeries", nullptr, QColor(0, 0, 0), 5, Qt::SolidLine, false},
    {"hLOSSeries", nullptr, QColor(0, 0, 0), 2, Qt::DashLine, false},
    {"hlcSeries", "Растительность", QColor(0, 255, 0), 2, Qt::SolidLine, false},
    {"hblSeries", "Строения", QColor(128, 0, 0), 2, Qt::SolidLine, false},
    {"hwaSeries", nullptr, QColor(0, 0, 255), 3, Qt::SolidLine, true},
};

// Same order as the data array in fillMarginChart: 1->2 first, then 2->1.
const SeriesStyle kMarginStyles[] = {
    {"Chart2LineSeries1", nullptr, QColor(255, 0, 0), 3, Qt::SolidLine, false},
    {"Chart2LineSeries2", nullptr, QColor(255, 0, 255), 3, Qt::SolidLine, false},
};

QLineSeries* addSeries(QChart* chart, const SeriesStyle& s) {
    auto* series = new QLineSeries(chart);
    series->setObjectName(QString::fromLatin1(s.name));
    series->setPen(QPen(s.color, s.width, s.style));
    if (s.legend) series->setName(QString::fromUtf8(s.legend));
    if (s.circles) {
        series->setPointsVisible(true);
        series->setMarkerSize(5);
    }
    chart->addSeries(series);
    // An unnamed series would still get a legend marker, so it is hidden. The marker can be looked
    // up only after addSeries has put the series on the chart.
    if (!s.legend)
        for (QLegendMarker* m : chart->legend()->markers(series)) m->setVisible(false);
    return series;
}

// The cast is unchecked, so the series must be a QXYSeries, as the line series made by addSeries
// are. replace() swaps all points in one change, where appending one by one would notify the chart
// for each point.
void setPoints(QAbstractSeries* series, const ChartSeries& points) {
    QList<QPointF> pts;
    pts.reserve(static_cast<qsizetype>(points.size()));
    for (const ChartPoint& p : points) pts.append(QPointF(p.x, p.y));
    static_cast<QXYSeries*>(series)->replace(pts);
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double roundStep(double raw) {
    // raw must be positive. For 35 p is 10, and 10 and 20 are too small, so the result is 50; for
    // 0.2 p is 0.1 and the result 0.2.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

// Attaches the series present at the time of the call, so addSeries has to run first. The tick
// interval is left to fillSeries, which knows the range.
void addAxes(QChart* chart, const QString& titleX, const QString& titleY) {
    auto* ax = new QValueAxis(chart);
    auto* ay = new QValueAxis(chart);
    ax->setTitleText(titleX);
    ay->setTitleText(titleY);
    ax->setLabelFormat("%g");
    ay->setLabelFormat("%g");
    // Ticks at round values from 0.
    for (QValueAxis* a : {ax, ay}) {
        a->setTickType(QValueAxis::TicksDynamic);
        a->setTickAnchor(0);
    }
    QFont f = ax->titleFont();
    f.setPointSizeF(8);
    ax->setTitleFont(f);
    ay->setTitleFont(f);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(ax);
        s->attachAxis(ay);
    }
}

// Fills the series: the axes first, from 0 to the path length and over the
// values at round steps, while the series are empty (changing the range of
// a filled chart recomputes every series), then the points.
void fillSeries(QChart* chart, std::span<const ChartSeries* const> data, double lengthKm) {
    const auto series = chart->series();
    for (QAbstractSeries* s : series) static_cast<QXYSeries*>(s)->clear();
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const ChartSeries* d : data)
        for (const ChartPoint& p : *d) {
            // NaN and infinite values are kept out of the range only; setPoints still passes them
            // on to the series.
            if (!std::isfinite(p.y)) continue;
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
    // Nothing finite to show, as with a chart just created: lo is still above hi, and the axis
    // becomes 0 to 1.
    if (!(lo <= hi)) lo = 0, hi = 1;
    // A flat line needs some height, or the step below would be zero and used as a divisor. A
    // constant 120 gets the range 119 to 121.
    if (hi - lo < 1e-6) lo -= 1, hi += 1;
    const auto xs = chart->axes(Qt::Horizontal);
    const auto ys = chart->axes(Qt::Vertical);
    if (!xs.isEmpty() && !ys.isEmpty()) {
        auto* ax = static_cast<QValueAxis*>(xs.front());
        auto* ay = static_cast<QValueAxis*>(ys.front());
        // A missing or unusable length falls back to 1 so that roundStep gets a positive value.
        const double span = lengthKm > 0 && std::isfinite(lengthKm) ? lengthKm : 1;
        ax->setTickInterval(roundStep(span / 5));
        // The horizontal axis ends exactly at the path length and is not rounded up: 37 km has
        // ticks every 10 km but stops at 37.
        ax->setRange(0, span);
        const double step = roundStep((hi - lo) / 5);
        ay->setTickInterval(step);
        // Both ends move outwards to multiples of the step: values from 112 to 287 give a step of
        // 50 and an axis from 100 to 300.
        ay->setRange(std::floor(lo / step) * step, std::ceil(hi / step) * step);
    }
    // Pairs series and data by index up to the shorter list; a series without data stays empty
    // from the clear above.
    for (qsizetype k = 0; k < series.size() && k < static_cast<qsizetype>(data.size()); ++k)
        setPoints(series[k], *data[k]);
}

QChart* newChart() {
    auto* chart = new QChart();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

}  // namespace

QChart* newProfileChart() {
    QChart* chart = newChart();
    for (const auto& s : kProfileStyles) addSeries(chart, s);
    addAxes(chart, kChartAxisX, kProfileAxisY);
    // Filling with empty data gives the new axes a valid range and tick interval before real data
    // arrives.
    fillProfileChart(chart, ProfileChartData{});
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignTop);
    QFont f = legend->font();
    f.setPointSizeF(6);
    legend->setFont(f);
    legend->setMarkerShape(QLegend::MarkerShapeRectangle);
    legend->setBackgroundVisible(false);
    legend->setPen(Qt::NoPen);
    return chart;
}

void fillProfileChart(QChart* chart, const ProfileChartData& d) {
    const ChartSeries* data[] = {&d.hgtSeries,   &d.fh1Series,   &d.fh2Series,  &d.fl1Series,
                                 &d.fl2Series,   &d.h1antSeries, &d.h2antSeries, &d.hLOSSeries,
                                 &d.hlcSeries,   &d.hblSeries,   &d.hwaSeries};
    // The path length is read from the x of the first point of h2antSeries; without points, 0
    // makes fillSeries use its fallback length.
    fillSeries(chart, data, d.h2antSeries.empty() ? 0 : d.h2antSeries.front().x);
}

QChart* makeProfileChart(const ProfileChartData& data) {
    QChart* chart = newProfileChart();
    fillProfileChart(chart, data);
    return chart;
}

QChart* newMarginChart() {
    QChart* chart = newChart();
    for (const auto& s : kMarginStyles) addSeries(chart, s);
    chart->legend()->hide();
    addAxes(chart, kChartAxisX, kMarginAxisY);
    fillMarginChart(chart, MarginSeries{});
    return chart;
}

void fillMarginChart(QChart* chart, const MarginSeries& m) {
    const ChartSeries* data[] = {&m.chart12, &m.chart21};
    // The last x serves as the path length, so m.x has to be in ascending order.
    fillSeries(chart, data, m.x.empty() ? 0 : m.x.back());
}

QChart* makeMarginChart(const MarginSeries& m) {
    QChart* chart = newMarginChart();
    fillMarginChart(chart, m);
    return chart;
}

// Only the points go: the axes keep the ranges and tick steps of the last fill.
void clearChart(QChart* chart) {
    for (QAbstractSeries* s : chart->series()) static_cast<QXYSeries*>(s)->clear();
}

QImage renderChart(QChart* chart, QSize size) {
    QGraphicsScene scene;
    // The scene takes ownership of the chart here, and takes it out of another scene if it was in
    // one.
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // Forces the layout to the new geometry now, as no event loop runs before the painting below.
    if (chart->layout()) chart->layout()->activate();
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The painter ends with this block, before the image it paints on is returned.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        scene.render(&p, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // Hands the chart back to the caller; otherwise the local scene would delete it on return.
    scene.removeItem(chart);
    return img;
}

}  // namespace lks
