/*
 * Checks the profile and margin charts built from small synthetic data. For the profile chart the
 * test walks the series in the order they were added and compares pen, point count and legend
 * entry with a table, so a reordered or added series fails. The margin chart is checked through
 * its pens and then rendered to an image without a window, where counting pixels of each line's
 * colour shows that both lines were really painted.
 */
#include <gtest/gtest.h>

#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <memory>

#include "link/qt/link_charts.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

// Curves of 21 points, 0.5 km apart over 0 to 10 km; the differing point counts (21, 5 and 2) help
// tell the series apart in the table.
ProfileChartData sampleProfile() {
    ProfileChartData d;
    for (int i = 0; i <= 20; ++i) {
        const double x = i * 0.5;
        d.hgtSeries.push_back({x, 100 + i});
        d.fh1Series.push_back({x, 120});
        d.fh2Series.push_back({x, 140});
        d.fl1Series.push_back({x, 121});
        d.fl2Series.push_back({x, 139});
        d.hlcSeries.push_back({x, 110 + i});
        d.hblSeries.push_back({x, 100 + i});
        // Water only at i = 16 to 20, that is 8 to 10 km: five points, the count expected of the
        // last series.
        if (i > 15) d.hwaSeries.push_back({x, 100 + i});
    }
    d.h1antSeries = {{0, 100}, {0, 130}};
    d.h2antSeries = {{10, 120}, {10, 150}};
    d.hLOSSeries = {{0, 130}, {10, 150}};
    return d;
}

TEST(LinkCharts, ProfileChartSeriesPensAndLegend) {
    std::unique_ptr<QChart> chart(makeProfileChart(sampleProfile()));
    const auto series = chart->series();
    ASSERT_EQ(series.size(), 11);
    struct Expect {
        QColor color;
        int width;
        Qt::PenStyle style;
        QString legend;  // empty: no legend entry
        int points;
    };
    // Row k describes series k, so the rows must stay in the chart's order. The two edges of a
    // Fresnel zone share a colour, and only the first has a legend entry.
    const Expect expected[] = {
        {QColor(128, 128, 128), 2, Qt::SolidLine, "Профиль трассы", 21},
        {Qt::red, 2, Qt::SolidLine, "Зона Френеля f1", 21},
        {Qt::red, 2, Qt::SolidLine, "", 21},
        {QColor(255, 0, 255), 2, Qt::SolidLine, "Зона Френеля f2", 21},
        {QColor(255, 0, 255), 2, Qt::SolidLine, "", 21},
        {Qt::black, 5, Qt::SolidLine, "", 2},
        {Qt::black, 5, Qt::SolidLine, "", 2},
        {Qt::black, 2, Qt::DashLine, "", 2},
        {QColor(0, 255, 0), 2, Qt::SolidLine, "Растительность", 21},
        {QColor(128, 0, 0), 2, Qt::SolidLine, "Строения", 21},
        {Qt::blue, 3, Qt::SolidLine, "", 5},
    };
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        auto* s = qobject_cast<QLineSeries*>(series[k]);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->pen().color(), expected[k].color);
        EXPECT_EQ(s->pen().width(), expected[k].width);
        EXPECT_EQ(s->pen().style(), expected[k].style);
        EXPECT_EQ(s->count(), expected[k].points);
        // A series without a legend entry still has its marker, only hidden, so one marker is
        // expected in either case.
        const auto markers = chart->legend()->markers(s);
        ASSERT_EQ(markers.size(), 1);
        if (expected[k].legend.isEmpty())
            EXPECT_FALSE(markers[0]->isVisible());
        else
            EXPECT_EQ(markers[0]->label(), expected[k].legend);
    }
    // The water series is the last one; its points are drawn as well as the line between them.
    EXPECT_TRUE(qobject_cast<QLineSeries*>(series[10])->pointsVisible());
    const auto x = chart->axes(Qt::Horizontal);
    const auto y = chart->axes(Qt::Vertical);
    ASSERT_EQ(x.size(), 1);
    ASSERT_EQ(y.size(), 1);
    EXPECT_EQ(x[0]->titleText(), QString("Расстояние 1-2, км"));
    EXPECT_EQ(y[0]->titleText(), QString("Высота, м"));
    // The horizontal axis ends at the path's length, 10 km, with no rounding up beyond it.
    EXPECT_EQ(qobject_cast<QValueAxis*>(x[0])->max(), 10);
}

TEST(LinkCharts, MarginChartAndOffscreenPicture) {
    MarginSeries m;
    for (int i = 0; i <= 30; ++i) {
        m.x.push_back(i * 0.1);
        m.chart12.push_back({i * 0.1, 30.0 - i});
        // Direction 2->1 runs backwards in x: from 25 dB at x = 3 down to -5 dB at x = 0, so the
        // two lines slope opposite ways.
        m.chart21.push_back({(30 - i) * 0.1, 25.0 - i});
    }
    std::unique_ptr<QChart> chart(makeMarginChart(m));
    const auto series = chart->series();
    ASSERT_EQ(series.size(), 2);
    EXPECT_EQ(qobject_cast<QLineSeries*>(series[0])->pen(), QPen(Qt::red, 3));
    EXPECT_EQ(qobject_cast<QLineSeries*>(series[1])->pen(), QPen(QColor(255, 0, 255), 3));
    EXPECT_EQ(chart->axes(Qt::Vertical)[0]->titleText(), QString("Запас , дБ"));

    const QImage img = renderChart(chart.get());
    ASSERT_EQ(img.size(), QSize(482, 328));
    int red = 0, fuchsia = 0;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y) {
            const QColor c = img.pixelColor(x, y);
            // Only the exact pen colour counts, and a blended shade does not; the limit of 200 is
            // therefore a lower bound for a line across the plot, not its full pixel count.
            red += c == QColor(255, 0, 0);
            fuchsia += c == QColor(255, 0, 255);
        }
    EXPECT_GT(red, 200);
    EXPECT_GT(fuchsia, 200);
    // A pixel near the corner, clear of the plot, shows that the background was filled with white.
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::white));
}

}  // namespace
}  // namespace lks
