// Links over real SRTM3 terrain (LKS_GEODATA) for the design tests: hilly,
// mountainous and flat paths with their own radio parameters.
#pragma once
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "link/initial_data.hpp"
#include "terrain/height_grid.hpp"
#include "terrain/hgt_map.hpp"
#include "test_data.hpp"

namespace lks::reallinks {

struct RealLink {
    const char* name;
    const char* tile;  // SRTM3 tile the path lies on
    double lat1, lon1, lat2, lon2;
    double freq1, freq2;  // GHz
    double h1, h2;        // m
    double gainDbi;
    double availabilityPct;
    const char* polarization;
};

// gtest names a parameter by this.
inline void PrintTo(const RealLink& l, std::ostream* os) { *os << l.name; }

inline const std::vector<RealLink>& links() {
    static const std::vector<RealLink> v = {
        // Swabian Alb edge, 28 km, 7.5 GHz
        {"Stuttgart", "N48E009", 48.62, 9.18, 48.79, 9.42, 7.5, 7.7, 40, 30, 38, 99.99, "V"},
        // Across the bay from Nice to Cap d'Antibes, 18 km, 13 GHz
        {"Nice", "N43E007", 43.695, 7.27, 43.555, 7.135, 13.0, 13.2, 15, 25, 38, 99.995, "H"},
        // Flat farmland near Minsk, 36 km, 18 GHz
        {"Minsk", "N53E027", 53.88, 27.35, 53.62, 27.72, 18.0, 18.3, 30, 30, 40, 99.9, "V"},
    };
    return v;
}

inline InitialData initialData(const RealLink& l) {
    InitialData id;
    id.mapZoom = 10;
    id.station[1].lat = l.lat1;
    id.station[1].lon = l.lon1;
    id.station[2].lat = l.lat2;
    id.station[2].lon = l.lon2;
    for (int s = 1; s <= 2; ++s) {
        StationParams& st = id.station[s];
        st.freqGHz = s == 1 ? l.freq1 : l.freq2;
        st.txPowerDbm = 20;
        st.antHeightM = s == 1 ? l.h1 : l.h2;
        st.antGainDbi = l.gainDbi;
        st.sensitivityDbm = -78;
    }
    id.availabilityPct = l.availabilityPct;
    id.polarization = l.polarization;
    id.stationName = {"", "A", "B"};
    return id;
}

// The area around both stations, with a small border.
inline VisibleArea areaOf(const RealLink& l) {
    VisibleArea a;
    a.visibleNorth = std::max(l.lat1, l.lat2) + 0.02;
    a.visibleSouth = std::min(l.lat1, l.lat2) - 0.02;
    a.visibleWest = std::min(l.lon1, l.lon2) - 0.02;
    a.visibleEast = std::max(l.lon1, l.lon2) + 0.02;
    return a;
}

// The grid of a link's area, loaded once per test program.
inline const HeightGrid& gridOf(const RealLink& l) {
    static std::map<std::string, HeightGrid> grids;
    auto it = grids.find(l.name);
    if (it == grids.end()) it = grids.emplace(l.name, loadHeightGrid(areaOf(l), testdata::geoDataPath())).first;
    return it->second;
}

inline bool haveTile(const RealLink& l) {
    return std::filesystem::exists(testdata::geoDataDir() / "SRTM3" / (std::string(l.tile) + ".hgt.zip"));
}

}  // namespace lks::reallinks

#define LKS_REQUIRE_REAL_LINK(link)                                                              \
    do {                                                                                         \
        LKS_REQUIRE_GEODATA();                                                                   \
        LKS_REQUIRE_SRTM();                                                                      \
        if (!lks::reallinks::haveTile(link)) GTEST_SKIP() << (link).tile << " not found";        \
    } while (0)
