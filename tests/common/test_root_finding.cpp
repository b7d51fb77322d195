/*
 * Checks three searches that narrow an interval: for the first integer where a condition holds, by
 * a set number of halvings, and for a root between two points to a tolerance. Several of the
 * lambdas count their calls in a captured local, so the tests check the cost of a search as well
 * as its answer. The bracketed search is given both ends with their values already computed, so
 * those two evaluations are not in its counts.
 */
#include "common/root_finding.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lks {
namespace {

TEST(RootFinding, FirstHoldingIndex) {
    struct Case {
        int lo, hi, threshold;
    };
    // Each threshold lies above lo and at most at hi, so the condition fails at lo and holds at
    // hi.
    for (const Case c : {Case{0, 10, 1}, Case{0, 10, 10}, Case{0, 1, 1}, Case{0, 100, 37}, Case{5, 6, 6},
                         Case{-1, 4, 0}, Case{0, 1 << 20, 123457}}) {
        int calls = 0;
        const int k = firstHoldingIndex(c.lo, c.hi, [&](int i) {
            ++calls;
            return i >= c.threshold;
        });
        EXPECT_EQ(k, c.threshold) << c.lo << " " << c.hi;
        // For 0 to 10 the limit is ceil(3.32) = 4 calls. For 0 to 1 it is 0, so hi must be
        // returned without being tried.
        EXPECT_LE(calls, static_cast<int>(std::ceil(std::log2(double(c.hi - c.lo)))) ) << c.threshold;
    }
}

TEST(RootFinding, HalvingsTowardsTheRoot) {
    // True above √2, where the root lies below x.
    const auto below = [](double x) { return x * x > 2; };
    // Enough halvings end on neighbouring doubles around √2.
    EXPECT_NEAR(halveTowardsRoot(0, 2, 200, below), std::sqrt(2.0), 4e-16);
    // No halving: the middle.
    EXPECT_EQ(halveTowardsRoot(0, 2, 0, below), 1.0);
    // One halving tries the middle and stops there.
    EXPECT_EQ(halveTowardsRoot(0, 2, 1, below), 1.0);
    // The middle 1 gives 1 > 2, false, so the search moves to 1..2 and ends on its middle, 1.5.
    EXPECT_EQ(halveTowardsRoot(0, 2, 2, below), 1.5);
    // Between two neighbouring doubles nothing is tried.
    const double a = 1.0, b = std::nextafter(1.0, 2.0);
    int calls = 0;
    halveTowardsRoot(a, b, 10, [&](double) { return ++calls > 0; });
    EXPECT_EQ(calls, 0);
}

TEST(RootFinding, BracketedRoot) {
    struct Case {
        const char* name;
        double (*f)(double);
        double lo, hi, root;
    };
    // "steep" runs from about -2 to e^40, so a straight line between its ends meets zero almost at
    // lo. "kink" changes slope from 1 to 100 exactly at its root.
    const Case cases[] = {
        {"cubic", [](double x) { return x * x * x - 0.3; }, 0, 1, std::cbrt(0.3)},
        {"steep", [](double x) { return std::exp(40 * x) - 2; }, -1, 1, std::log(2.0) / 40},
        {"line", [](double x) { return 3 * x - 1; }, 0, 1, 1.0 / 3},
        {"kink", [](double x) { return x < 0.2 ? x - 0.2 : 100 * (x - 0.2); }, -5, 5, 0.2},
    };
    const double tol = 1e-7;
    for (const Case& c : cases) {
        int evaluations = 0;
        const RootResult r = bracketedRoot(
            RootPoint{c.lo, c.f(c.lo)}, RootPoint{c.hi, c.f(c.hi)}, tol,
            [&](double x) {
                ++evaluations;
                return c.f(x);
            },
            [] { return false; });
        EXPECT_FALSE(r.stopped) << c.name;
        EXPECT_NEAR(r.point.x, c.root, tol) << c.name;
        // Exact equality: f must be the value evaluated at this very x, not an estimate.
        EXPECT_EQ(r.point.f, c.f(r.point.x)) << c.name;
        EXPECT_LT(evaluations, 60) << c.name;  // bisection alone would take about 27 + log2 of the width
    }
}

TEST(RootFinding, BracketedRootEndsOnZeroNanAndStop) {
    const auto f = [](double x) { return x - 0.25; };
    // An end already at 0: no evaluation.
    int calls = 0;
    RootResult r = bracketedRoot(RootPoint{-1, -1.25}, RootPoint{0.25, 0}, 1e-9, [&](double x) {
        ++calls;
        return f(x);
    }, [] { return false; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(r.point.x, 0.25);
    // A NaN ends the search with that point.
    r = bracketedRoot(RootPoint{0, -0.25}, RootPoint{1, 0.75}, 1e-9,
                      [](double) { return std::numeric_limits<double>::quiet_NaN(); }, [] { return false; });
    // stopped stays false here, so a caller must test point.f for NaN to notice this ending.
    EXPECT_FALSE(r.stopped);
    EXPECT_TRUE(std::isnan(r.point.f));
    // Stopped after the second evaluation.
    calls = 0;
    r = bracketedRoot(RootPoint{0, -0.25}, RootPoint{1, 0.75}, 1e-12, [&](double x) {
        ++calls;
        return f(x) * f(x) * f(x) + f(x);
    }, [&] { return calls >= 2; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace lks
