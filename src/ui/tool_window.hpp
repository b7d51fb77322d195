// The frame of the chart windows that open beside the main window: a window
// of their own that a screen reader announces by its title, closed by Escape
// or Ctrl+W and first shown centred on the main window.
#pragma once
#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;
class QWidget;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace lks {

// Makes `window` (created with Qt::Window) such a window of `size`.
void setUpToolWindow(QWidget* window, const QString& objectName, const QString& title, QSize size);
// Shows `window`, raised and active; centred on `owner` when it was hidden.
void showToolWindowOver(QWidget* window, const QWidget* owner);

// The parts of such a window: a chart view named `name` for a screen reader
// (`plotName` for its drawing area), a selectable summary line that takes
// focus, and a read-only table with `headers` walked by the arrows.
QChartView* newChartView(QWidget* parent, const QString& objectName, const QString& name, const QString& plotName,
                         QSize minimum);
QLabel* newSummaryLabel(QWidget* parent, const QString& objectName);
QTableWidget* newFiguresTable(QWidget* parent, const QString& objectName, const QString& name,
                              const QStringList& headers);
// The chart above the summary above the table.
void layOutChartWindow(QWidget* window, QWidget* chart, QWidget* summary, QWidget* table);

}  // namespace lks
