// The profile chart and the margin chart (Qt Charts), as the window shows
// them and as the report's pictures draw them offscreen.
#pragma once
#include <QImage>
#include <QSize>
#include <QString>

#include "link/analysis.hpp"
#include "link/margin.hpp"

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace lks {

// Size of both charts on screen, and so of their report pictures.
constexpr int kChartWidth = 482;
constexpr int kChartHeight = 328;

// Axis titles.
inline const QString kProfileAxisY = QStringLiteral("Высота, м");
inline const QString kChartAxisX = QStringLiteral("Расстояние 1-2, км");
inline const QString kMarginAxisY = QStringLiteral("Запас , дБ");

// One set-up for the window and the report. The series carry their names as
// objectName ("hgtSeries" … "hwaSeries", "Chart2LineSeries1", "Chart2LineSeries2").
// The chart `Chart1`: eleven empty series with their pens and legend, axis titles.
QChart* newProfileChart();
// Replaces the points of the eleven series and fits the axes.
void fillProfileChart(QChart* chart, const ProfileChartData& data);
// The chart `Chart2`: two empty series.
QChart* newMarginChart();
void fillMarginChart(QChart* chart, const MarginSeries& margin);
// Empties every series of a chart.
void clearChart(QChart* chart);

// New and filled at once (the report's pictures). The caller owns the chart.
QChart* makeProfileChart(const ProfileChartData& data);
QChart* makeMarginChart(const MarginSeries& margin);

// Draws a chart offscreen at the given size on a white background.
QImage renderChart(QChart* chart, QSize size = QSize(kChartWidth, kChartHeight));

}  // namespace lks
