// Clear-air fading and enhancement (ITU-R P.2001 Attachment B) and the fade
// depth exceeded for q % of time (Attachment I).
#pragma once
#include "propagation/geoclimate.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/rain.hpp"

namespace lks {

// The parts of B.2 that depend only on the frequency and the geoclimatic
// values: the same for every path of a run.
struct ClearAirConstants {
    double K = 0;         // 10^(-4.6 - 0.0027 dN1)
    double freqPow = 0;   // f^0.8
    double climate = 0;   // 10.5 - 5.6 log10(1.1 ± |cos 2φ|^0.7)
};
ClearAirConstants clearAirConstants(double freqGHz, const GeoClimate& gc);

// P.2001 B.2/B.3: notional zero-fade annual percentage Q0ca, %; `cc`, when
// given, holds clearAirConstants of the path's frequency and `gc`.
double clearAirPrelim(const PathGeometry& g, const GeoClimate& gc, const ClearAirConstants* cc = nullptr);

// Qtot(A) of one path with the A-independent parts worked out once.
struct FadeModel {
    double q0ca = 0;        // Q0ca as used (≤ 0 replaced by 1e-9)
    double qt = 0;          // 3.576 - 1.955 log10 Q0ca
    double qs = 0;          // -4.05 - 2.35 log10 Q0ca
    double clearWeight = 1; // 1 - P0/100
    double rainWeight = 0;  // P0/100
    RainExceedance rain;
    RainState rainState;    // what `rain` was worked out from
};
FadeModel fadeModel(double q0caPct, const RainState& rs);

// P.2001 B.4: clear-air exceedance Qca(A), %
double clearAirExceedance(const FadeModel& fm, double fadeDb);
// Qtot(A) = (1 - P0/100) Qca(A) + (P0/100) Qrain(A), %
double fadeExceedance(const FadeModel& fm, double fadeDb);
// The same value, and dQtot/dA in `slope` (the rain part counts only above 0 dB).
double fadeExceedance(const FadeModel& fm, double fadeDb, double* slope);

struct FadeSearch {
    int bracketPasses = 0;   // expansions of the start bracket
    bool bracketed = false;  // Qhigh ≤ q ≤ Qlow at the end of the expansion
    long halvings = 0;       // N + 1, the halvings asked for
    long evaluations = 0;    // Qtot evaluations actually made
};

// P.2001 Attachment I: A (dB) with Qtot(A) = q. After the bracketing of
// Attachment I, Newton's method on ln Qtot (the slope worked out with the
// value, Halley's correction from the slopes of the last two points, every
// step kept within the bracket) finds the root in about four or five
// evaluations, the bracket's included, where the halvings take some fifty. It stays within the
// rounding noise of Qtot itself of the halvings' root: where Qtot is small,
// 1 - e^-x of B.4 moves in steps of one unit in the last place, and the
// halvings settle on the edge of one step, Newton's method within it. Without
// a bracket the widest one is bisected all the same.
double fadeDepth(const FadeModel& fm, double qPct, FadeSearch* info = nullptr);

// The halvings of Attachment I after the same bracketing, stopped once the
// midpoint equals an end of the bracket (the further halvings could not
// change it): the reference fadeDepth is measured against.
double fadeDepthBisection(const FadeModel& fm, double qPct, FadeSearch* info = nullptr);

}  // namespace lks
