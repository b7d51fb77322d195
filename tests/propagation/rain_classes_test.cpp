// The rain classes of P.2001 C.2 against the melting-layer sums written out
// height by height with one meltingLayer call per slice: the same doubles for
// paths below, across and above the melting layer, short and long, with the
// terminals in one slice or many.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "propagation/rain.hpp"
#include "rain_reference.hpp"
#include "sample_paths.hpp"

namespace {

using namespace lks;
using namespace lks::rain_reference;

TEST(RainClasses, SameDoublesAsTheSlicesOneByOne) {
    const GeoClimate gc = geoClimateFrom(99.99, 45.5, 10, sample::wetMaps());
    const double hR = 1000 * gc.isotherm0Km + 360;
    for (const Ends& e : pathEnds(hR)) {
        PathGeometry g;
        g.pathKm = 20;
        g.freqGHz = 20;
        g.loAltM = e.lo;
        g.hiAltM = e.hi;
        const RainState rs = rainPrelim(g, gc);
        const Classes c = writtenOut(hR, e);
        if (!rs.rainPossible) {
            EXPECT_GE(e.lo, hR + 2400);
            continue;
        }
        ASSERT_EQ(rs.classCount, c.count) << e.lo << " " << e.hi;
        for (int k = 0; k < c.count; ++k) {
            EXPECT_EQ(rs.classG[k], c.G[k]) << e.lo << " " << e.hi << " class " << k;
            EXPECT_EQ(rs.classP[k], c.P[k]) << e.lo << " " << e.hi << " class " << k;
        }
    }
}

}  // namespace
