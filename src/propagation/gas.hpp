// Gaseous absorption on surface paths: ITU-R P.2001 Attachment F (F.2, F.6).
#pragma once
#include "propagation/geoclimate.hpp"
#include "propagation/path_geometry.hpp"

namespace lks {

struct GasLoss {
    double oxygenDb = 0;       // Aosur
    double vapourDb = 0;       // Awsur, non-rain
    double vapourRainDb = 0;   // Awrsur, rain
    double gammaO = 0;         // sea-level specific attenuations, dB/km
    double gammaW = 0;
    double gammaWR = 0;
};

// P.2001 F.6: sea-level specific attenuation of oxygen, dB/km
double oxygenSpecific(double freqGHz);
// P.2001 F.6: sea-level specific attenuation of water vapour of density rho, dB/km
double vapourSpecific(double freqGHz, double rhoGm3);

// `gammaO`, when given, is oxygenSpecific of the path's frequency.
GasLoss gasLoss(const PathGeometry& g, const GeoClimate& gc, const double* gammaO = nullptr);

}  // namespace lks
