// Basic transmission loss by sub-model 1 of Recommendation ITU-R P.2001.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "propagation/clear_air.hpp"
#include "propagation/diffraction.hpp"
#include "propagation/gas.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/rain.hpp"

namespace lks {

struct StationTerms;  // see below

// One path: the transmitter above the first point, the receiver above the last.
struct PathInput {
    std::span<const double> distances;   // km from the transmitter, increasing
    std::span<const double> heights;     // m above sea level
    std::span<const std::uint8_t> zones; // 1 water, otherwise land
    double freqGHz = 0;
    double txAntHeightM = 0;
    double rxAntHeightM = 0;
    std::string_view polarization;       // "V" vertical, anything else horizontal
    // Optional: the terms of this frequency, polarisation and geoclimate
    // worked out once (see stationTerms); ignored when they do not match.
    const StationTerms* stationTerms = nullptr;
};

struct LossTerms {
    double totalDb = 0;           // Ltot
    double freeSpaceDb = 0;       // Lbfs
    double diffractionDb = 0;     // Ld
    double fadeDb = 0;            // A
    double rainVapourWeight = 0;  // Fwvr
    double vapourRainDb = 0;      // Awrsur
    double vapourDb = 0;          // Awsur
    double gasDb = 0;             // Agsur = Aosur + Awsur
};

struct P2001Detail;  // intermediate values, see p2001_detail.hpp

// The terms of a run that depend only on the frequency, the polarisation and
// the geoclimatic values (rain climate, clear-air climate, first-term
// surfaces at ap, oxygen): worked out once for the many paths of a coverage
// zone or raster. all2001 gives the same doubles with or without them.
struct StationTerms {
    double freqGHz = 0;
    bool vertical = false;
    GeoClimate gc;
    double freqTermDb = 0;  // 20 log10 f
    double gammaO = 0;      // oxygen, dB/km at sea level
    RainConstants rain;
    ClearAirConstants clearAir;
    FirstTermConstants firstTerm;
    bool matches(double freqGHz, std::string_view polarization, const GeoClimate& gc) const;
};
// Without `firstTermSurfaces` the A.3 surfaces are left out: all2001 then
// works out those it needs itself (a line-of-sight path none at ap), as for
// the terms of one path alone.
StationTerms stationTerms(double freqGHz, std::string_view polarization, const GeoClimate& gc,
                          bool firstTermSurfaces = true);

// Reentrant: no state outside the call. `detail`, when given, receives the
// intermediate values of the evaluation.
LossTerms all2001(const PathInput& path, const GeoClimate& gc, P2001Detail* detail = nullptr);

// The loss of one path over the time percentages: what all2001 computes
// without regard to p (path geometry, gases, free space, rain classes, Q0ca
// and the fade model) is worked out once; totalDb then redoes only the
// diffraction at ap, Fwvr at q and the fade depth at q. For a `gc` of the
// same map values at another availability, totalDb(gc) is
// all2001(path, gc).totalDb to the bit. The path's arrays must outlive it.
class PathLossDistribution {
public:
    PathLossDistribution(const PathInput& path, const GeoClimate& gc);
    double totalDb(const GeoClimate& gc) const;
    // Every term of all2001(path, gc), the same doubles.
    LossTerms terms(const GeoClimate& gc) const;
    const PathGeometry& geometry() const { return g_; }
    double freeSpaceDb() const { return freeSpaceDb_; }

private:
    PathGeometry g_;
    double gasDb_ = 0, vapourDb_ = 0, vapourRainDb_ = 0, freeSpaceDb_ = 0;
    bool rainPossible_ = false;
    RainConstants rainConstants_;
    double rainClassWeight_ = 0;  // Σ Gm Pm
    FadeModel fade_;
};

}  // namespace lks
