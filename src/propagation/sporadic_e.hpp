// Sub-model 4 of ITU-R P.2001: sporadic-E, one and two hops (Attachment G,
// §4.4).
#pragma once
#include <array>

#include "propagation/great_circle.hpp"
#include "propagation/itu_maps.hpp"
#include "propagation/path_geometry.hpp"

namespace lks {

// G.1: foEs exceeded for p % of time from the values of the four maps
// (0.1, 1, 10, 50 %) at one place: log-interpolated between the two maps
// around p (0.1 and 1 % below 1 %, 10 and 50 % above 10 %).
double foEsAt(const std::array<double, 4>& mapValues, double pctLimited);

// G.2 (hops = 1) and G.3 (hops = 2): the terms of one mode that do not depend on p.
struct SporadicEHop {
    double slantKm = 0;            // l1, l2
    double freeSpaceDb = 0;        // Lbfs1, Lbfs2
    double takeOffRad = 0;         // εr1, εr2
    double txDiffAngleRad = 0;     // δt
    double rxDiffAngleRad = 0;     // δr
    double txNu = 0, rxNu = 0;     // ν
    double txLossDb = 0;           // Lp1t, Lp2t
    double rxLossDb = 0;           // Lp1r, Lp2r
};
// `freqTermDb`, when given, is 20 log10 f.
SporadicEHop sporadicEHop(int hops, double freqGHz, double pathKm, double aeKm, double txElevMrad,
                          double rxElevMrad, double txHorizonKm, double rxHorizonKm,
                          const double* freqTermDb = nullptr);

// G.2.1 (hops = 1), G.3.1 (hops = 2): ionospheric loss Γ, dB
double ionosphericLoss(int hops, double freqGHz, double pathKm, double foEsMHz);

// Everything of sub-model 4 that does not depend on the time percentage.
struct SubModel4Prepared {
    double freqGHz = 0, pathKm = 0;
    GeoPoint mid, quarter1, quarter3;       // φm, φ1q, φ3q: reflection points
    std::array<double, 4> foEsMid{};        // the four maps at the mid-point
    std::array<double, 4> foEsQuarter1{};   // at the one-quarter point
    std::array<double, 4> foEsQuarter3{};   // at the three-quarter point
    SporadicEHop one, two;
};

// The four foEs maps at one place (the same values as each map's at()).
std::array<double, 4> foEsMaps(const std::array<ItuGrid, 4>& foEs, GeoPoint at);

// The terms of sub-model 4 that depend only on the frequency and the run's
// mid-point: the same for every path of a run.
struct SubModel4Terms {
    double freqTermDb = 0;           // 20 log10 f
    std::array<double, 4> foEsMid{};  // the four maps at the mid-point
};
SubModel4Terms subModel4Terms(double freqGHz, GeoPoint mid, const std::array<ItuGrid, 4>& foEs);

// `aeKm`: median effective Earth radius; `mid`: the path's mid-point (where
// the run's geoclimate is read); `foEs`: the four maps in the order 0.1, 1,
// 10, 50 %; `terms`, when given, subModel4Terms of the same frequency,
// mid-point and maps.
SubModel4Prepared prepareSubModel4(const PathGeometry& g, double aeKm, const GreatCirclePath& gcPath, GeoPoint mid,
                                   const std::array<ItuGrid, 4>& foEs, const SubModel4Terms* terms = nullptr);

struct SubModel4 {
    double foEs1 = 0, foEs2 = 0;   // FoEs1hop, FoEs2hop (the lower of the quarter points), MHz
    double gamma1 = 0, gamma2 = 0; // Γ1, Γ2
    double lbes1Db = 0;            // Lbes1
    double lbes2Db = 0;            // Lbes2
    double lbm4Db = 0;             // Lbm4 = Lbe (G.4.1)
};
SubModel4 subModel4At(const SubModel4Prepared& s, double pctLimited);

// G.4.1: one hop and two hops combined
double sporadicELoss(double lbes1Db, double lbes2Db);

}  // namespace lks
