// Every loop built twice, for AVX2 and for the baseline instruction set, runs
// here at each level this processor has, in one process: each level against
// the loop's plain reference, and the levels against one another bit for bit.
// A new dispatched kernel gets a row in kKernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/cpu_dispatch.hpp"
#include "great_circle_reference.hpp"
#include "link/profile.hpp"
#include "propagation/diffraction.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/profile_reference.hpp"
#include "propagation/rain.hpp"
#include "propagation/rain_reference.hpp"
#include "propagation/sample_paths.hpp"
#include "propagation/vector_exp.hpp"

namespace {

using namespace lks;

// What one kernel gave at one level: every value it produced, and the first
// disagreement with its reference (empty when none).
struct Outcome {
    // Compared by index between the levels, so a kernel must append the same quantities in the
    // same order at each level.
    std::vector<double> values;
    std::string fault;

    // Keeps only the first disagreement, as later ones often follow from it. A comparison with NaN
    // is false and therefore counts as a disagreement.
    void note(bool agrees, const std::string& what) {
        if (!agrees && fault.empty()) fault = what;
    }
};

template <class... T>
std::string describe(const T&... parts) {
    std::ostringstream s;
    // 17 significant digits identify a double exactly, so a reported input can be typed back in to
    // reproduce the case.
    s.precision(17);
    (s << ... << parts);
    return s.str();
}

// |ours - exact| in units of the last place of ours
double ulpsFrom(double ours, long double exact) {
    // The distance to the next double above |ours|: for ours = 1 it is 2^-52, about 2.2e-16.
    const double ulp = std::nextafter(std::fabs(ours), INFINITY) - std::fabs(ours);
    return static_cast<double>(std::fabs((static_cast<long double>(ours) - exact) / ulp));
}

// e^x over the whole range, an odd count so that the last lanes are padding
Outcome exponentials() {
    // The fixed seed gives each level the same inputs; without it the bit-for-bit comparison would
    // be meaningless.
    std::mt19937_64 gen(18);
    // The widest range stays within normal finite doubles: e^709 is about 8.2e307 and e^-708 about
    // 3.3e-308.
    std::uniform_real_distribution<double> wide(-708, 709), narrow(-1, 1), rain(-60, 0);
    std::vector<double> x;
    for (int i = 0; i < 10000; ++i) x.insert(x.end(), {wide(gen), narrow(gen), rain(gen)});
    // Makes 30001 values, which is 7500 groups of four and one left over.
    x.push_back(0.5);
    Outcome o;
    o.values.resize(x.size());
    expBatch(x.data(), o.values.data(), static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i)
        o.note(ulpsFrom(o.values[i], std::exp(static_cast<long double>(x[i]))) < 1, describe("e^", x[i]));
    return o;
}

// x^p for the class rates, within 2 |p ln x| + 1 units in the last place
Outcome powers() {
    std::mt19937_64 gen(18);
    std::uniform_real_distribution<double> rates(1e-3, 1e3);
    Outcome o;
    for (double p : {-1 / 0.65, -1 / 1.1, 0.8}) {
        std::vector<double> x(10001), y(x.size());
        // The generator runs on from one exponent to the next, so each p gets its own 10001
        // inputs.
        for (double& v : x) v = rates(gen);
        powBatch(x.data(), p, y.data(), static_cast<int>(x.size()));
        for (std::size_t i = 0; i < x.size(); ++i) {
            const long double exact = std::pow(static_cast<long double>(x[i]), static_cast<long double>(p));
            // The limit grows with the exponent, since an error in p ln x turns into a relative
            // error of the same size in the result. For x = 1000 and p = 0.8, |p ln x| is 5.53 and
            // the limit about 12 units; near x = 1 it falls to 1.
            o.note(ulpsFrom(y[i], exact) <= 2 * std::fabs(p * std::log(x[i])) + 1, describe(x[i], " ^ ", p));
        }
        o.values.insert(o.values.end(), y.begin(), y.end());
    }
    return o;
}

// The melting-layer multipliers of the rain classes, against the classes
// written out with one meltingLayer call per slice
Outcome meltingLayer() {
    const GeoClimate gc = geoClimateFrom(99.99, 45.5, 10, sample::wetMaps());
    // Metres: the height of the zero isotherm, converted from kilometres, plus 360 m.
    const double hR = 1000 * gc.isotherm0Km + 360;
    Outcome o;
    for (const rain_reference::Ends& e : rain_reference::pathEnds(hR)) {
        PathGeometry g;
        g.pathKm = 20;
        g.freqGHz = 20;
        g.loAltM = e.lo;
        g.hiAltM = e.hi;
        const RainState rs = rainPrelim(g, gc);
        if (!rs.rainPossible) continue;
        const rain_reference::Classes c = rain_reference::writtenOut(hR, e);
        o.note(rs.classCount == c.count, describe("class count from ", e.lo, " to ", e.hi));
        // Bounded by both counts, so a wrong class count is reported by the note above and not
        // followed by a read past the shorter list.
        for (int k = 0; k < rs.classCount && k < c.count; ++k) {
            o.values.insert(o.values.end(), {rs.classG[k], rs.classP[k]});
            // Exact equality without a tolerance: batching the slices must not change a single
            // rounding.
            o.note(rs.classG[k] == c.G[k] && rs.classP[k] == c.P[k],
                   describe("class ", k, " from ", e.lo, " to ", e.hi));
        }
    }
    return o;
}

// Qrain(A) and its slope, against the sum of P.2001 C.3 over the classes
// with the library's exponential
Outcome rainExceedances() {
    const GeoClimate gc = geoClimateFrom(99.99, 45.5, 10, sample::wetMaps());
    const double hR = 1000 * gc.isotherm0Km + 360;
    Outcome o;
    for (const rain_reference::Ends& e : rain_reference::pathEnds(hR)) {
        PathGeometry g;
        g.pathKm = 20;
        g.freqGHz = 20;
        g.loAltM = e.lo;
        g.hiAltM = e.hi;
        const RainExceedance rc = rainCurve(rainPrelim(g, gc));
        if (!rc.possible) continue;
        // From almost no attenuation to a very deep fade, so that the exponentials run from near 1
        // down to tiny values.
        for (double A : {0.05, 1.0, 7.5, 31.0, 120.0}) {
            double slope;
            const double q = rainExceedance(rc, A, &slope);
            o.values.insert(o.values.end(), {q, slope});
            long double sum = 0, slopeSum = 0;
            for (int m = 0; m < rc.count; ++m) {
                // The reference works in long double, so that where this type is wider than double
                // its own rounding stays well below the tolerance.
                const long double R = std::pow(static_cast<long double>(A), static_cast<long double>(rc.invAlpha)) *
                                      rc.rateScale[m];
                const long double den = 1 + rc.c1 * R;
                const long double t = rc.prob[m] * std::exp(-kRainA1 * R * (1 + rc.b1 * R) / den);
                sum += t;
                // The derivative of R(1 + b1 R)/(1 + c1 R) is (1 + 2 b1 R + b1 c1 R²)/(1 + c1 R)².
                // The extra factor R comes from dR/dA = R * invAlpha / A, whose remaining part is
                // applied after the sum.
                slopeSum += t * R * (1 + 2 * rc.b1 * R + rc.b1 * rc.c1 * R * R) / (den * den);
            }
            // 100 turns the probability into per cent. The slope is negative because the
            // exceedance falls as A grows.
            const long double qRef = 100 * sum, slopeRef = -100 * kRainA1 * rc.invAlpha / A * slopeSum;
            o.note(std::fabs(q - qRef) <= 1e-13 * qRef, describe("Qrain(", A, ") from ", e.lo, " to ", e.hi));
            // The slope is negative, so its magnitude sets the limit; a signed bound could never
            // be met.
            o.note(std::fabs(slope - slopeRef) <= 1e-13 * std::fabs(slopeRef),
                   describe("dQrain/dA at ", A, " from ", e.lo, " to ", e.hi));
        }
    }
    return o;
}

// Horizons, line-of-sight ν and the smooth surface of the path geometry,
// against plain loops over every point
Outcome geometryMaxima() {
    using namespace maxima_reference;
    Outcome o;
    for (const TestProfile& p : testProfiles()) {
        const int n = static_cast<int>(p.di.size());
        const std::vector<std::uint8_t> zones(n, 4);
        // The last value is the wavelength in metres at 2 GHz, about 0.15. It must match the
        // frequency of 2 passed to pathGeometry below.
        const Reference ref{p.di, p.hi, n, p.d, 0.299792458 / 2};
        for (const auto& ant : kAntennas) {
            const double ae = 8500;
            const PathGeometry g = pathGeometry(p.di, p.hi, zones, 2, ant[0], ant[1], "H", ae);
            PathGeometry e;
            // The reference takes the antenna altitudes from g, so a disagreement points to the
            // search over the profile and not to the heights it started from.
            ref.geometry(g.txAltM, g.rxAltM, ae, e);
            // The flag and the indices are stored as doubles so that the levels are compared on
            // them as well.
            o.values.insert(o.values.end(), {double(g.losPath), double(g.txHorizonIdx), double(g.rxHorizonIdx),
                                             g.txElevMrad, g.rxElevMrad, g.smoothTxM, g.smoothRxM, g.smoothObsTxM,
                                             g.smoothObsRxM});
            // On a line-of-sight path the receiver elevation is not held against the reference,
            // but it is in the list above and so still compared between the levels.
            o.note(g.losPath == e.losPath && g.txHorizonIdx == e.txHorizonIdx && g.rxHorizonIdx == e.rxHorizonIdx &&
                       same(g.txElevMrad, e.txElevMrad) && (e.losPath || same(g.rxElevMrad, e.rxElevMrad)) &&
                       same(g.smoothTxM, e.smoothTxM) && same(g.smoothRxM, e.smoothRxM) &&
                       same(g.smoothObsTxM, e.smoothObsTxM) && same(g.smoothObsRxM, e.smoothObsRxM),
                   describe(p.name, ", antennas ", ant[0], " ", ant[1]));
        }
    }
    return o;
}

// Bullington losses of the actual and the smooth profile, against their
// points found by plain loops
Outcome bullingtonMaxima() {
    using namespace maxima_reference;
    Outcome o;
    for (const TestProfile& p : testProfiles()) {
        const int n = static_cast<int>(p.di.size());
        const std::vector<std::uint8_t> zones(n, 4);
        const Reference ref{p.di, p.hi, n, p.d, 0.299792458 / 2};
        for (const auto& ant : kAntennas) {
            const std::string where = describe(p.name, ", antennas ", ant[0], " ", ant[1]);
            const PathGeometry g = pathGeometry(p.di, p.hi, zones, 2, ant[0], ant[1], "H", 8500);
            // Positive, zero and negative curvature: the search for the largest slope has to hold
            // whether the Earth term raises the points, vanishes or lowers them.
            for (double cp : {1 / 6371.0, 0.0, -1 / 9000.0}) {
                const double luc = bullingtonLoss(g, cp).lucDb;
                o.values.push_back(luc);
                o.note(same(luc, lucFrom(p.d, ref.lambda, g.txAltM, g.rxAltM, ref.actual(g.txAltM, g.rxAltM, cp))),
                       describe(where, ", cp ", cp));
            }
            const double ap = 6371, ht = g.txEffHeightM, hr = g.rxEffHeightM;
            const double smooth = bullingtonLossSmooth(g, ap, ht, hr).lucDb;
            // One call that yields both losses. It must give the same doubles as the two separate
            // functions. 1 / ap equals the first cp above, so the value it is held to has itself
            // been checked against the reference.
            const DiffractionLoss both = diffLoss(g, ap, 1 / ap, ht, hr);
            o.values.insert(o.values.end(), {smooth, both.lucaDb, both.lucsDb});
            o.note(same(smooth, lucFrom(p.d, ref.lambda, ht, hr, ref.smooth(ap, ht, hr))), where + ", smooth");
            o.note(same(both.lucaDb, bullingtonLoss(g, 1 / ap).lucDb) && same(both.lucsDb, smooth),
                   where + ", both profiles at once");
        }
    }
    return o;
}

// Sample positions of a profile, against the direct great-circle formula: the
// same doubles but for about 0.2 % of the samples up to 100 km (1.5 % beyond),
// and those within a unit in the last place
Outcome greatCirclePositions() {
    using namespace great_circle_reference;
    // An empty grid and default data are enough, because only the positions of the samples are
    // looked at.
    const HeightGrid empty;
    const InitialData id;
    Outcome o;
    std::size_t samples[2] = {}, differing[2] = {};
    for (const Ends& e : kPaths) {
        const PathProfile p = samplePathProfile(empty, id, e.lat1, e.lon1, e.lat2, e.lon2, ProfileOptions{false, false});
        // Selects the bucket: 0 up to and including 100 km, 1 beyond.
        const int longer = p.lengthKm > 100;
        for (int i = 0; i <= p.intervals; ++i) {
            double lat, lon;
            directPosition(e.lat1, e.lon1, e.lat2, e.lon2, i, lat, lon);
            o.values.insert(o.values.end(), {p.sampleLat[i], p.sampleLon[i]});
            o.note(std::fabs(p.sampleLat[i] - lat) <= tolerance(lat, p.sampleLat[i], lat) &&
                       std::fabs(p.sampleLon[i] - lon) <= tolerance(lon, p.sampleLon[i], lat),
                   describe("sample ", i, " from ", e.lat1, " ", e.lon1));
            ++samples[longer];
            // Counts a sample once if either coordinate differs at all, even when the difference
            // is within the tolerance noted above.
            differing[longer] += p.sampleLat[i] != lat || p.sampleLon[i] != lon;
        }
    }
    // Fewer than one in 200, that is 0.5 %: of 10000 samples at most 49 may differ. The product
    // avoids a division, and an empty bucket fails because 0 < 0 is false.
    o.note(differing[0] * 200 < samples[0], describe(differing[0], " of ", samples[0], " samples differ up to 100 km"));
    // The looser limit for long paths is one in 20: of 10000 samples at most 499.
    o.note(differing[1] * 20 < samples[1], describe(differing[1], " of ", samples[1], " samples differ beyond"));
    return o;
}

// Heights and zones of the coverage nodes' profiles, against the profile's
// samples read one at a time, over terrain and land-cover classes of every
// kind, inside and outside the grid
Outcome gridSamples() {
    HeightGrid g;
    g.gridSouth = g.gridNorth = 55;
    g.gridWest = g.gridEast = 37;
    g.rowSpan = g.colSpan = 1200;
    g.terrainHeight.resize(1201 * 1201);
    g.landCover.resize(1201 * 1201);
    for (std::size_t k = 0; k < g.terrainHeight.size(); ++k) {
        // Scatters heights from -50 to 849 with no smooth trend, so that reading a neighbouring
        // cell by mistake nearly always shows: cell 0 gets -50 and cell 1 gets 11.
        g.terrainHeight[k] = static_cast<std::int16_t>((k * 2654435761u) % 900 - 50);
        // Runs of seven equal cells cycling through classes 0 to 19: cells 0 to 6 get 0, cell 139
        // gets 19 and cell 140 starts again at 0.
        g.landCover[k] = static_cast<std::uint8_t>((k / 7) % 20);
    }
    // Includes a path that leaves the tile, one that starts outside it, one of less than 50 m and
    // one running almost due east.
    const double ends[][4] = {{55.5, 37.5, 55.9, 37.1},   {55.01, 37.99, 55.99, 37.01}, {55.5, 37.5, 56.3, 38.4},
                              {54.7, 36.6, 55.2, 37.3},   {55.5, 37.5, 55.5004, 37.5003}, {55.3, 37.2, 55.31, 37.9}};
    InitialData id;
    // Reused for all paths, so anything left over from a longer profile would show up in a shorter
    // one.
    PathHeights h;
    Outcome o;
    for (int season = 0; season <= 1; ++season) {
        id.season = static_cast<std::uint8_t>(season);
        for (const auto& e : ends) {
            const PathProfile p = samplePathProfile(g, id, e[0], e[1], e[2], e[3], ProfileOptions{});
            profileHeights(g, id, e[0], e[1], e[2], e[3], h);
            o.values.insert(o.values.end(), h.height12.begin(), h.height12.end());
            o.values.insert(o.values.end(), h.zone12.begin(), h.zone12.end());
            // Vector equality compares the lengths too, then each height and zone exactly.
            o.note(h.height12 == p.height12 && h.zone12 == p.zone12,
                   describe("from ", e[0], " ", e[1], " to ", e[2], " ", e[3], ", season ", season));
        }
    }
    return o;
}

struct Kernel {
    const char* name;
    Outcome (*run)();
};

// The names serve only the failure messages. Each function must return at least one value, or the
// test stops at its check for an empty list.
const Kernel kKernels[] = {
    {"expBatch", exponentials},
    {"powBatch", powers},
    {"meltingLayerBatch", meltingLayer},
    {"rainClassTerms", rainExceedances},
    {"filteredGeometryMaxima", geometryMaxima},
    {"filteredBullingtonMaxima", bullingtonMaxima},
    {"positionsFromAnchor", greatCirclePositions},
    {"gridSamples", gridSamples},
};

const char* nameOf(simd::Level level) { return level == simd::Level::avx2 ? "AVX2" : "baseline"; }


TEST(SimdVariants, EveryKernelAtEveryLevelAgreesWithItsReferenceAndTheOtherLevels) {
    // The baseline comes first because the first level's values are what the later level is
    // compared with.
    std::vector<simd::Level> levels{simd::Level::baseline};
    if (simd::supportedLevel() == simd::Level::avx2) levels.push_back(simd::Level::avx2);
    else std::printf("only the baseline build runs here\n");
    for (const Kernel& kernel : kKernels) {
        std::vector<double> first;
        for (simd::Level level : levels) {
            // Holds the level for one pass of the loop; the previous one must be back afterwards,
            // which the last line of the test checks.
            const simd::ScopedLevel at(level);
            // Without this check a level that failed to take effect would be compared with itself
            // and pass.
            ASSERT_EQ(simd::activeLevel(), level);
            const Outcome o = kernel.run();
            EXPECT_EQ(o.fault, "") << kernel.name << ", " << nameOf(level);
            ASSERT_FALSE(o.values.empty()) << kernel.name;
            if (level == levels.front()) {
                first = o.values;
                continue;
            }
            EXPECT_EQ(o.values.size(), first.size()) << kernel.name << ", " << nameOf(level);
            // Looks for the first differing value only. Both bounds use the shorter list, so a
            // difference in length, reported above, does not lead to a read past the end.
            std::size_t i = 0;
            while (i < std::min(first.size(), o.values.size()) && maxima_reference::same(o.values[i], first[i])) ++i;
            if (i < std::min(first.size(), o.values.size()))
                ADD_FAILURE() << kernel.name << ", value " << i << ": " << nameOf(level) << " " << o.values[i]
                              << ", " << nameOf(levels.front()) << " " << first[i];
        }
    }
    EXPECT_EQ(simd::activeLevel(), simd::supportedLevel());
}

}  // namespace
