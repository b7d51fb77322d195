/*
 * Draws the margin of both directions against availability and supplies the pieces the capacity
 * chart also builds on. Horizontal values are −log10 of the unavailability, so equal distances
 * stand for equal factors of unavailability. makeAvailabilityChart adds the margin series while
 * tracking their vertical range, rounds that range, then adds the marker lines. The axes come
 * last, because attachAvailabilityAxes reaches just the series already on the chart.
 */
#include "link/qt/availability_chart.hpp"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numbers.hpp"

namespace lks {

// 99 % maps to 0, 99.9 % to 1 and 99.99 % to 2. The argument must stay below 100, where the
// position becomes infinite.
double availabilityAxisPosition(double availabilityPct) { return -std::log10(100 - availabilityPct); }

QChart* newAvailabilityChart(const char* objectName, const QString& title) {
    auto* chart = new QChart();
    chart->setObjectName(QString::fromLatin1(objectName));
    chart->setTitle(title);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 22, 2));  // room for the last axis label
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

QLineSeries* addChartLine(QChart* chart, const char* objectName, const QString& name, const QPen& pen) {
    auto* s = new QLineSeries(chart);
    s->setObjectName(QString::fromLatin1(objectName));
    s->setName(name);
    s->setPen(pen);
    chart->addSeries(s);
    return s;
}

QLineSeries* addEnteredMark(QChart* chart, double entered, double yLo, double yHi) {
    QLineSeries* mark = addChartLine(chart, "enteredSeries",
                                     QStringLiteral("Заданная, %1 %").arg(QString::fromStdString(formatGeneral(entered))),
                                     QPen(QColor(0, 0, 160), 2, Qt::DashLine));
    const double xe = availabilityAxisPosition(entered);
    mark->append(xe, yLo);
    mark->append(xe, yHi);
    return mark;
}

void attachAvailabilityAxes(QChart* chart, QCategoryAxis* ax, QValueAxis* ay) {
    QFont font = ax->titleFont();
    font.setPointSizeF(8);
    ax->setTitleFont(font);
    ay->setTitleFont(font);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    // A series can be attached only to an axis the chart already has, hence addAxis first.
    for (QAbstractSeries* s : chart->series()) {
        s->attachAxis(ax);
        s->attachAxis(ay);
    }
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignTop);
    QFont lf = legend->font();
    lf.setPointSizeF(7);
    legend->setFont(lf);
}

namespace {

// 1, 2 or 5 times a power of ten, at least `raw`.
double roundStep(double raw) {
    // raw must be positive. For 6.33 p is 1, and 1, 2 and 5 fall short, so the step is 10; for
    // 0.15 p is 0.1 and the step 0.2.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

}  // namespace

QCategoryAxis* newAvailabilityAxis(QChart* chart, double xFrom, double xTo) {
    // Ticks labelled with the availability at whole decades of the
    // unavailability, from 50 % up: the axis gives each label an equal share
    // of its width, and below 50 % the decades crowd and cut the labels.
    auto* ax = new QCategoryAxis(chart);
    ax->setObjectName(QStringLiteral("availabilityAxis"));
    ax->setTitleText(kAvailabilityAxisX);
    ax->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    ax->setRange(xFrom, xTo);
    for (double q : {50.0, 10.0, 1.0, 0.1, 0.01, 0.001}) {
        const double x = -std::log10(q);
        // The slack keeps a label that sits on an end of the range: 100 − 99.9 is not exactly 0.1
        // in binary, so the two positions can differ slightly.
        if (x < xFrom - 1e-9 || x > xTo + 1e-9) continue;
        ax->append(QString::fromStdString(formatGeneral(100 - q, 6)), x);
    }
    return ax;
}

QChart* makeAvailabilityChart(const AvailabilityFigures& f, double entered) {
    QChart* chart = newAvailabilityChart("availabilityChart", kAvailabilityChartTitle);

    const MarginCurve& c = f.chart.availabilityPct.empty() ? f.curve : f.chart;
    QLineSeries* m12 = addChartLine(chart, "margin12Series", QStringLiteral("1->2"), QPen(QColor(255, 0, 0), 3));
    QLineSeries* m21 = addChartLine(chart, "margin21Series", QStringLiteral("2->1"), QPen(QColor(255, 0, 255), 3));
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    // Both margin arrays are read at the indices of availabilityPct, so they must be at least as
    // long.
    for (std::size_t k = 0; k < c.availabilityPct.size(); ++k) {
        const double x = availabilityAxisPosition(c.availabilityPct[k]);
        m12->append(x, c.marginDb12[k]);
        m21->append(x, c.marginDb21[k]);
        for (double y : {c.marginDb12[k], c.marginDb21[k]})
            if (std::isfinite(y)) lo = std::min(lo, y), hi = std::max(hi, y);
    }
    // Without a finite margin lo is still +infinity and hi −infinity.
    if (!(lo <= hi)) lo = -1, hi = 1;
    // Zero is pulled into the range so that the 0 dB line is in view.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    if (hi - lo < 1e-6) lo -= 1, hi += 1;
    // Margins from 3 to 38 dB give the range 0 to 38, a step of 10 and an axis from 0 to 40.
    const double step = roundStep((hi - lo) / 6);
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;

    double xFrom = c.availabilityPct.empty() ? availabilityAxisPosition(50)
                                             : availabilityAxisPosition(c.availabilityPct.front());
    // The first curve point is taken as the leftmost one; a lower entered availability moves the
    // axis start further left, as far as the clamp allows.
    xFrom = std::min(xFrom, availabilityAxisPosition(std::clamp(entered, kAvailabilityLowPct, kAvailabilityHighPct)));
    const double xTo = availabilityAxisPosition(kAvailabilityHighPct);

    addEnteredMark(chart, entered, lo, hi);
    QLineSeries* zero = addChartLine(chart, "zeroSeries", QStringLiteral("0 дБ"), QPen(QColor(96, 96, 96), 1, Qt::DotLine));
    zero->append(xFrom, 0);
    zero->append(xTo, 0);
    // The legend marker exists only once the series is on the chart, so it is hidden afterwards.
    for (QLegendMarker* m : chart->legend()->markers(zero)) m->setVisible(false);

    QCategoryAxis* ax = newAvailabilityAxis(chart, xFrom, xTo);
    auto* ay = new QValueAxis(chart);
    ay->setObjectName(QStringLiteral("marginAxis"));
    ay->setTitleText(kAvailabilityAxisY);
    ay->setLabelFormat("%g");
    ay->setRange(lo, hi);
    ay->setTickType(QValueAxis::TicksDynamic);
    ay->setTickAnchor(0);
    ay->setTickInterval(step);
    attachAvailabilityAxes(chart, ax, ay);
    return chart;
}

}  // namespace lks
