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

// P.2001 A.3: first-term loss for one surface of permittivity epsR and
// conductivity sigma (S/m), Earth radius adftKm, antenna heights hteM/hreM.
double firstTermLoss(const PathGeometry& g, double adftKm, double epsR, double sigma, double hteM, double hreM);

// P.2001 A.3: the first-term loss mixed by the fraction over water.
double firstTermMixed(const PathGeometry& g, double adftKm, double hteM, double hreM);

// P.2001 A.2: spherical-earth loss Ldsph
double sphericalEarthLoss(const PathGeometry& g, double apKm, double hteM, double hreM);

// P.2001 A.4 (actual profile: heights of g, hts, hrs, curvature cpPerKm) and
// A.5 (smooth profile: zero heights, htep, hrep, curvature 1/ap).
BullingtonLoss bullingtonLoss(const PathGeometry& g, double curvaturePerKm);
BullingtonLoss bullingtonLossSmooth(const PathGeometry& g, double apKm, double htepM, double hrepM);

// P.2001 A.1: Ld with ap, Cp and the effective heights htep, hrep.
DiffractionLoss diffLoss(const PathGeometry& g, double apKm, double cpPerKm, double htepM, double hrepM);

}  // namespace lks
