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

namespace lks {

namespace {

struct SeriesStyle {
    const ChartSeries* points;
    const char* legend;  // nullptr: no legend entry
    QColor color;
    int width;
    Qt::PenStyle style;
    bool circles;
};

QLineSeries* addSeries(QChart* chart, const SeriesStyle& s) {
    auto* series = new QLineSeries(chart);
    QList<QPointF> pts;
    pts.reserve(static_cast<qsizetype>(s.points->size()));
    for (const ChartPoint& p : *s.points) pts.append(QPointF(p.x, p.y));
    series->replace(pts);
    QPen pen(s.color, s.width, s.style);
    series->setPen(pen);
    if (s.legend) series->setName(QString::fromUtf8(s.legend));
    if (s.circles) {
        series->setPointsVisible(true);
        series->setMarkerSize(5);
    }
    chart->addSeries(series);
    return series;
}

// 1, 2 or 5 times a power of ten, at least `raw`.
double roundStep(double raw) {
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

// Axes from 0 to the path length and over the values, with round ticks.
void addAxes(QChart* chart, const QString& titleX, const QString& titleY, double lengthKm) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (QAbstractSeries* s : chart->series()) {
        for (const QPointF& p : static_cast<QXYSeries*>(s)->points()) {
            if (!std::isfinite(p.y())) continue;
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    if (!(lo <= hi)) lo = 0, hi = 1;
    if (hi - lo < 1e-6) lo -= 1, hi += 1;
    auto* ax = new QValueAxis(chart);
    auto* ay = new QValueAxis(chart);
    ax->setTitleText(titleX);
    ay->setTitleText(titleY);
    // Distance axis over the path exactly, ticks at round distances.
    const double span = lengthKm > 0 ? lengthKm : 1;
    ax->setRange(0, span);
    ax->setTickType(QValueAxis::TicksDynamic);
    ax->setTickAnchor(0);
    ax->setTickInterval(roundStep(span / 5));
    ay->setRange(lo, hi);
    ay->applyNiceNumbers();
    ax->setLabelFormat("%g");
    ay->setLabelFormat("%g");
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

QChart* newChart() {
    auto* chart = new QChart();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

}  // namespace

QChart* makeProfileChart(const ProfileChartData& d) {
    QChart* chart = newChart();
    const QColor grey(128, 128, 128), red(255, 0, 0), fuchsia(255, 0, 255), lime(0, 255, 0), maroon(128, 0, 0),
        blue(0, 0, 255), plain(0, 0, 0);
    const SeriesStyle styles[] = {
        {&d.hgtSeries, "Профиль трассы", grey, 2, Qt::SolidLine, false},
        {&d.fh1Series, "Зона Френеля f1", red, 2, Qt::SolidLine, false},
        {&d.fh2Series, nullptr, red, 2, Qt::SolidLine, false},
        {&d.fl1Series, "Зона Френеля f2", fuchsia, 2, Qt::SolidLine, false},
        {&d.fl2Series, nullptr, fuchsia, 2, Qt::SolidLine, false},
        {&d.h1antSeries, nullptr, plain, 5, Qt::SolidLine, false},
        {&d.h2antSeries, nullptr, plain, 5, Qt::SolidLine, false},
        {&d.hLOSSeries, nullptr, plain, 2, Qt::DashLine, false},
        {&d.hlcSeries, "Растительность", lime, 2, Qt::SolidLine, false},
        {&d.hblSeries, "Строения", maroon, 2, Qt::SolidLine, false},
        {&d.hwaSeries, nullptr, blue, 3, Qt::SolidLine, true},
    };
    for (const auto& s : styles) {
        QLineSeries* series = addSeries(chart, s);
        if (!s.legend)
            for (QLegendMarker* m : chart->legend()->markers(series)) m->setVisible(false);
    }
    double length = 0;
    if (!d.h2antSeries.empty()) length = d.h2antSeries.front().x;
    addAxes(chart, kChartAxisX, kProfileAxisY, length);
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

QChart* makeMarginChart(const MarginSeries& m) {
    QChart* chart = newChart();
    addSeries(chart, {&m.chart12, nullptr, QColor(255, 0, 0), 3, Qt::SolidLine, false});
    addSeries(chart, {&m.chart21, nullptr, QColor(255, 0, 255), 3, Qt::SolidLine, false});
    chart->legend()->hide();
    addAxes(chart, kChartAxisX, kMarginAxisY, m.x.empty() ? 0 : m.x.back());
    return chart;
}

QImage renderChart(QChart* chart, QSize size) {
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    if (chart->layout()) chart->layout()->activate();
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        scene.render(&p, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(QPointF(0, 0), QSizeF(size)));
    }
    scene.removeItem(chart);
    return img;
}

}  // namespace lks
