/*
 * Shows the margin against availability as a chart, a summary line and a table, all filled from
 * one AvailabilityFigures. The constructor builds the three widgets, lays them out and ends in
 * clear(), so a new window starts in the same empty state that a later clear() returns to.
 * setFigures() and clear() each replace the chart, the summary and the rows together and set
 * hasFigures_ to match, so the three do not show different runs.
 */
#include "ui/availability_view.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cmath>

#include "common/numbers.hpp"
#include "link/qt/availability_chart.hpp"
#include "link/result_fields.hpp"
#include "ui/tool_window.hpp"

namespace lks {

namespace {

QString fixed(double v, int decimals) { return QString::fromStdString(formatFixed(v, decimals)); }

QTableWidgetItem* item(const QString& text) {
    auto* i = new QTableWidgetItem(text);
    // Without Qt::ItemIsEditable a cell can be walked to and selected but not typed over.
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return i;
}

}  // namespace

QString achievedAvailabilityText(const AchievedAvailability& a) {
    QString text = QString::fromStdString(formatValue(a.availabilityPct, ValueFormat::availability));
    // A limited value is only a bound: above 50 it is marked as the least the link reaches, at 50
    // or below as the most.
    if (a.limited) text = (a.availabilityPct > 50 ? QStringLiteral("≥") : QStringLiteral("≤")) + text;
    return text;
}

AvailabilityView::AvailabilityView(QWidget* parent) : QWidget(parent, Qt::Window) {
    setUpToolWindow(this, QStringLiteral("availabilityView"), kAvailabilityChartTitle, QSize(560, 640));
    chartView = newChartView(this, QStringLiteral("availabilityChartView"), kAvailabilityChartTitle,
                             QStringLiteral("График запаса от доступности"), QSize(420, 300));
    summaryLabel = newSummaryLabel(this, QStringLiteral("availabilitySummary"));
    table = newFiguresTable(
        this, QStringLiteral("availabilityTable"), QStringLiteral("Запас при доступности"),
        {QStringLiteral("Доступность, %"), QStringLiteral("Запас 1->2, дБ"), QStringLiteral("Запас 2->1, дБ")});
    layOutChartWindow(this, chartView, summaryLabel, table);
    clear();
}

void AvailabilityView::showOver(const QWidget* owner) { showToolWindowOver(this, owner); }

void AvailabilityView::clear() {
    hasFigures_ = false;
    // setChart() passes the new chart to the view and releases the previous one to the caller, so
    // the old chart is remembered here and deleted after the swap; without the delete each call
    // would leak one.
    QChart* old = chartView->chart();
    auto* empty = new QChart();
    empty->setTitle(kAvailabilityChartTitle);
    chartView->setChart(empty);
    delete old;
    table->setRowCount(0);
    summaryLabel->setText(QStringLiteral("Нет результатов: выполните расчет."));
}

void AvailabilityView::setFigures(const AvailabilityFigures& f, double enteredPct) {
    QChart* old = chartView->chart();
    chartView->setChart(makeAvailabilityChart(f, enteredPct));
    delete old;
    const AchievedAvailability& a = f.achieved[kDir12];
    const AchievedAvailability& b = f.achieved[kDir21];
    summaryLabel->setText(QStringLiteral("Достижимая доступность: 1->2 %1 %, 2->1 %2 % (перерывы %3 и %4 мин в год). "
                                         "Заданная доступность: %5 %.")
                              .arg(achievedAvailabilityText(a), achievedAvailabilityText(b),
                                   fixed(a.outageMinutesPerYear, 1), fixed(b.outageMinutesPerYear, 1),
                                   QString::fromStdString(formatGeneral(enteredPct))));
    // The row count comes from availabilityPct alone, and the same index reads both margin arrays,
    // so these must be at least as long.
    table->setRowCount(static_cast<int>(f.curve.availabilityPct.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto k = static_cast<std::size_t>(row);
        table->setItem(row, 0, item(QString::fromStdString(formatGeneral(f.curve.availabilityPct[k]))));
        table->setItem(row, 1, item(fixed(round01(f.curve.marginDb12[k]), 1)));
        table->setItem(row, 2, item(fixed(round01(f.curve.marginDb21[k]), 1)));
    }
    hasFigures_ = true;
}

}  // namespace lks
