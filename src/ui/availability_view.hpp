// "Запас — доступность": the chart of the margin against the availability
// with, beside it, the same figures as a table a keyboard and a screen reader
// can walk (the achieved availabilities first, then the standard ones).
#pragma once
#include <QWidget>

#include "link/availability.hpp"

class QLabel;
class QTableWidget;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace lks {

class AvailabilityView : public QWidget {
    Q_OBJECT
public:
    explicit AvailabilityView(QWidget* parent = nullptr);

    // Shows the figures of a run; `enteredPct` is marked on the chart.
    void setFigures(const AvailabilityFigures& figures, double enteredPct);
    // Back to the empty state of a window without results.
    void clear();
    bool hasFigures() const { return hasFigures_; }
    // Shows the window, raised and active; centred on `owner` when it was hidden.
    void showOver(const QWidget* owner);

    QChartView* chartView = nullptr;
    QTableWidget* table = nullptr;  // columns: availability, 1->2, 2->1
    QLabel* summaryLabel = nullptr;

private:
    bool hasFigures_ = false;
};

// An achieved availability as the results show it: two significant digits
// of the outage (96.6, 99.9946), "≥" or "≤" before a bound.
QString achievedAvailabilityText(const AchievedAvailability& a);

}  // namespace lks
