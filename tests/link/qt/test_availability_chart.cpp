/*
 * Builds the chart from made-up curves, lays it out in a scene at several sizes, and compares what
 * is drawn with what the axis was told to draw. The axis, found by its object name, gives the
 * expected texts, and axisLabels picks the drawn ones out of the scene by content and place.
 * Comparing texts catches a label shortened or hidden; comparing rectangles catches one cut by the
 * chart's edge or lying over a neighbour.
 */
#include <gtest/gtest.h>

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <memory>

#include "link/qt/availability_chart.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

// A curve from `fromPct` up to 99.999 %, the margin falling as the
// availability rises.
AvailabilityFigures figuresFrom(double fromPct) {
    AvailabilityFigures f;
    for (double a : {0.001, 0.01, 0.1, 1.0, 10.0, 50.0, 90.0, 99.0, 99.9, 99.99, 99.999}) {
        // Cuts the low end of the curve: from 99 only 99, 99.9, 99.99 and 99.999 remain, from
        // 0.001 the whole list.
        if (a < fromPct) continue;
        f.curve.availabilityPct.push_back(a);
        f.curve.marginDb12.push_back(30 - 5 * availabilityAxisPosition(a));
        f.curve.marginDb21.push_back(28 - 5 * availabilityAxisPosition(a));
    }
    return f;
}

// The text items under the plot: the labels of the availability axis.
QList<QGraphicsTextItem*> axisLabels(QGraphicsScene& scene, const QChart& chart) {
    QList<QGraphicsTextItem*> labels;
    const QRectF plot = chart.plotArea();
    for (QGraphicsItem* item : scene.items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        bool number = false;
        // A label shortened to "99.9..." still parses once the dots are gone, so it stays in the
        // list and fails the text comparison instead of dropping out unseen.
        text->toPlainText().remove(QStringLiteral("...")).toDouble(&number);
        if (!number) continue;  // the axis title
        const QRectF r = text->sceneBoundingRect();
        // Labels of a vertical axis are numbers too; only those starting at the plot's lower edge
        // (1 px of slack) and ending within three label heights count.
        if (r.top() >= plot.bottom() - 1 && r.bottom() <= plot.bottom() + 3 * r.height()) labels << text;
    }
    return labels;
}

}  // namespace

// Every tick label of "Запас — доступность" shows whole, apart from the
// others, at the window's sizes and the report's, for a link whose curve
// starts at the lowest availability and for one that starts high.
TEST(AvailabilityChart, TickLabelsWholeAndApartAtEverySize) {
    const QSize sizes[] = {{420, 300}, {482, 328}, {560, 420}, {1000, 700}};
    for (double fromPct : {0.001, 10.0, 99.0}) {
        for (const QSize size : sizes) {
            std::unique_ptr<QChart> chart(makeAvailabilityChart(figuresFrom(fromPct), 99.9));
            QGraphicsScene scene;
            scene.addItem(chart.get());
            chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
            // A layout is otherwise activated by an event, and no event loop runs here; positions
            // must be final before they are read.
            chart->layout()->activate();
            auto* axis = chart->findChild<QCategoryAxis*>(QStringLiteral("availabilityAxis"));
            ASSERT_TRUE(axis);
            const QStringList expected = axis->categoriesLabels();
            EXPECT_GE(expected.size(), 3);
            for (const QString& label : expected) EXPECT_GE(label.toDouble(), 50.0) << label.toStdString();

            const QList<QGraphicsTextItem*> labels = axisLabels(scene, *chart);
            QStringList shown;
            for (QGraphicsTextItem* l : labels) shown << l->toPlainText();
            // The scene lists items in stacking order, not left to right, so both lists are sorted
            // as text first.
            shown.sort();
            QStringList sortedExpected = expected;
            sortedExpected.sort();
            EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), sortedExpected.join(QLatin1Char(' ')).toStdString())
                << "from " << fromPct << " % at " << size.width() << "x" << size.height();
            for (int a = 0; a < labels.size(); ++a) {
                EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(labels[a]->sceneBoundingRect()))
                    << labels[a]->toPlainText().toStdString();
                for (int b = a + 1; b < labels.size(); ++b)
                    EXPECT_FALSE(labels[a]->sceneBoundingRect().intersects(labels[b]->sceneBoundingRect()))
                        << labels[a]->toPlainText().toStdString() << " / " << labels[b]->toPlainText().toStdString();
            }
            // The scene deletes the items it still holds and is destroyed before the unique_ptr,
            // so the chart is taken out to leave it one owner.
            scene.removeItem(chart.get());
        }
    }
}

}  // namespace lks
