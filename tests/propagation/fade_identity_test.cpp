// The fade-depth searches against the literal one of P.2001 Attachment I: the
// stopped bisection gives the very same double, Newton's method the same root
// within 1e-9 dB.
#include <gtest/gtest.h>

#include <cmath>

#include "literal_fade.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"
#include "sample_paths.hpp"

namespace {

using namespace lks;

double bisection(const FadeModel& fm, double q) { return fadeDepthBisection(fm, q); }

TEST(FadeDepth, SearchesAgreeWithEveryHalving) {
    const sample::Profile profiles[] = {
        sample::profile(101, 8, 120, 0, 0.5, 2, 0),    // line of sight
        sample::profile(301, 60, 150, 180, 0.45, 0.7), // trans-horizon, part sea
        sample::profile(201, 25, 2600, 900, 0.3),      // mountains, inside the melting layer
    };
    const GeoMapValues climates[] = {sample::wetMaps(), sample::tropicalMaps(), sample::dryMaps()};
    const double freqs[] = {0.03, 0.5, 2, 11, 23, 50};
    const double avails[] = {50, 90, 99.99, 99.999};
    const char* pols[] = {"V", "H"};
    int cases = 0, expanded = 0, los = 0, rainy = 0;
    double worstModel = 0, worstFast = 0;
    long fastEvals = 0, bisectEvals = 0;
    for (const auto& prof : profiles)
        for (const auto& maps : climates)
            for (double f : freqs)
                for (const char* pol : pols)
                    for (double av : avails) {
                        const GeoClimate gc = geoClimateFrom(av, 45.5, 10, maps);
                        const PathInput in = prof.input(f, 30, 20, pol);
                        P2001Detail x;
                        const LossTerms fast = all2001(in, gc, &x);
                        const LossTerms slow = all2001With(in, gc, nullptr, literal::fadeDepthSearch);
                        const LossTerms halved = all2001With(in, gc, nullptr, bisection);
                        ASSERT_EQ(halved.fadeDb, slow.fadeDb) << "f " << f << " " << pol << " avail " << av;
                        ASSERT_EQ(halved.totalDb, slow.totalDb);
                        ASSERT_NEAR(fast.fadeDb, slow.fadeDb, 1e-9) << "f " << f << " " << pol << " avail " << av;
                        ASSERT_NEAR(fast.totalDb, slow.totalDb, 1e-9);
                        worstFast = std::max(worstFast, std::abs(fast.fadeDb - slow.fadeDb));
                        FadeSearch bs;
                        fadeDepthBisection(fadeModel(x.q0caPct, x.rain), gc.pctExceeded, &bs);
                        fastEvals += x.fade.evaluations;
                        bisectEvals += bs.evaluations;
                        // The hoisted exceedance is the same function up to rounding.
                        const LossTerms model = all2001With(in, gc, nullptr, literal::fadeDepthModel);
                        worstModel = std::max(worstModel, std::abs(model.fadeDb - fast.fadeDb));
                        ++cases;
                        expanded += x.fade.bracketPasses > 0;
                        los += x.geometry.losPath;
                        rainy += x.rain.rainPossible;
                    }
    std::printf("%d cases (%d with bracket expansion, %d line of sight, %d with rain); "
                "literal exceedance differs by at most %.3g dB, the fast search by %.3g dB; "
                "%.1f evaluations a search against %.1f\n",
                cases, expanded, los, rainy, worstModel, worstFast, double(fastEvals) / cases,
                double(bisectEvals) / cases);
    EXPECT_GT(expanded, 0);
    EXPECT_GT(los, 0);
    EXPECT_LT(los, cases);
    EXPECT_LT(worstModel, 1e-9);
    EXPECT_LT(fastEvals, bisectEvals / 2);  // the point of the faster search
}

TEST(FadeDepth, HoistedExceedanceMatchesTheFormulas) {
    const sample::Profile prof = sample::profile(201, 25, 2600, 900, 0.3);
    for (double f : {0.5, 11.0, 50.0}) {
        const GeoClimate gc = geoClimateFrom(99.99, 45.5, 10, sample::tropicalMaps());
        P2001Detail x;
        all2001(prof.input(f, 30, 20, "V"), gc, &x);
        const FadeModel fm = fadeModel(x.q0caPct, x.rain);
        for (double A : {-30.0, -1.0, -1e-9, 0.0, 1e-9, 0.5, 7.0, 40.0, 300.0}) {
            const double ours = fadeExceedance(fm, A), lit = literal::total(fm, A);
            EXPECT_NEAR(ours, lit, 1e-12 * std::max(1.0, std::abs(lit))) << "f " << f << " A " << A;
        }
        // At A = 0 both sums are 100 Σ Pm over the same classes, in the same order.
        EXPECT_EQ(fadeExceedance(fm, 0), literal::total(fm, 0));
    }
}

// The slope the fast search steps with is the derivative of Qtot: against
// central differences, on both sides of 0 dB, with rain and without.
TEST(FadeDepth, SlopeIsTheDerivativeOfTheExceedance) {
    const sample::Profile prof = sample::profile(201, 25, 300, 120, 0.4);
    for (const GeoMapValues& maps : {sample::wetMaps(), sample::dryMaps()})
        for (double f : {0.5, 11.0, 40.0}) {
            const GeoClimate gc = geoClimateFrom(99.99, 45.5, 10, maps);
            P2001Detail x;
            all2001(prof.input(f, 30, 20, "V"), gc, &x);
            for (double q0 : {0.01, x.q0caPct, 5.0}) {
                const FadeModel fm = fadeModel(q0, x.rain);
                for (double A : {-12.0, -2.0, -0.3, 0.2, 1.0, 4.0, 12.0, 30.0}) {
                    double slope = 0;
                    const double q = fadeExceedance(fm, A, &slope);
                    EXPECT_EQ(q, fadeExceedance(fm, A));
                    const double h = 1e-4;
                    const double central = (fadeExceedance(fm, A + h) - fadeExceedance(fm, A - h)) / (2 * h);
                    EXPECT_NEAR(slope, central, 1e-5 * std::abs(central) + 1e-9)
                        << "f " << f << " Q0ca " << q0 << " A " << A << " rain " << x.rain.rainPossible;
                }
            }
        }
}

}  // namespace

