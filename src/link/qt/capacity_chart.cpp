#include "link/qt/capacity_chart.hpp"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>

#include "common/numbers.hpp"
#include "link/qt/availability_chart.hpp"

namespace lks {

double capacityAtAvailability(const RadioConfiguration& c, const DirectionModes& d, double availabilityPct) {
    double capacity = 0;
    for (std::size_t m = 0; m < c.modes.size() && m < d.availabilityPct.size(); ++m)
        if (d.availabilityPct[m] >= availabilityPct) capacity = std::max(capacity, c.modes[m].capacityMbps);
    return capacity;
}

std::vector<QPointF> capacitySteps(const RadioConfiguration& c, const DirectionModes& d, double xFrom, double xTo) {
    // The capacity changes only where a mode stops holding: just past its
    // availability. Left of a step it is the capacity at the step.
    std::vector<double> steps = d.availabilityPct;
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    const auto above = [&](double a) {
        double capacity = 0;
        for (std::size_t m = 0; m < c.modes.size() && m < d.availabilityPct.size(); ++m)
            if (d.availabilityPct[m] > a) capacity = std::max(capacity, c.modes[m].capacityMbps);
        return capacity;
    };
    std::vector<QPointF> points;
    double level = -1;
    const auto add = [&](double x, double y) {
        points.emplace_back(x, y);
        level = y;
    };
    // At xFrom: the capacity held there (the first step at or right of it).
    double first = 0;
    for (double a : steps)
        if (availabilityAxisPosition(a) >= xFrom) {
            first = capacityAtAvailability(c, d, a);
            break;
        }
    add(xFrom, first);
    for (double a : steps) {
        const double x = availabilityAxisPosition(a);
        if (x < xFrom || x > xTo) continue;
        const double after = above(a);
        if (after == level) continue;
        add(x, level);
        add(x, after);
    }
    add(xTo, level);
    return points;
}

QChart* makeCapacityChart(const RadioModes& r, double entered) {
    QChart* chart = newAvailabilityChart("capacityChart", kCapacityChartTitle);

    const RadioConfiguration& c = r.configuration;
    // From 50 % (or further left, for the entered availability or a mode
    // that holds less of the year) to the highest availability found.
    double xFrom = availabilityAxisPosition(50);
    xFrom = std::min(xFrom, availabilityAxisPosition(std::clamp(entered, kAvailabilityLowPct, kAvailabilityHighPct)));
    for (const DirectionModes& d : r.direction)
        for (double a : d.availabilityPct)
            xFrom = std::min(xFrom, availabilityAxisPosition(std::clamp(a, kAvailabilityLowPct, kAvailabilityHighPct)));
    const double xTo = availabilityAxisPosition(kAvailabilityHighPct);

    double top = 0;
    for (const RadioMode& m : c.modes) top = std::max(top, m.capacityMbps);
    if (!(top > 0)) top = 1;
    top *= 1.1;

    const char* names[2] = {"capacity12Series", "capacity21Series"};
    const QColor colours[2] = {QColor(255, 0, 0), QColor(255, 0, 255)};
    const QString titles[2] = {QStringLiteral("1->2"), QStringLiteral("2->1")};
    for (int dir : {kDir12, kDir21}) {
        // 2->1 thinner and on top, so that equal steps show both colours.
        QLineSeries* s = addChartLine(chart, names[dir], titles[dir], QPen(colours[dir], dir == kDir12 ? 4 : 2));
        for (const QPointF& p : capacitySteps(c, r.direction[static_cast<std::size_t>(dir)], xFrom, xTo)) s->append(p);
    }
    addEnteredMark(chart, entered, 0, top);

    QCategoryAxis* ax = newAvailabilityAxis(chart, xFrom, xTo);
    auto* ay = new QValueAxis(chart);
    ay->setObjectName(QStringLiteral("capacityAxis"));
    ay->setTitleText(kCapacityAxisY);
    ay->setLabelFormat("%g");
    ay->setRange(0, top);
    ay->applyNiceNumbers();
    attachAvailabilityAxes(chart, ax, ay);
    return chart;
}

}  // namespace lks
