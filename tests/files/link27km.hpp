// The 27 km test link over the SRTM3 tiles N53E027/N53E028, shared by the
// window tests and the link benchmarks.
#pragma once
#include "files/presets.hpp"
#include "link/initial_data.hpp"

namespace lks::testlinks {

// "СМВ" radio (5.25 / 6.4 GHz), 50 m masts, 30 dBi antennas.
inline InitialData link27km() {
    InitialData id;
    applyPreset(id, 2);
    id.station[1].lat = 53.497;
    id.station[1].lon = 27.795;
    id.station[2].lat = 53.523;
    id.station[2].lon = 28.2;
    id.mapZoom = 10;
    id.station[1].antHeightM = id.station[2].antHeightM = 50;
    id.station[1].antGainDbi = id.station[2].antGainDbi = 30;
    id.stationName = {"", "Запад", "Восток"};
    return id;
}

}  // namespace lks::testlinks
