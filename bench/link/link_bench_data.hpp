// Inputs of the link benchmarks: the four presets and a 27 km link over the
// real SRTM3 tiles N53E027/N53E028 with synthetic land cover, in a GeoData
// folder of their own (ITU and SRTM3 linked from the real one).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/initial_data_file.hpp"
#include "files/link27km.hpp"
#include "files/presets.hpp"
#include "terrain/tile_fixture.hpp"
#include "test_data.hpp"

namespace lks::benchdata {

namespace fs = std::filesystem;

// Land cover of one tile at 3 arc-seconds: fields, forest blocks, a lake
// and a town, so that the profiles carry vegetation, buildings and water.
inline std::vector<unsigned char> syntheticLandCover(int seed) {
    const int n = 1201;
    std::vector<unsigned char> t(static_cast<std::size_t>(n) * n);
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            unsigned char cls = 11;  // arable land
            const int br = r / 60, bc = (c + 37 * seed) / 60;
            if ((br * 7 + bc * 3) % 5 == 0) cls = 5;  // mixed forest
            if ((br * 5 + bc * 11) % 13 == 0) cls = 3;
            const int dr = r - 400 - 90 * seed, dc = c - 700;
            if (dr * dr + dc * dc < 90 * 90) cls = 0;  // lake
            if (std::abs(r - 900) < 40 && std::abs(c - 300 - 200 * seed) < 60) cls = 13;
            t[static_cast<std::size_t>(r) * n + c] = cls;
        }
    }
    return t;
}

struct BenchFiles {
    fs::path dir;
    fs::path geoData;                  // with LCV tiles for N53E027, N53E028
    std::vector<fs::path> presets;     // МВ, ДМВ, СМВ, ММВ
    fs::path realTerrain;              // 27 km across N53E027/N53E028 at zoom 10
};

// Builds the folder once per process under the temporary directory.
inline const BenchFiles& benchFiles() {
    static const BenchFiles files = [] {
        BenchFiles f;
        f.dir = fs::temp_directory_path() / "lks-bench-link";
        f.geoData = f.dir / "GeoData";
        fs::create_directories(f.geoData / "LCV");
        const fs::path real = testdata::geoDataDir();
        for (const char* sub : {"ITU", "SRTM3"}) {
            const fs::path link = f.geoData / sub;
            std::error_code ec;
            fs::remove(link, ec);
            fs::create_directory_symlink(fs::absolute(real / sub), link);
        }
        const char* tiles[] = {"N53E027", "N53E028"};
        for (int k = 0; k < 2; ++k)
            testtiles::writeZip(f.geoData / "LCV" / (std::string(tiles[k]) + ".lcv.zip"),
                                {{std::string(tiles[k]) + ".lcv", syntheticLandCover(k)}});

        for (int p = 0; p < kPresetCount; ++p) {
            InitialData id;
            applyPreset(id, p);
            const fs::path path = f.dir / ("preset" + std::to_string(p) + ".dat");
            writeInitialDataFile(path, id);
            f.presets.push_back(path);
        }
        f.realTerrain = f.dir / "real27km.dat";
        writeInitialDataFile(f.realTerrain, testlinks::link27km());
        return f;
    }();
    return files;
}

}  // namespace lks::benchdata
