// The chart "Запас — доступность": the margin of both directions against the
// availability, on a log scale of the unavailability (100 − availability),
// with the entered availability and the 0 dB line marked. The window shows it
// and the report draws it offscreen.
#pragma once
#include <QString>

#include "link/availability.hpp"

QT_BEGIN_NAMESPACE
class QCategoryAxis;
class QChart;
class QLineSeries;
class QPen;
class QValueAxis;
QT_END_NAMESPACE

namespace lks {

inline const QString kAvailabilityChartTitle = QStringLiteral("Запас — доступность");
inline const QString kAvailabilityAxisX = QStringLiteral("Доступность, % времени");
inline const QString kAvailabilityAxisY = QStringLiteral("Запас, дБ");

// Position of an availability on the chart's horizontal axis: −log10(100 − a).
double availabilityAxisPosition(double availabilityPct);

// The horizontal axis of the availability charts over positions xFrom … xTo,
// labelled with the availability at whole decades of the unavailability
// from 50 % (objectName availabilityAxis); not yet added to `chart`.
QCategoryAxis* newAvailabilityAxis(QChart* chart, double xFrom, double xTo);

// The parts the availability charts share. A new white chart with no
// animation, its `objectName` and `title`, room right for the last axis label.
QChart* newAvailabilityChart(const char* objectName, const QString& title);
// A line series added to `chart`, named `name` in the legend.
QLineSeries* addChartLine(QChart* chart, const char* objectName, const QString& name, const QPen& pen);
// The entered availability as a dashed vertical line from yLo to yHi
// (enteredSeries, named "Заданная, <a> %").
QLineSeries* addEnteredMark(QChart* chart, double enteredAvailabilityPct, double yLo, double yHi);
// Adds the axes (availability below, `ay` left) with small titles, attaches
// every series of `chart` to both and puts a small legend on top.
void attachAvailabilityAxes(QChart* chart, QCategoryAxis* ax, QValueAxis* ay);

// A new chart with the series "1->2", "2->1" (objectNames margin12Series,
// margin21Series), the entered availability (enteredSeries, a vertical line
// named "Заданная, <a> %") and the 0 dB line (zeroSeries). The caller owns it.
QChart* makeAvailabilityChart(const AvailabilityFigures& figures, double enteredAvailabilityPct);

}  // namespace lks
