// The chart "Пропускная способность — доступность": the capacity a radio
// with adaptive modulation carries against the availability, both
// directions, on the log scale of the unavailability of the margin chart.
#pragma once
#include <QString>
#include <QPointF>
#include <vector>

#include "link/radio_modes.hpp"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace lks {

inline const QString kCapacityChartTitle = QStringLiteral("Пропускная способность — доступность");
inline const QString kCapacityAxisY = QStringLiteral("Пропускная способность, Мбит/с");

// The capacity held at an availability: that of the highest-capacity mode
// whose availability is at least `availabilityPct`; 0 where none is.
double capacityAtAvailability(const RadioConfiguration& c, const DirectionModes& d, double availabilityPct);

// The steps of one direction between the axis positions xFrom and xTo
// (availabilityAxisPosition): the capacity drops at each mode's availability.
std::vector<QPointF> capacitySteps(const RadioConfiguration& c, const DirectionModes& d, double xFrom, double xTo);

// A new chart with the series "1->2" and "2->1" (objectNames capacity12Series,
// capacity21Series) and the entered availability (enteredSeries). The caller
// owns it.
QChart* makeCapacityChart(const RadioModes& modes, double enteredAvailabilityPct);

}  // namespace lks
