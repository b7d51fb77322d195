// The four typical links of the menu "Типовые ИД", one per wave band.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "link/initial_data.hpp"

namespace lks {

// One column of the preset table. A single value for power, gain and
// sensitivity is given to both stations.
struct Preset {
    const char* name;  // "МВ", "ДМВ", "СМВ", "ММВ"
    double lat1, lon1, lat2, lon2;
    std::uint8_t season;  // 0 summer, 1 winter
    double freq1GHz, freq2GHz;
    double txPowerDbm;
    double antHeight1M, antHeight2M;
    double antGainDbi;
    double sensitivityDbm;
    double availabilityPct;
    const char* polarization;
    std::int32_t mapZoom;
    const char* stationName1;
    const char* stationName2;
};

inline constexpr int kPresetCount = 4;
extern const std::array<Preset, kPresetCount> kPresets;

// Index of the preset with this name (exact, UTF-8), if any.
std::optional<int> presetIndex(std::string_view name);

// Applies column `index` (0 "МВ" … 3 "ММВ"): clears the obstacle table and
// sets the fields of the table; mapProvider, bandwidthMHz, signalBase, the
// spare slot and spareValue keep their values.
void applyPreset(InitialData& d, int index);
// The same by name; false (nothing changed) for an unknown name.
bool applyPreset(InitialData& d, std::string_view name);

}  // namespace lks
