// The greatest values over a profile (horizons, obstruction, Bullington
// points) are found from estimates and evaluated exactly only near the
// greatest. Here they must equal, bit for bit, those of plain loops over
// every point, on profiles made to break the estimates: ties, plateaus,
// parts and blocks of every length, values near underflow, and profiles the
// estimates do not cover (not finite, distances outside the path).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "propagation/diffraction.hpp"
#include "propagation/path_geometry.hpp"

namespace {

using namespace lks;

// P.2001 §3.7, §3.8, A.4 and A.5 point by point, as written
struct Reference {
    const std::vector<double>& di;
    const std::vector<double>& hi;
    int n;
    double d, lambda;

    template <class F>
    std::pair<double, int> greatest(F value, int startAt) const {
        double best = -10000;
        int at = startAt;
        for (int i = 1; i <= n - 2; ++i) {
            const double v = value(i);
            if (v > best) best = v, at = i;
        }
        return {best, at};
    }
    double fresnel(int i) const {
        const double x = 0.002 * d / (lambda * di[i] * (d - di[i]));
        return std::sqrt(x > 0 ? x : 0);
    }

    void geometry(double hts, double hrs, double ae, PathGeometry& g) const {
        const auto [tim, itim] = greatest([&](int i) { return (hi[i] - hts) / di[i] - 500 * di[i] / ae; }, 1);
        const double tr = (hrs - hts) / d - 500 * d / ae;
        g.losPath = tr > tim;
        if (g.losPath) {
            const auto [nu, im] = greatest(
                [&](int i) {
                    return (hi[i] + 500 * di[i] * (d - di[i]) / ae - (hts * (d - di[i]) + hrs * di[i]) / d) *
                           fresnel(i);
                },
                1);
            g.txHorizonIdx = g.rxHorizonIdx = im;
            g.txElevMrad = tr;
        } else {
            const auto [rim, irim] =
                greatest([&](int i) { return (hi[i] - hrs) / (d - di[i]) - 500 * (d - di[i]) / ae; }, 1);
            g.txHorizonIdx = itim, g.rxHorizonIdx = irim;
            g.txElevMrad = tim, g.rxElevMrad = rim;
        }
        double s1 = 0, s2 = 0;
        for (int i = 1; i <= n - 1; ++i) {
            const double dd = di[i] - di[i - 1];
            s1 += dd * (hi[i] + hi[i - 1]);
            s2 += dd * (hi[i] * (2 * di[i] + di[i - 1]) + hi[i - 1] * (di[i] + 2 * di[i - 1]));
        }
        g.smoothTxM = (2 * s1 * d - s2) / (d * d);
        g.smoothRxM = (s2 - s1 * d) / (d * d);
        auto above = [&](int i) { return hi[i] - (hts * (d - di[i]) + hrs * di[i]) / d; };
        const double hobs = greatest(above, 0).first;
        const double aobt = greatest([&](int i) { return above(i) / di[i]; }, 0).first;
        const double aobr = greatest([&](int i) { return above(i) / (d - di[i]); }, 0).first;
        g.smoothObsTxM = g.smoothTxM, g.smoothObsRxM = g.smoothRxM;
        if (hobs > 0) {
            g.smoothObsTxM = g.smoothTxM - hobs * aobt / (aobt + aobr);
            g.smoothObsRxM = g.smoothRxM - hobs * aobr / (aobt + aobr);
        }
    }

