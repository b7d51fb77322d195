// Preliminary path calculations of ITU-R P.2001 §3.2, §3.3, §3.7, §3.8.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace lks {

struct PathGeometry {
    std::int32_t n = 0;                  // number of profile points
    std::span<const double> distances;   // km; the caller's arrays, never written
    std::span<const double> heights;     // m above sea level
    std::span<const std::uint8_t> zones; // 1 water, otherwise land
    bool degenerate = false;             // fewer than 3 points or no positive length
    double pathKm = 0;                   // d
    double freqGHz = 0;
    std::string_view polarization;
    bool vertical = false;               // polarization == "V"
    double wavelengthM = 0;              // λ
    double seaFraction = 0;              // ω
    double midGroundM = 0;               // hsur, ground at the middle of the profile
    double txAltM = 0, rxAltM = 0;       // hts, hrs
    double hiAltM = 0, loAltM = 0;       // hhi, hlo
    double inclination = 0;              // εp, m/km
    bool losPath = true;
    std::int32_t txHorizonIdx = 0, rxHorizonIdx = 0;
    double txHorizonKm = 0, rxHorizonKm = 0;   // dlt, dlr
    double txElevMrad = 0, rxElevMrad = 0;     // θt, θr
    double smoothTxM = 0, smoothRxM = 0;       // hstip, hsrip: least-squares surface
    double smoothObsTxM = 0, smoothObsRxM = 0; // hstipa, hsripa: lowered for obstructions
    double txEffHeightM = 0, rxEffHeightM = 0; // htep, hrep
};

// `aeKm`: median effective Earth radius of the run. Profiles with fewer than
// three points or a length not above 0 come back `degenerate`: line of sight,
// no intermediate point, effective heights equal to the antenna heights.
PathGeometry pathGeometry(std::span<const double> distances, std::span<const double> heights,
                          std::span<const std::uint8_t> zones, double freqGHz, double txAntHeightM,
                          double rxAntHeightM, std::string_view polarization, double aeKm);

}  // namespace lks
