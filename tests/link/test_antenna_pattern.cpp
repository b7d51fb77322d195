// ITU-R F.699 and F.1245 reference patterns against values worked out by
// hand from the Recommendations' equations, the joins between their pieces,
// and the gain of measured cuts between and beyond their points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "link/antenna_pattern.hpp"

namespace lks {
namespace {

struct Case {
    double gainDbi, freqGHz, phiDeg, expectDbi;
    int piece;
};

// Gmax 38 dBi: D/λ 32.73 (≤ 100); 50 dBi: 130.3 (> 100); 20 dBi at
// 500 MHz: 4.12; 45 and 51 dBi at 80 GHz: 73.3 and 146.2.
TEST(ReferencePattern, F699ValuesByHand) {
    const Case cases[] = {
        {38, 6, 1.0, 35.3212, 1},   {38, 6, 2.5, 24.7250, 2},  {38, 6, 5, 19.3757, 3},
        {38, 6, 30, -0.0780, 3},    {38, 6, 100, -5.1500, 4},  {50, 18, 0.1, 49.5754, 1},
        {50, 18, 0.7, 33.7250, 2},  {50, 18, 2, 24.4743, 3},   {50, 18, 20, -0.5257, 3},
        {50, 18, 90, -10.0, 4},     {20, 0.5, 5, 18.9386, 1},  {20, 0.5, 20, 11.2250, 2},
        {20, 0.5, 40, 5.7985, 3},   {20, 0.5, 150, -5.0750, 4}, {45, 80, 60, -11.1038, 3},
        {45, 80, 150, -18.6500, 4}, {51, 80, 60, -12.4538, 3}, {51, 80, 130, -20.0, 4},
        {38, 6, 0, 38.0, 1},
    };
    for (const Case& c : cases) {
        const ReferenceGain g = f699Gain(f699Params(c.gainDbi, c.freqGHz), c.phiDeg);
        EXPECT_NEAR(g.gainDbi, c.expectDbi, 0.01) << c.gainDbi << " dBi, " << c.freqGHz << " GHz, " << c.phiDeg << "°";
        EXPECT_EQ(g.piece, c.piece) << c.gainDbi << " dBi, " << c.phiDeg << "°";
    }
}

TEST(ReferencePattern, F1245ValuesByHand) {
    const Case cases[] = {
        {38, 6, 1.0, 35.3212, 1},  {38, 6, 5, 13.9507, 3},     {38, 6, 100, -10.5750, 4},
        {50, 18, 0.63, 33.7250, 2}, {50, 18, 2, 21.4743, 3},   {50, 18, 100, -13.0, 4},
        {45, 80, 60, -14.7788, 3}, {45, 80, 150, -22.3250, 4}, {51, 80, 60, -15.4538, 3},
        {51, 80, 150, -23.0, 4},
    };
    for (const Case& c : cases) {
        const ReferenceGain g = f1245Gain(f1245Params(c.gainDbi, c.freqGHz), c.phiDeg);
        EXPECT_NEAR(g.gainDbi, c.expectDbi, 0.01) << c.gainDbi << " dBi, " << c.freqGHz << " GHz, " << c.phiDeg << "°";
        EXPECT_EQ(g.piece, c.piece) << c.gainDbi << " dBi, " << c.phiDeg << "°";
    }
}

TEST(ReferencePattern, IntermediateValuesAndWarnings) {
    const ReferencePatternParams p = f699Params(50, 18);
    EXPECT_NEAR(p.dOverLambda, 130.3167, 1e-3);
    EXPECT_NEAR(p.g1Dbi, 33.7250, 1e-3);
    EXPECT_NEAR(p.phiMDeg, 0.6191, 1e-4);
    EXPECT_NEAR(p.phiRDeg, 0.8532, 1e-4);
    EXPECT_FALSE(p.frequencyOutsideRange);
    EXPECT_NEAR(f1245Params(50, 18).phiRDeg, 0.6470, 1e-4);
    const ReferencePatternParams low = f699Params(20, 0.5);
    EXPECT_EQ(low.band, PatternBand::vhfUhf);
    EXPECT_NEAR(low.phiSDeg, 108.8599, 1e-3);
    EXPECT_NEAR(low.phiRDeg, 24.2661, 1e-3);
    EXPECT_TRUE(f699Params(0, 0.5).dOverLambdaTooSmall);  // D/λ 0.41
    EXPECT_TRUE(f699Params(40, 95).frequencyOutsideRange);
    EXPECT_TRUE(f1245Params(30, 0.8).frequencyOutsideRange);
    // Beyond 180° the angle folds back; the sign does not matter.
    const ReferencePatternParams q = f699Params(38, 6);
    EXPECT_DOUBLE_EQ(f699Gain(q, 190).gainDbi, f699Gain(q, 170).gainDbi);
    EXPECT_DOUBLE_EQ(f699Gain(q, -30).gainDbi, f699Gain(q, 30).gainDbi);
}

// Where the Recommendation joins its pieces (the main lobe to G1 at φm, G1
// to the envelope at φr or 100 λ/D, the envelope to the floor at φs) the
// gain steps by less than 0.01 dB. F.1245 joins them only where φr lies
// beyond φm (else the main lobe drops onto the envelope).
TEST(ReferencePattern, ContinuousAtTheJoins) {
    const double eps = 1e-9;
    for (double gain : {20.0, 30.0, 38.0, 44.0, 50.0, 55.0})
        for (double f : {0.4, 6.0, 38.0, 80.0}) {
            const ReferencePatternParams p = f699Params(gain, f);
            if (p.dOverLambdaTooSmall) continue;
            std::vector<double> joins = {p.phiMDeg};
            if (p.phiRDeg > p.phiMDeg) joins.push_back(p.phiRDeg);
            if (p.phiSDeg > 0) joins.push_back(p.phiSDeg);
            for (double j : joins)
                EXPECT_NEAR(f699Gain(p, j - eps).gainDbi, f699Gain(p, j + eps).gainDbi, 0.01)
                    << "F.699 " << gain << " dBi " << f << " GHz at " << j << "°";
        }
    for (double gain : {50.0, 55.0})
        for (double f : {18.0, 80.0}) {
            const ReferencePatternParams p = f1245Params(gain, f);
            ASSERT_GT(p.phiRDeg, p.phiMDeg) << gain << " dBi " << f << " GHz";
            for (double j : {p.phiMDeg, p.phiRDeg})
                EXPECT_NEAR(f1245Gain(p, j - eps).gainDbi, f1245Gain(p, j + eps).gainDbi, 0.01)
                    << "F.1245 " << gain << " dBi " << f << " GHz at " << j << "°";
        }
}

PatternCut cutOf(CutPlane plane, std::vector<double> a, std::vector<double> g, bool cross = false) {
    PatternCut c;
    c.plane = plane;
    c.crossPolar = cross;
    c.angleDeg = std::move(a);
    c.gainDbi = std::move(g);
    return c;
}

TEST(MeasuredPattern, CutInterpolationSymmetryWrapAndClamp) {
    // Full turn sampled every 90°, with the back at 180.
    const PatternCut full = cutOf(CutPlane::horizontal, {-90, 0, 90, 180}, {10, 40, 0, -20});
    EXPECT_NEAR(cutGain(full, 45).gainDbi, 20, 1e-12);
    EXPECT_NEAR(cutGain(full, -45).gainDbi, 25, 1e-12);
    EXPECT_NEAR(cutGain(full, 405).gainDbi, 20, 1e-12);  // a turn more
    // Across the back between 180 and −90: −135 lies halfway.
    const CutGain back = cutGain(full, -135);
    EXPECT_NEAR(back.gainDbi, -5, 1e-12);
    EXPECT_FALSE(back.clamped);
    // One side given: the other mirrors it.
    const PatternCut half = cutOf(CutPlane::horizontal, {0, 10, 180}, {40, 20, 0});
    EXPECT_NEAR(cutGain(half, -5).gainDbi, 30, 1e-12);
    // A cut that stops short: its end value, flagged, never extrapolated.
    const PatternCut part = cutOf(CutPlane::vertical, {-30, 0, 30}, {5, 40, 0});
    const CutGain below = cutGain(part, -60), above = cutGain(part, 50);
    EXPECT_NEAR(below.gainDbi, 5, 1e-12);
    EXPECT_NEAR(above.gainDbi, 0, 1e-12);
    EXPECT_TRUE(below.clamped);
    EXPECT_TRUE(above.clamped);
    EXPECT_FALSE(cutGain(part, 15).clamped);
}

TEST(MeasuredPattern, TwoCutsWeightedByTheComponents) {
    MeasuredPattern m;
    m.gainDbi = 40;
    m.cuts.push_back(cutOf(CutPlane::horizontal, {-180, 0, 180}, {-20, 40, -20}));  // 60 dB over 180°
    m.cuts.push_back(cutOf(CutPlane::vertical, {-90, 0, 90}, {-50, 40, -50}));      // 90 dB over 90°
    // Lh(10°) = 3.333 dB, Lv(5°) = 5 dB: (10·3.333 + 5·5)/15.
    const PatternGain g = measuredGain(m, 10, 5);
    EXPECT_NEAR(g.horizontalLossDb, 10.0 / 3, 1e-9);
    EXPECT_NEAR(g.verticalLossDb, 5, 1e-9);
    EXPECT_NEAR(g.gainDbi, 40 - (10 * 10.0 / 3 + 5 * 5) / 15, 1e-9);
    EXPECT_NEAR(measuredGain(m, 0, -5).gainDbi, 35, 1e-9);   // in the vertical plane only
    EXPECT_NEAR(measuredGain(m, 0, 0).gainDbi, 40, 1e-12);
    // No cross-polar cut: the co-polar gain less the default discrimination.
    const PatternGain x = measuredGain(m, 10, 0, true);
    EXPECT_TRUE(x.defaultXpd);
    EXPECT_NEAR(x.gainDbi, 40 - 10.0 / 3 - defaultXpdDb(40), 1e-9);
    EXPECT_FALSE(measuredXpdDb(m).has_value());
    // With a cross-polar cut, its own gain and the boresight XPD from it.
    m.cuts.push_back(cutOf(CutPlane::horizontal, {-180, 0, 180}, {-30, 8, -30}, true));
    EXPECT_NEAR(*measuredXpdDb(m), 32, 1e-12);
    EXPECT_NEAR(measuredGain(m, 0, 0, true).gainDbi, 40 - 0.5 * ((40 - 8) + (0 + 32)), 1e-9);
}

TEST(MeasuredPattern, PlaneWithOnlyACrossPolarCut) {
    // The vertical plane has a cross-polar cut only: a co-polar gain takes
    // the horizontal cut at the whole angle, a cross-polar one both planes.
    MeasuredPattern m;
    m.gainDbi = 30;
    m.cuts.push_back(cutOf(CutPlane::horizontal, {-180, 0, 180}, {-30, 30, -30}));
    m.cuts.push_back(cutOf(CutPlane::vertical, {-90, 0, 90}, {-60, 0, -60}, true));
    const PatternGain co = measuredGain(m, 0, 9);
    EXPECT_NEAR(co.gainDbi, 30 - 60 * 9.0 / 180, 1e-9);
    const PatternGain x = measuredGain(m, 0, 9, true);
    EXPECT_NEAR(x.gainDbi, 30 - (30 + 60 * 9.0 / 90), 1e-9);
}

TEST(MeasuredPattern, DefaultXpdByGainClass) {
    EXPECT_EQ(defaultXpdDb(24), 25);
    EXPECT_EQ(defaultXpdDb(34), 28);
    EXPECT_EQ(defaultXpdDb(41), 30);
}

}  // namespace
}  // namespace lks
