// Inputs of the coverage and batch benchmarks: real SRTM3 terrain around
// 40.5 N 21.5 E (tiles N40E018 to N40E024, with synthetic land cover) in a
// GeoData folder of their own (ITU and SRTM3 linked from the real one).
#pragma once
#include <filesystem>
#include <string>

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

}  // namespace lks::benchdata
