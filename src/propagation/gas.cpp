/*
 * Brings the mid-path vapour density to sea level, with and without rain, and turns it and the
 * frequency into specific attenuations, which are then multiplied by the path length and an
 * exponential decay over the mean antenna altitude.
 */
#include "propagation/gas.hpp"

#include <cmath>

namespace lks {

double oxygenSpecific(double f) {
    return (7.2 / (f * f + 0.34) + 0.62 / (std::pow(54 - f, 1.16) + 0.83)) * f * f * 1e-3;
}

double vapourSpecific(double f, double rho) {
    const double eta = 0.955 + 0.006 * rho;
    const double r = (f - 22) / (f + 22);
    const double line = 3.98 * eta / ((f - 22.235) * (f - 22.235) + 9.42 * eta * eta) * (1 + r * r);
    return (0.046 + 0.0019 * rho + line) * f * f * rho * 1e-4;
}

// P.2001 F.2: surface path, densities at sea level from the mid-path ground
GasLoss gasLoss(const PathGeometry& g, const GeoClimate& gc, const double* gammaO) {
    const double f = g.freqGHz, d = g.pathKm, hsur = g.midGroundM;
    const double hRho = 0.5 * (g.txAltM + g.rxAltM);
    const double rhoSur = gc.surfVapourGm3;
    const double rhoSea = rhoSur * std::exp(hsur / 2000);
    // The two branches meet at 2600 m: 0.4 + 0.0003·2600 = 1.18 and 5·exp(-2600/1800) ≈ 1.18, so
    // the rain density has no visible step there.
    const double rhoSurRain = hsur <= 2600 ? rhoSur + 0.4 + 0.0003 * hsur : rhoSur + 5 * std::exp(-hsur / 1800);
    const double rhoSeaRain = rhoSurRain * std::exp(hsur / 2000);
    GasLoss r;
    r.gammaO = gammaO ? *gammaO : oxygenSpecific(f);
    r.gammaW = vapourSpecific(f, rhoSea);
    r.gammaWR = vapourSpecific(f, rhoSeaRain);
    r.oxygenDb = r.gammaO * d * std::exp(-hRho / 5000);
    r.vapourDb = r.gammaW * d * std::exp(-hRho / 2000);
    r.vapourRainDb = r.gammaWR * d * std::exp(-hRho / 2000);
    return r;
}

}  // namespace lks
