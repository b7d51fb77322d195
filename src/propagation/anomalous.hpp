// Anomalous propagation (ducting and layer reflection): ITU-R P.2001
// Attachment D, with the effective heights of §3.8 it uses and the
// sub-model 2 loss of §4.2.
#pragma once
#include <cstdint>
#include <span>

#include "propagation/geoclimate.hpp"
#include "propagation/path_geometry.hpp"

namespace lks {

// Radio-climatic zone codes of a profile point: 1 sea, 3 coastal land; any
// other code is inland.
inline constexpr std::uint8_t kZoneSea = 1;
inline constexpr std::uint8_t kZoneCoastal = 3;

// P.2001 §3.8.5-3.8.7: the smooth surface seen by the duct.
struct DuctHeights {
    double slopeMPerKm = 0;  // mses
    double txEffM = 0;       // htea, above the smooth surface
    double rxEffM = 0;       // hrea
    double roughnessM = 0;   // hm, between the horizon points
};
DuctHeights ductHeights(const PathGeometry& g);

// P.2001 D.1 and D.4.1: the zones along the path. A section runs half an
// interval beyond its first and last points where the profile goes on.
// Without a zone for every point the path is taken as inland.
struct ZoneSections {
    double landKm = 0;     // dtm, longest continuous land (coastal or inland)
    double inlandKm = 0;   // dlm, longest continuous inland
    double txCoastKm = 0;  // dct, from the transmitter to the sea
    double rxCoastKm = 0;  // dcr, from the receiver to the sea
};
ZoneSections zoneSections(std::span<const double> distancesKm, std::span<const std::uint8_t> zones);

// P.2001 D.2: point incidence of ducting at the path centre
struct DuctIncidence {
    double tau = 0;
    double mu1 = 0;
    double mu4 = 0;
    double beta0Pct = 0;  // β0, %
};
DuctIncidence ductIncidence(const ZoneSections& zs, double midLatDeg);

// P.2001 D.3-D.5: coupling between the antennas and the duct
struct DuctCoupling {
    double gtrMrad = 0, grrMrad = 0;          // horizon corrections
    double thetaStMrad = 0, thetaSrMrad = 0;  // modified horizon angles
    double astDb = 0, asrDb = 0;              // site shielding
    double actDb = 0, acrDb = 0;              // over-sea surface duct coupling
    double alfDb = 0;                         // long-wavelength correction
    double aacDb = 0;                         // Aac, total coupling loss
};
// `cbrtFreq`, when given, is the cube root of the frequency in GHz.
DuctCoupling ductCoupling(const PathGeometry& g, const ZoneSections& zs, const double* cbrtFreq = nullptr);

// P.2001 D.6: angular-distance dependent loss
struct DuctAngularLoss {
    double gammaDbPerMrad = 0;  // γd
    double thetaAtMrad = 0, thetaArMrad = 0;
    double thetaAMrad = 0;      // θa, adjusted path angular distance
    double aadDb = 0;           // Aad, 0 where θa ≤ 0
};
DuctAngularLoss ductAngularLoss(const PathGeometry& g, double aeKm, const DuctCoupling& c,
                                const double* cbrtFreq = nullptr);

// P.2001 D.7.1-D.7.6: the parts of the time-dependent loss that do not
// depend on p.
struct DuctTimeTerms {
    double darKm = 0;      // dar
    double mu3 = 0;        // terrain roughness factor
    double alpha = 0;      // exponent of the path geometry factor
    double mu2 = 0;        // path geometry factor
    double betaDuctPct = 0;  // β, %
    double gamma = 0;      // Γ
};
DuctTimeTerms ductTimeTerms(const PathGeometry& g, double aeKm, const DuctHeights& h, const DuctIncidence& inc);

// P.2001 D.7.7: time-dependent loss Aat for p % (not exceeded) and q %
double ductTimeLoss(const DuctTimeTerms& t, double pathKm, double pPct, double qPct);

// Everything of Attachment D for one path that does not depend on p.
struct AnomalousPrepared {
    DuctHeights heights;
    ZoneSections zones;
    DuctIncidence incidence;
    DuctCoupling coupling;
    DuctAngularLoss angular;
    DuctTimeTerms time;
    double pathKm = 0;
    bool ducting = true;  // false without a profile: no anomalous path at all
};
// `g` from pathGeometry with the median radius `aeKm`; `zones` as above.
AnomalousPrepared anomalousPrepared(const PathGeometry& g, std::span<const std::uint8_t> zones, double aeKm,
                                    double midLatDeg, const double* cbrtFreq = nullptr);

struct AnomalousLoss {
    double aatDb = 0;  // Aat
    double lbaDb = 0;  // Lba = Aac + Aad + Aat (D.8.1)
    double lbm2Db = 0; // Lbm2 = Lba + Agsur (4.2.1)
};
// P.2001 D.8 and §4.2 at the run's p and q; `agsurDb` is the surface-path
// gas loss of sub-model 1. Without a profile every loss is +inf.
AnomalousLoss anomalousLoss(const AnomalousPrepared& a, const GeoClimate& gc, double agsurDb);

}  // namespace lks
