/*
 * Checks the margin computed along a path, in both directions, against the margins of the whole
 * link. The analyse helper builds a profile and its link results, and marginAlongPath then turns
 * the two into a series with one value per sample. The tests cover the flat stretch next to the
 * transmitter, paths too short to have one, equal results for different thread counts, and a run
 * stopped halfway.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "link/margin.hpp"
#include "link/test_analysis_fixture.hpp"

namespace lks {
namespace {

struct Analysed {
    PathProfile profile;
    LinkResults results;
};

// The order matters: the link is analysed with its vegetation, and only then is the vegetation
// removed from the profile. For a forested path, results and profile therefore describe different
// conditions, which the forest check relies on.
Analysed analyse(double lengthKm, int n, double vegetationM) {
    Analysed a;
    a.profile = fixture::profile(lengthKm, n, 100, vegetationM);
    // Integer division places the hill: n = 60 raises samples 20 to 29, n = 9 only sample 3, and n
    // = 1 none.
    for (int i = n / 3; i < n / 2; ++i) a.profile.terrain[i] = 125;  // a hill towards station 1
    fixture::assemble(a.profile);
    a.results = analysePath(a.profile, fixture::link(), fixture::geoClimate()).results;
    a.profile = withoutVegetation(a.profile);  // what the margin along the path works on
    return a;
}

TEST(MarginAlongPath, FlatPartsAndWholePathPoints) {
    const int n = 60;
    const Analysed bare = analyse(6, n, 0);
    const MarginSeries m = marginAlongPath(bare.profile, fixture::link(), fixture::geoClimate(), bare.results);
    ASSERT_EQ(m.chart12.size(), static_cast<std::size_t>(n) + 1);
    ASSERT_EQ(m.chart21.size(), static_cast<std::size_t>(n) + 1);
    // 1→2 flat from station 1 to sample 10; 2→1 flat over the ten intervals next to station 2.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(m.m12[i], m.m12[10]);
        EXPECT_EQ(m.chart21[i].y, m.m21[10]);
        // The 2→1 chart starts at station 2, so its x runs backwards: with n = 60, entry 0 lies at
        // x[60] and entry 9 at x[51].
        EXPECT_DOUBLE_EQ(m.chart21[i].x, m.x[n - i]);
    }
    EXPECT_NE(m.m12[11], m.m12[10]);
    // The receiver moving away loses margin.
    EXPECT_GT(m.m12[10], m.m12[n]);
    // Whole-path points: 1→2 at station 2, 2→1 at station 1; on a bare path
    // they are the links' own margins.
    EXPECT_EQ(m.chart12.back().x, m.x[n]);
    EXPECT_EQ(m.chart21.back().x, 0);
    EXPECT_NEAR(m.chart12.back().y, bare.results.marginDb[kDir12], 1e-9);
    EXPECT_NEAR(m.chart21.back().y, bare.results.marginDb[kDir21], 1e-9);

    // On a forested path the whole-path point is computed without vegetation.
    const Analysed forest = analyse(6, n, 15);
    const MarginSeries f = marginAlongPath(forest.profile, fixture::link(), fixture::geoClimate(), forest.results);
    // The link's own margin still carries the loss from 15 m of vegetation, so the series has to
    // exceed it clearly.
    EXPECT_GT(f.m12[n], forest.results.marginDb[kDir12] + 0.1);
    EXPECT_GT(f.m21[n], forest.results.marginDb[kDir21] + 0.1);
}

TEST(MarginAlongPath, ShortPathsComputeFromSampleOne) {
    // All these paths have fewer than ten intervals, so the flat stretch cannot reach sample 10;
    // sample 0 repeats sample 1 instead.
    for (int n : {1, 2, 5, 9}) {
        SCOPED_TRACE(n);
        const Analysed a = analyse(n * 0.09, n, 0);
        const MarginSeries m = marginAlongPath(a.profile, fixture::link(), fixture::geoClimate(), a.results);
        ASSERT_EQ(m.m12.size(), static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i) {
            EXPECT_TRUE(std::isfinite(m.m12[i]) && std::isfinite(m.m21[i])) << i;
            EXPECT_NE(m.m12[i], 0) << i;
        }
        EXPECT_EQ(m.m12[0], m.m12[1]);
        EXPECT_EQ(m.m21[0], m.m21[1]);
        EXPECT_NEAR(m.m12[n], a.results.marginDb[kDir12], 1e-9);
    }
    // Coincident stations.
    Analysed zero = analyse(0, 1, 0);
    // Both samples lie at distance 0, where the logarithm of the distance is infinite; the margins
    // must still come out finite.
    const MarginSeries m = marginAlongPath(zero.profile, fixture::link(), fixture::geoClimate(), zero.results);
    EXPECT_TRUE(std::isfinite(m.m12[0]) && std::isfinite(m.m21[1]));
}

TEST(MarginAlongPath, ParallelEqualsSerial) {
    const Analysed a = analyse(8, 81, 10);
    MarginOptions serial, parallel;
    serial.threads = 1;
    parallel.threads = 3;
    const MarginSeries s = marginAlongPath(a.profile, fixture::link(), fixture::geoClimate(), a.results, serial);
    const MarginSeries p = marginAlongPath(a.profile, fixture::link(), fixture::geoClimate(), a.results, parallel);
    ASSERT_EQ(s.m12.size(), p.m12.size());
    // Comparing bytes allows no rounding difference at all, so the way samples are shared among
    // threads must not affect any value.
    EXPECT_EQ(std::memcmp(s.m12.data(), p.m12.data(), s.m12.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(s.m21.data(), p.m21.data(), s.m21.size() * sizeof(double)), 0);
}

TEST(MarginAlongPath, StoppedGivesNoSeries) {
    const Analysed a = analyse(4, 41, 0);
    MarginOptions o;
    o.threads = 1;
    // Returning false asks for a stop, here once five samples are reported done. The caller then
    // gets an empty series, not a partial one.
    o.progress = [](std::size_t done, std::size_t) { return done < 5; };
    EXPECT_TRUE(marginAlongPath(a.profile, fixture::link(), fixture::geoClimate(), a.results, o).x.empty());
}

}  // namespace
}  // namespace lks
