// Intermediate values of one all2001 evaluation.
#pragma once
#include "propagation/clear_air.hpp"
#include "propagation/diffraction.hpp"
#include "propagation/gas.hpp"
#include "propagation/p2001.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/rain.hpp"

namespace lks {

struct P2001Detail {
    PathGeometry geometry;      // its spans view the caller's arrays
    GasLoss gas;                // Aosur, Awsur, Awrsur
    double slantKm = 0;         // dfs of the free-space loss
    DiffractionLoss diffraction;
    double ldsphDb = 0;         // Ldsph
    double lbullaDb = 0;        // Lbulla
    double lbullsDb = 0;        // Lbulls
    RainState rain;             // P0, classes, keff, αeff, Fwvr
    double q0caPct = 0;         // Q0ca as computed (before the 1e-9 floor)
    FadeSearch fade;            // how the fade-depth search went
};

// Solver of Qtot(A) = q; fadeDepth is the one all2001 uses.
using FadeDepthFn = double (*)(const FadeModel& fm, double qPct);

// all2001 with another fade-depth solver (for comparisons of solvers).
LossTerms all2001With(const PathInput& path, const GeoClimate& gc, P2001Detail* detail, FadeDepthFn solver);

}  // namespace lks
