// Basic transmission loss by sub-model 1 of Recommendation ITU-R P.2001.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "propagation/geoclimate.hpp"

namespace lks {

// One path: the transmitter above the first point, the receiver above the last.
struct PathInput {
    std::span<const double> distances;   // km from the transmitter, increasing
    std::span<const double> heights;     // m above sea level
    std::span<const std::uint8_t> zones; // 1 water, otherwise land
    double freqGHz = 0;
    double txAntHeightM = 0;
    double rxAntHeightM = 0;
    std::string_view polarization;       // "V" vertical, anything else horizontal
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

// Reentrant: no state outside the call. `detail`, when given, receives the
// intermediate values of the evaluation.
LossTerms all2001(const PathInput& path, const GeoClimate& gc, P2001Detail* detail = nullptr);

}  // namespace lks
