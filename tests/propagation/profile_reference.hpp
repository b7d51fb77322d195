// The greatest values over a profile (horizons, obstruction, Bullington
// points) by plain loops over every point, and profiles made to break the
// estimates that find them faster: ties, plateaus, parts and blocks of every
// length, values near underflow, profiles the estimates do not cover.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "propagation/diffraction.hpp"
#include "propagation/path_geometry.hpp"

namespace lks::maxima_reference {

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
inline bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// A.4 from the greatest values, as the model finishes it
inline double lucFrom(double d, double lambda, double hts, double hrs, const Reference::Bullington& b) {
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

inline const Shape kShapes[] = {
    {"hills", [](int, int, std::mt19937_64& r) { return std::round(std::normal_distribution<double>(300, 120)(r)); }, true},
    {"flat sea", [](int, int, std::mt19937_64&) { return 0.0; }, true},
    {"plateau", [](int i, int n, std::mt19937_64&) { return i > n / 4 && i < 3 * n / 4 ? 250.0 : 100.0; }, true},
    {"ramp", [](int i, int, std::mt19937_64&) { return 2.0 * i; }, false},
    {"one peak", [](int i, int n, std::mt19937_64&) { return i == n / 3 ? 900.0 : 50.0; }, false},
    {"near underflow", [](int i, int, std::mt19937_64&) { return 1e-300 * (i % 7); }, true},
    {"huge", [](int i, int, std::mt19937_64&) { return 1e35 * (i % 3); }, true},
    {"not finite", [](int i, int n, std::mt19937_64&) { return i == n / 2 ? NAN : 100.0; }, true},
};

// A profile of one shape and size
struct TestProfile {
    std::string name;
    std::vector<double> di, hi;
    double d;
};

// Every shape at sizes around the parts and blocks of the estimates, the
// distances jittered from a fixed seed.
inline std::vector<TestProfile> testProfiles() {
    std::mt19937_64 rng(2026);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const int sizes[] = {3, 4, 5, 6, 66, 67, 129, 513, 514, 515, 516, 517, 1100};
    std::vector<TestProfile> out;
    for (const Shape& shape : kShapes) {
        for (int n : sizes) {
            TestProfile p{std::string(shape.name) + ", " + std::to_string(n) + " points", std::vector<double>(n),
                          std::vector<double>(n), 0.09 * (n - 1)};
            for (int i = 0; i < n; ++i) {
                p.di[i] = i == 0 || i == n - 1 || shape.uniform ? i * (p.d / (n - 1))
                                                                : (i + jitter(rng)) * (p.d / (n - 1));
                p.hi[i] = shape.height(i, n, rng);
            }
            p.di[n - 1] = p.d;
            out.push_back(std::move(p));
        }
    }
    return out;
}

// Antenna heights above the end points, m
inline constexpr double kAntennas[][2] = {{10, 10}, {30, 5}, {0, 0}, {400, 1}};

}  // namespace lks::maxima_reference
