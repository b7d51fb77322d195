// A complete small GeoData folder for batch and coverage tests: the nine ITU
// maps with smooth made-up values and terrain/land-cover tiles given by
// functions.
#pragma once
#include <cmath>
#include <cstdio>
#include <string>

#include "propagation/geoclimate.hpp"
#include "terrain/tile_fixture.hpp"

namespace lks::testgeo {

// Plausible values that vary across the map, so that interpolation matters.
inline double ituValue(int file, int row, int col) {
    const double base[9] = {2.5, 35, 0.25, 2.8, 7.5, 40, 1.2, 1.1, -350};
    const double wiggle = std::sin(row * 0.37 + file) * std::cos(col * 0.21);
    return base[file] * (1 + 0.1 * wiggle);
}

inline void writeItuMaps(lks::testtiles::GeoDataDir& dir) {
    for (int f = 0; f < 9; ++f) {
        const GridSpec& spec = kGeoMapFiles[static_cast<std::size_t>(f)];
        const int rows = static_cast<int>(std::lround(180 / spec.spacingDeg)) + 1;
        const int cols = static_cast<int>(std::lround(360 / spec.spacingDeg)) + 1;
        std::string text;
        char buf[32];
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                std::snprintf(buf, sizeof buf, "%.6f ", ituValue(f, r, c));
                text += buf;
            }
            text += "\n";
        }
        dir.writeRaw(spec.fileName, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
}

// Rolling terrain and mixed land cover on tiles N55E037 and N55E038.
inline void writeTiles(lks::testtiles::GeoDataDir& dir) {
    for (int t = 0; t < 2; ++t) {
        const std::string name = t == 0 ? "N55E037" : "N55E038";
        dir.addTerrain(name, [t](int k, int c) {
            return static_cast<std::int16_t>(150 + 60 * std::sin((c + 1200 * t) / 97.0) * std::cos(k / 131.0));
        });
        std::vector<std::uint8_t> lc(1201 * 1201);
        for (int k = 0; k < 1201; ++k)
            for (int c = 0; c < 1201; ++c) lc[k * 1201 + c] = ((k / 50 + c / 70) % 4 == 0) ? 5 : ((k / 90) % 7 == 0 ? 0 : 11);
        dir.addLandCover(name, lc);
    }
}

}  // namespace lks::testgeo
