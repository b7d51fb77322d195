// The link's input: both stations and the parameters common to the path.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace lks {

// Radio parameters of one station. Slot 0 of InitialData::station is the
// spare slot of the file format: its freqGHz and sensitivityDbm are unused.
struct StationParams {
    double lat = 0;             // degrees, north positive
    double lon = 0;             // degrees, east positive
    double freqGHz = 0;         // transmit frequency
    double txPowerDbm = 0;
    double antHeightM = 0;      // above ground
    double antGainDbi = 0;      // effective gain
    double sensitivityDbm = 0;  // real receiver sensitivity
};

// Ten user obstacles, held column by column (the file order).
struct ObstacleTable {
    static constexpr int kRows = 10;
    std::array<double, kRows> start{};   // km from station 1
    std::array<double, kRows> height{};  // m added
    std::array<double, kRows> end{};     // km from station 1
    std::array<double, kRows> kind{};    // 1 vegetation, 2 buildings, 3 terrain

    void clear() { *this = ObstacleTable{}; }
};

struct InitialData {
    std::string mapProvider;
    std::int32_t mapZoom = 0;
    std::array<StationParams, 3> station{};  // [1], [2] the stations; [0] spare
    std::uint8_t season = 0;                 // 0 summer, otherwise winter
    double availabilityPct = 0;
    std::string polarization;                // "V" or "H"
    ObstacleTable obstacles;
    double bandwidthMHz = 0;
    double signalBase = 0;
    double spareValue = 0;
    std::array<std::string, 3> stationName{};  // [1], [2]; [0] unused

    bool winter() const { return season != 0; }
    bool vertical() const { return polarization == "V"; }
};

}  // namespace lks
