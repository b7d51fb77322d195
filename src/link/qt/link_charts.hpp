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

// The chart `Chart1` with its eleven series filled from the analysis. The
// caller owns the chart.
QChart* makeProfileChart(const ProfileChartData& data);
// The chart `Chart2` with its two series.
QChart* makeMarginChart(const MarginSeries& margin);

// Draws a chart offscreen at the given size on a white background.
QImage renderChart(QChart* chart, QSize size = QSize(kChartWidth, kChartHeight));

}  // namespace lks
