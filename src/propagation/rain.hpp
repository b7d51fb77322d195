// Precipitation fading: ITU-R P.2001 Attachment C with the specific
// attenuation of ITU-R P.838-3.
#pragma once
#include <array>
#include <cstdint>

#include "propagation/geoclimate.hpp"
#include "propagation/path_geometry.hpp"

namespace lks {

constexpr int kRainHeights = 49;  // rain heights hR - 2400 m ... hR + 2400 m

struct RainState {
    bool rainPossible = false;
    double rainProbPct = 0;     // P0, %
    double rateB1 = 0;          // b1 (a1 = 1.09)
    double rateC1 = 0;          // c1
    double transPct = 0;        // Qtran, %
    double attenK = 0;          // k of P.838-3 for the path
    double attenAlpha = 0;      // α
    double rainPathKm = 0;      // dr = min(d, 300)
    double rainPathMinKm = 0;   // drmin = max(dr, 1)
    double effK = 0;            // keff
    double effAlpha = 0;        // αeff
    std::int32_t classCount = 0;                  // M
    std::array<double, kRainHeights> classG{};    // Gm, [0 .. M-1]
    std::array<double, kRainHeights> classP{};    // Pm
    double rainVapourWeight = 0;                  // Fwvr
};

constexpr double kRainA1 = 1.09;

// P.838-3 coefficients k and α for a frequency, polarisation tilt τ (rad) and
// path inclination θ (rad); frequencies at or below 1 GHz use the 1 GHz
// values with k scaled by f.
struct RainCoefficients {
    double kH, kV, alphaH, alphaV;  // at max(f, 1 GHz)
    double k, alpha;                // combined, scaled
};
RainCoefficients rainCoefficients(double freqGHz, double tauRad, double thetaRad);
// The same from kH, kV, αH, αV worked out before for the frequency.
RainCoefficients rainCoefficients(const RainCoefficients& ofFrequency, double freqGHz, double tauRad, double thetaRad);

// P.2001 C.4: multiplier of the specific attenuation at dh (m) relative to
// the rain height, -1200 ≤ dh ≤ 0.
double meltingLayer(double dhM);

// The parts of C.2 that depend only on the frequency and the geoclimatic
// values: the same for every path of a run.
struct RainConstants {
    bool possible = false;      // Pr6 ≠ 0 and P0 > 0
    double rainHeightM = 0;     // hR
    double rainProbPct = 0;     // P0
    double rateB1 = 0, rateC1 = 0, transPct = 0;
    double vapourWeight = 0;    // 0.5 (1 + tanh(...)), Fwvr before Σ Gm Pm
    RainCoefficients ofFrequency{};  // kH, kV, αH, αV
};
// `ofFrequency`, when given, holds P.838-3's kH, kV, αH, αV of the frequency
// (rainCoefficients(freqGHz, 0, 0)), worked out before for another climate.
RainConstants rainConstants(double freqGHz, const GeoClimate& gc, const RainCoefficients* ofFrequency = nullptr);

// P.2001 C.2: 0.5 (1 + tanh(...)) of Fwvr at q % of time, for constants
// with rain possible (the only part of them that depends on q).
double rainVapourShare(const RainConstants& k, double qPct);

// P.2001 C.2: Σ Gm Pm over the path's rain classes (Fwvr = share · Σ Gm Pm).
double rainClassWeight(const RainState& rs);

// P.2001 C.2: probability of the rain height hR + 100 (m - 24) m, m = 0 … 48.
double rainHeightProbability(int m);

// P.2001 C.2: keff and αeff of a path of pathKm from P.838-3's k and α.
struct RainEffective {
    double k = 0, alpha = 0;
};
RainEffective rainEffective(double k, double alpha, double pathKm);

// P.2001 C.2: rain parameters, rain classes and Fwvr of one path; `rc`, when
// given, holds rainConstants of the path's frequency and `gc`.
RainState rainPrelim(const PathGeometry& g, const GeoClimate& gc, const RainConstants* rc = nullptr);

// Qrain(A) of P.2001 C.3 with everything that does not depend on A worked
// out once: Rm = A^(1/αeff) · (Gm dr' keff)^(-1/αeff), the powers by powBatch.
struct RainExceedance {
    bool possible = false;
    double invAlpha = 0;        // 1/αeff
    double b1 = 0, c1 = 0;
    double probAtZero = 0;      // 100 · Σ Pm
    std::int32_t count = 0;     // classes with Gm > 0
    // Four lanes at a time: zeros after the last class up to a multiple of four.
    static constexpr int kSlots = (kRainHeights + 3) / 4 * 4;
    std::array<double, kSlots> rateScale{};  // (Gm dr' keff)^(-1/αeff)
    std::array<double, kSlots> prob{};       // Pm
};
RainExceedance rainCurve(const RainState& rs);

// Percentage of the rain time a fade of fadeDb is exceeded. A class with
// G = 0 never fades, except that at A = 0 every class counts.
double rainExceedance(const RainExceedance& rc, double fadeDb);
// The same value, and its derivative in fadeDb in `slope` (0 at and below 0 dB).
double rainExceedance(const RainExceedance& rc, double fadeDb, double* slope);

}  // namespace lks
