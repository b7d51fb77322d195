/*
 * Checks how the availabilities of a radio's modes become a capacity, first as a number, then as a
 * stepped line, then as chart series. The three tests share one radio of three modes, and
 * availabilities() pairs with it by position: entry k belongs to mode k, in order of rising
 * capacity. The modes' availabilities are given directly, so the expected values follow from them
 * alone.
 */
#include <gtest/gtest.h>

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <cmath>
#include <memory>

#include "link/qt/availability_chart.hpp"
#include "link/qt/capacity_chart.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

// Three modes of 10, 20 and 40 Mbit/s.
RadioConfiguration threeModes() {
    RadioConfiguration c;
    c.radio = "Test";
    c.minGHz = 5;
    c.maxGHz = 8;
    c.channelMHz = 28;
    c.modes = {{"QPSK", 10, 30, -90}, {"16QAM", 20, 28, -84}, {"64QAM", 40, 26, -77}};
    return c;
}

DirectionModes availabilities(std::vector<double> pct) {
    DirectionModes d;
    d.availabilityPct = std::move(pct);
    // The flags need one entry per mode, like the percentages; here no availability is marked as
    // limited.
    d.availabilityLimited.assign(d.availabilityPct.size(), false);
    return d;
}

struct AtCase {
    std::vector<double> modePct;  // availability of each mode
    double askedPct;
    double capacity;
};

TEST(CapacityChart, CapacityHeldAtAnAvailabilityIsTheHighestModeHoldingThere) {
    const RadioConfiguration c = threeModes();
    const AtCase cases[] = {
        {{99.999, 99.99, 99.9}, 99.9, 40},    // the top mode's own availability: it holds
        {{99.999, 99.99, 99.9}, 99.95, 20},   // just above: the next
        {{99.999, 99.99, 99.9}, 99.9999, 0},  // above every mode: none
        {{99.999, 99.99, 99.9}, 50, 40},
        // A higher mode holding longer than a lower one (more power in it).
        {{99.9, 99.99, 99.95}, 99.99, 20},
        {{99.9, 99.99, 99.95}, 99.95, 40},
    };
    for (const AtCase& k : cases)
        EXPECT_EQ(capacityAtAvailability(c, availabilities(k.modePct), k.askedPct), k.capacity) << k.askedPct;
}

TEST(CapacityChart, StepsDropJustPastEachModesAvailability) {
    const RadioConfiguration c = threeModes();
    const DirectionModes d = availabilities({99.999, 99.99, 99.9});
    // The right end is the lowest mode's own availability, so the line's last two expected points
    // coincide at capacity 0.
    const double xFrom = availabilityAxisPosition(50), xTo = availabilityAxisPosition(99.999);
    const std::vector<QPointF> p = capacitySteps(c, d, xFrom, xTo);
    // Each drop is two points at one x, the capacity before and after, which makes the line
    // vertical there instead of sloping.
    const std::vector<QPointF> expected = {
        {xFrom, 40},
        {availabilityAxisPosition(99.9), 40},   {availabilityAxisPosition(99.9), 20},
        {availabilityAxisPosition(99.99), 20},  {availabilityAxisPosition(99.99), 10},
        {availabilityAxisPosition(99.999), 10}, {availabilityAxisPosition(99.999), 0},
        {xTo, 0},
    };
    ASSERT_EQ(p.size(), expected.size());
    for (std::size_t k = 0; k < p.size(); ++k) {
        // Positions are computed and get a tolerance; capacities are carried over from the modes
        // and must match exactly.
        EXPECT_NEAR(p[k].x(), expected[k].x(), 1e-12) << k;
        EXPECT_EQ(p[k].y(), expected[k].y()) << k;
    }
}

TEST(CapacityChart, BothDirectionsAndTheEnteredAvailabilityAreSeries) {
    RadioModes r;
    r.configuration = threeModes();
    r.direction[kDir12] = availabilities({99.999, 99.99, 99.9});
    r.direction[kDir21] = availabilities({99.99, 99.9, 99.0});
    std::unique_ptr<QChart> chart(makeCapacityChart(r, 99.95));
    EXPECT_EQ(chart->title(), kCapacityChartTitle);
    QStringList names;
    for (QAbstractSeries* s : chart->series()) names << s->objectName() + "=" + s->name();
    // Fixes the order of the series as well as their names, and the entered value's text: 99.95 is
    // shown unrounded.
    EXPECT_EQ(names, (QStringList{"capacity12Series=1->2", "capacity21Series=2->1", "enteredSeries=Заданная, 99.95 %"}));
    auto* s21 = chart->findChild<QLineSeries*>("capacity21Series");
    ASSERT_TRUE(s21);
    // 2->1 holds 40 Mbit/s up to 99 %, then 20 and 10.
    EXPECT_EQ(s21->at(0).y(), 40);
    EXPECT_EQ(s21->points().back().y(), 0);
}

}  // namespace
}  // namespace lks
