// Diffraction loss by the delta-Bullington method: ITU-R P.2001 Attachment A.
#pragma once
#include "propagation/path_geometry.hpp"

namespace lks {

struct DiffractionLoss {
    double ldDb = 0;       // Ld = Lbulla + max(Ldsph - Lbulls, 0)
    double ldsphDb = 0;    // Ldsph, spherical-earth loss
    double lbullaDb = 0;   // Lbulla, Bullington loss of the actual profile
    double lbullsDb = 0;   // Lbulls, Bullington loss of the smooth profile
    double lucaDb = 0;     // knife-edge part of Lbulla
    double lucsDb = 0;     // knife-edge part of Lbulls
    bool losActual = false;  // Str > Stim on the actual profile
    bool losSmooth = false;  // Str > Stim on the smooth profile
};

struct BullingtonLoss {
    double lossDb = 0;
    double lucDb = 0;
    bool los = false;
};

// P.2001 §3.12: knife-edge loss J(ν)
double knifeEdgeLoss(double nu);

// P.2001 A.3: F(X) of the normalised distance and G(B) of a normalised
// height (before the lower limit 2 + 20 log10 K).
double firstTermF(double X);
double firstTermG(double B);

// P.2001 A.3: the parts of the first-term loss that depend only on the
// frequency, polarisation, Earth radius and surface.
struct FirstTermSurface {
    double adftKm = 0;
    double K = 0, betaDft = 0;
    double xPerKm = 0;   // X / d
    double yFactor = 0;  // Y / h
    double gMin = 0;     // 2 + 20 log10 K
};
FirstTermSurface firstTermSurface(double freqGHz, bool vertical, double adftKm, double epsR, double sigma);

// Both surfaces (land, sea) at the median effective Earth radius ap of a run.
struct FirstTermConstants {
    FirstTermSurface land, sea;
};
FirstTermConstants firstTermConstants(double freqGHz, bool vertical, double apKm);

// P.2001 A.3: first-term loss for one surface of permittivity epsR and
// conductivity sigma (S/m), Earth radius adftKm, antenna heights hteM/hreM.
double firstTermLoss(const PathGeometry& g, double adftKm, double epsR, double sigma, double hteM, double hreM);

// P.2001 A.3: the first-term loss mixed by the fraction over water; `ap`,
// when given, holds the surfaces at adftKm.
double firstTermMixed(const PathGeometry& g, double adftKm, double hteM, double hreM,
                      const FirstTermConstants* ap = nullptr);

// P.2001 A.2: spherical-earth loss Ldsph
double sphericalEarthLoss(const PathGeometry& g, double apKm, double hteM, double hreM,
                          const FirstTermConstants* ap = nullptr);

// P.2001 A.4 (actual profile: heights of g, hts, hrs, curvature cpPerKm) and
// A.5 (smooth profile: zero heights, htep, hrep, curvature 1/ap).
BullingtonLoss bullingtonLoss(const PathGeometry& g, double curvaturePerKm);
BullingtonLoss bullingtonLossSmooth(const PathGeometry& g, double apKm, double htepM, double hrepM);

// P.2001 A.1: Ld with ap, Cp and the effective heights htep, hrep.
DiffractionLoss diffLoss(const PathGeometry& g, double apKm, double cpPerKm, double htepM, double hrepM,
                         const FirstTermConstants* ap = nullptr);

}  // namespace lks