    // Stim, Srim, ν of the actual profile (curvature cp) or of the smooth one
    // (radius ap, heights ht and hr above it)
    struct Bullington {
        double stim, srim, nu;
    };
    Bullington actual(double hts, double hrs, double cp) const {
        auto h = [&](int i) { return hi[i] + 500 * cp * di[i] * (d - di[i]); };
        return {greatest([&](int i) { return (h(i) - hts) / di[i]; }, 0).first,
                greatest([&](int i) { return (h(i) - hrs) / (d - di[i]); }, 0).first,
                greatest([&](int i) { return (h(i) - (hts * (d - di[i]) + hrs * di[i]) / d) * fresnel(i); }, 0).first};
    }
    Bullington smooth(double ap, double ht, double hr) const {
        return {greatest([&](int i) { return 500 * (d - di[i]) / ap - ht / di[i]; }, 0).first,
                greatest([&](int i) { return 500 * di[i] / ap - hr / (d - di[i]); }, 0).first,
                greatest(
                    [&](int i) {
                        return (500 * di[i] * (d - di[i]) / ap - (ht * (d - di[i]) + hr * di[i]) / d) * fresnel(i);
                    },
                    0)
                    .first};
    }
};

// Bit for bit, NaN equal to NaN
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// A.4 from the greatest values, as the model finishes it
double lucFrom(double d, double lambda, double hts, double hrs, const Reference::Bullington& b) {
    if ((hrs - hts) / d > b.stim) return knifeEdgeLoss(b.nu);
    const double dbp = (hrs - hts + b.srim * d) / (b.stim + b.srim);
    double x = 0.002 * d / (lambda * dbp * (d - dbp));
    double nub = (hts + b.stim * dbp - (hts * (d - dbp) + hrs * dbp) / d) * std::sqrt(x > 0 ? x : 0);
    if (std::isnan(nub)) nub = 0;
    return knifeEdgeLoss(nub);
}

struct Shape {
    const char* name;
    double (*height)(int i, int n, std::mt19937_64& rng);
    bool uniform;  // evenly spaced distances, else jittered
};

const Shape kShapes[] = {
    {"hills", [](int, int, std::mt19937_64& r) { return std::round(std::normal_distribution<double>(300, 120)(r)); }, true},
    {"flat sea", [](int, int, std::mt19937_64&) { return 0.0; }, true},
    {"plateau", [](int i, int n, std::mt19937_64&) { return i > n / 4 && i < 3 * n / 4 ? 250.0 : 100.0; }, true},
    {"ramp", [](int i, int, std::mt19937_64&) { return 2.0 * i; }, false},
    {"one peak", [](int i, int n, std::mt19937_64&) { return i == n / 3 ? 900.0 : 50.0; }, false},
    {"near underflow", [](int i, int, std::mt19937_64&) { return 1e-300 * (i % 7); }, true},
    {"huge", [](int i, int, std::mt19937_64&) { return 1e35 * (i % 3); }, true},
    {"not finite", [](int i, int n, std::mt19937_64&) { return i == n / 2 ? NAN : 100.0; }, true},
};

TEST(ProfileMaxima, EqualToPlainLoopsOverEveryPoint) {
    std::mt19937_64 rng(2026);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const int sizes[] = {3, 4, 5, 6, 66, 67, 129, 513, 514, 515, 516, 517, 1100};
    const double antennas[][2] = {{10, 10}, {30, 5}, {0, 0}, {400, 1}};
    for (const Shape& shape : kShapes) {
        for (int n : sizes) {
            const double d = 0.09 * (n - 1);
            std::vector<double> di(n), hi(n);
            for (int i = 0; i < n; ++i) {
                di[i] = i == 0 || i == n - 1 || shape.uniform ? i * (d / (n - 1)) : (i + jitter(rng)) * (d / (n - 1));
                hi[i] = shape.height(i, n, rng);
            }
            di[n - 1] = d;
            const std::vector<std::uint8_t> zones(n, 4);
            const Reference ref{di, hi, n, d, 0.299792458 / 2};
            for (const auto& ant : antennas) {
                const std::string where = std::string(shape.name) + ", " + std::to_string(n) + " points, antennas " +
                                          std::to_string(ant[0]) + " " + std::to_string(ant[1]);
                const double ae = 8500;
                const PathGeometry g = pathGeometry(di, hi, zones, 2, ant[0], ant[1], "H", ae);
                PathGeometry e;
                ref.geometry(g.txAltM, g.rxAltM, ae, e);
                EXPECT_EQ(g.losPath, e.losPath) << where;
                EXPECT_EQ(g.txHorizonIdx, e.txHorizonIdx) << where;
                EXPECT_EQ(g.rxHorizonIdx, e.rxHorizonIdx) << where;
                EXPECT_TRUE(same(g.txElevMrad, e.txElevMrad)) << where;
                if (!e.losPath) EXPECT_TRUE(same(g.rxElevMrad, e.rxElevMrad)) << where;
                EXPECT_TRUE(same(g.smoothTxM, e.smoothTxM)) << where;
                EXPECT_TRUE(same(g.smoothRxM, e.smoothRxM)) << where;
                EXPECT_TRUE(same(g.smoothObsTxM, e.smoothObsTxM)) << where;
                EXPECT_TRUE(same(g.smoothObsRxM, e.smoothObsRxM)) << where;

                for (double cp : {1 / 6371.0, 0.0, -1 / 9000.0}) {
                    const BullingtonLoss a = bullingtonLoss(g, cp);
                    EXPECT_TRUE(same(a.lucDb, lucFrom(d, ref.lambda, g.txAltM, g.rxAltM,
                                                      ref.actual(g.txAltM, g.rxAltM, cp))))
                        << where << ", cp " << cp;
                }
                const double ap = 6371, ht = g.txEffHeightM, hr = g.rxEffHeightM;
                const BullingtonLoss s = bullingtonLossSmooth(g, ap, ht, hr);
                EXPECT_TRUE(same(s.lucDb, lucFrom(d, ref.lambda, ht, hr, ref.smooth(ap, ht, hr)))) << where;
                const DiffractionLoss both = diffLoss(g, ap, 1 / ap, ht, hr);
                EXPECT_TRUE(same(both.lucaDb, bullingtonLoss(g, 1 / ap).lucDb)) << where;
                EXPECT_TRUE(same(both.lucsDb, s.lucDb)) << where;
            }
        }
    }
}

// Equal values at several points: the first of them is the horizon, as the
// plain loop keeps it. Heights on a straight line from the transmitter give
// every point the same elevation angle on a flat earth.
TEST(ProfileMaxima, FirstOfEqualGreatestValues) {
    for (int n : {5, 70, 600}) {
        std::vector<double> di(n), hi(n);
        for (int i = 0; i < n; ++i) di[i] = i * 0.125, hi[i] = 10 + 0.5 * i;  // 4 m per km: exact in binary
        hi[n - 1] = 0;
        const std::vector<std::uint8_t> zones(n, 4);
        const PathGeometry g = pathGeometry(di, hi, zones, 2, 0, 0, "H", INFINITY);
        EXPECT_FALSE(g.losPath) << n;
        EXPECT_EQ(g.txHorizonIdx, 1) << n;
        EXPECT_EQ(g.txElevMrad, 4) << n;
    }
}

// Distances the estimates cannot use (a repeated distance, one beyond the
// end): the values are those of the plain loops, division by zero included.
TEST(ProfileMaxima, DistancesOutsideThePath) {
    const std::vector<double> cases[] = {{0, 1, 1, 2, 3}, {0, 1, 4, 2, 3}, {0, 0, 1, 2, 3}};
    const std::vector<double> hi = {0, 50, 80, 20, 0};
    const std::vector<std::uint8_t> zones(5, 4);
    for (const auto& di : cases) {
        const PathGeometry g = pathGeometry(di, hi, zones, 2, 10, 10, "H", 8500);
        const Reference ref{di, hi, 5, 3, g.wavelengthM};
        PathGeometry e;
        ref.geometry(g.txAltM, g.rxAltM, 8500, e);
        EXPECT_EQ(g.losPath, e.losPath);
        EXPECT_EQ(g.txHorizonIdx, e.txHorizonIdx);
        EXPECT_EQ(g.rxHorizonIdx, e.rxHorizonIdx);
        EXPECT_TRUE(same(g.smoothObsTxM, e.smoothObsTxM));
        EXPECT_TRUE(same(bullingtonLoss(g, 1 / 8500.0).lucDb,
                         lucFrom(3, g.wavelengthM, g.txAltM, g.rxAltM, ref.actual(g.txAltM, g.rxAltM, 1 / 8500.0))));
    }
}

}  // namespace