namespace {

using namespace lks;

bool sameTerms(const LossTerms& a, const LossTerms& b) {
    return a.totalDb == b.totalDb && a.freeSpaceDb == b.freeSpaceDb && a.diffractionDb == b.diffractionDb &&
           a.fadeDb == b.fadeDb && a.rainVapourWeight == b.rainVapourWeight && a.vapourRainDb == b.vapourRainDb &&
           a.vapourDb == b.vapourDb && a.gasDb == b.gasDb;
}

// The terms worked out once per station give the very same doubles as the
// evaluation without them, over line-of-sight and trans-horizon paths, land
// and sea, the melting layer, every climate (one without rain) and both
// polarisations; terms of another frequency, polarisation or climate are
// ignored.
TEST(StationTerms, SameDoublesAsWithoutAndIgnoredWhenTheyDoNotMatch) {
    const sample::Profile profiles[] = {
        sample::profile(101, 8, 120, 0, 0.5, 2, 0),    // line of sight
        sample::profile(301, 60, 150, 180, 0.45, 0.7), // trans-horizon, part sea
        sample::profile(201, 25, 2600, 900, 0.3),      // mountains, inside the melting layer
        sample::profile(41, 4, 5, 0, 0.5, 0, 0),       // short, all sea
    };
    const GeoMapValues climates[] = {sample::wetMaps(), sample::tropicalMaps(), sample::dryMaps()};
    for (const auto& prof : profiles)
        for (const auto& maps : climates)
            for (double f : {0.03, 0.5, 2.0, 11.0, 23.0, 50.0})
                for (const char* pol : {"V", "H"}) {
                    const GeoClimate gc = geoClimateFrom(99.99, 45.5, 10, maps);
                    const StationTerms terms = stationTerms(f, pol, gc);
                    PathInput in = prof.input(f, 30, 20, pol);
                    const LossTerms plain = all2001(in, gc);
                    in.stationTerms = &terms;
                    ASSERT_TRUE(sameTerms(all2001(in, gc), plain)) << "f " << f << " " << pol;
                    // Terms of something else: the evaluation works them out itself.
                    const StationTerms otherFreq = stationTerms(f * 1.5, pol, gc);
                    const StationTerms otherPol = stationTerms(f, pol[0] == 'V' ? "H" : "V", gc);
                    const StationTerms otherClimate = stationTerms(f, pol, geoClimateFrom(99.9, 45.5, 10, maps));
                    for (const StationTerms* t : {&otherFreq, &otherPol, &otherClimate}) {
                        in.stationTerms = t;
                        ASSERT_TRUE(sameTerms(all2001(in, gc), plain)) << "f " << f << " " << pol;
                    }
                }
}

}  // namespace
