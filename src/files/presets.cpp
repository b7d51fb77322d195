/*
 * Fills the station, season and link settings of an InitialData from one row of a constant table.
 * A name is turned into a row index by an exact linear comparison, and the index overload does all
 * the copying, so both ways of choosing a preset give the same result. An index means a position
 * in the table, so reordering the rows changes what a number selects.
 */
#include "files/presets.hpp"

namespace lks {

// Typical links of the metre, decimetre, centimetre and millimetre bands.
const std::array<Preset, kPresetCount> kPresets{{
    // name   lat1       lon1       lat2       lon2       season f1     f2     Ptx  h1  h2  G   sens  avail pol  zoom names
    {"МВ", 54.927142, 36.614685, 55.1002, 35.930487, 0, 0.152, 0.205, 33, 30, 30, 8, -97, 99.5, "V", 9, "МВ1", "МВ2"},
    {"ДМВ", 54.8572, 37.03161, 55.163144, 37.165442, 0, 0.35, 0.52, 40, 12, 10, 7, -95, 99.5, "H", 10, "ДМВ1", "ДМВ2"},
    {"СМВ", 54.8572, 37.03161, 54.8662, 37.292258, 1, 5.25, 6.4, 30, 12, 30, 15, -85, 99.5, "H", 11, "СМВ1", "СМВ2"},
    {"ММВ", 54.8572, 37.03161, 54.879859, 36.998348, 0, 42, 50, 22, 19, 40, 40, -65, 99.9, "V", 13, "ММВ1", "ММВ2"},
}};

std::optional<int> presetIndex(std::string_view name) {
    for (int i = 0; i < kPresetCount; ++i)
        if (name == kPresets[i].name) return i;
    return std::nullopt;
}

void applyPreset(InitialData& d, int index) {
    // at() throws std::out_of_range for a bad index before d is touched. A negative index is
    // caught too, because the cast turns it into a huge one.
    const Preset& p = kPresets.at(static_cast<std::size_t>(index));
    d.obstacles.clear();
    // The two ends sit in slots 1 and 2; slot 0 is not written.
    d.station[1].lat = p.lat1;
    d.station[1].lon = p.lon1;
    d.station[2].lat = p.lat2;
    d.station[2].lon = p.lon2;
    d.season = p.season;
    d.station[1].freqGHz = p.freq1GHz;
    d.station[2].freqGHz = p.freq2GHz;
    d.station[1].txPowerDbm = d.station[2].txPowerDbm = p.txPowerDbm;
    d.station[1].antHeightM = p.antHeight1M;
    d.station[2].antHeightM = p.antHeight2M;
    d.station[1].antGainDbi = d.station[2].antGainDbi = p.antGainDbi;
    d.station[1].sensitivityDbm = d.station[2].sensitivityDbm = p.sensitivityDbm;
    d.availabilityPct = p.availabilityPct;
    d.polarization = p.polarization;
    d.mapZoom = p.mapZoom;
    d.stationName[1] = p.stationName1;
    d.stationName[2] = p.stationName2;
}

bool applyPreset(InitialData& d, std::string_view name) {
    auto i = presetIndex(name);
    if (!i) return false;
    applyPreset(d, *i);
    return true;
}

}  // namespace lks
