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

#include "profile_reference.hpp"
#include "propagation/diffraction.hpp"
#include "propagation/path_geometry.hpp"

namespace {

using namespace lks;
using namespace lks::maxima_reference;

TEST(ProfileMaxima, EqualToPlainLoopsOverEveryPoint) {
    for (const TestProfile& profile : testProfiles()) {
        const std::vector<double>& di = profile.di;
        const std::vector<double>& hi = profile.hi;
        const int n = static_cast<int>(di.size());
        const double d = profile.d;
        const std::vector<std::uint8_t> zones(n, 4);
        const Reference ref{di, hi, n, d, 0.299792458 / 2};
        for (const auto& ant : kAntennas) {
            const std::string where = profile.name + ", antennas " + std::to_string(ant[0]) + " " +
                                      std::to_string(ant[1]);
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
