// Inputs of the coverage and batch benchmarks: real SRTM3 terrain around
// 40.5 N 21.5 E (tiles N40E018 to N40E024, with synthetic land cover) in a
// GeoData folder of their own (ITU and SRTM3 linked from the real one).
#pragma once
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/presets.hpp"
#include "link/initial_data.hpp"
#include "link_bench_data.hpp"

namespace lks::benchdata {

inline const std::filesystem::path& coverageGeoData() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path d = fs::temp_directory_path() / "lks-bench-coverage" / "GeoData";
        fs::create_directories(d / "LCV");
        const fs::path real = testdata::geoDataDir();
        for (const char* sub : {"ITU", "SRTM3"}) {
            std::error_code ec;
            fs::remove(d / sub, ec);
            fs::create_directory_symlink(fs::absolute(real / sub), d / sub);
        }
        int seed = 0;
        for (const char* tile : {"N40E020", "N40E021", "N40E022", "N40E018", "N40E019", "N40E023", "N40E024"}) {
            const fs::path zip = d / "LCV" / (std::string(tile) + ".lcv.zip");
            if (!fs::exists(zip)) testtiles::writeZip(zip, {{std::string(tile) + ".lcv", syntheticLandCover(seed)}});
            ++seed;
        }
        return d;
    }();
    return dir;
}

// The centimetre-wave preset with 30 m masts, station 1 at 40.5 N 21.5 E.
inline InitialData coverageLink() {
    InitialData id;
    applyPreset(id, 2);
    id.station[1].lat = 40.5;
    id.station[1].lon = 21.5;
    id.station[2].lat = 40.6;
    id.station[2].lon = 21.8;
    id.station[1].antHeightM = id.station[2].antHeightM = 30;
    id.mapZoom = 10;
    return id;
}

// The stations of the batch benchmarks' links: station 1 at random in
// 40.25–40.75 N, station 2 at a random bearing and length from it. Up to
// 1 000 links, 27 to 33 km in 20.6–22.4 E; more, 2 to 40 km in 18.3–24.7 E.
struct LinkEnds {
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
};

inline std::vector<LinkEnds> randomLinkEnds(int count) {
    std::mt19937 rng(13);
    const bool wide = count > 1000;
    std::uniform_real_distribution<double> lat(40.25, 40.75), lon(wide ? 18.3 : 20.6, wide ? 24.7 : 22.4),
        bearing(0, 2 * M_PI), len(wide ? 2 : 27, wide ? 40 : 33);
    std::vector<LinkEnds> v;
    for (int k = 0; k < count; ++k) {
        LinkEnds e;
        e.lat1 = lat(rng);
        e.lon1 = lon(rng);
        const double b = bearing(rng), d = len(rng) / 111.19;
        e.lat2 = e.lat1 + d * std::cos(b);
        e.lon2 = e.lon1 + d * std::sin(b) / std::cos(e.lat1 * M_PI / 180);
        v.push_back(e);
    }
    return v;
}

}  // namespace lks::benchdata
