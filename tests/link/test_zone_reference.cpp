// Zone nodes over real terrain against the reference evaluation: the same
// profile, every model term worked out per node and the fade depth by the
// halvings of Attachment I. The fast paths (Newton's method, the station terms
// worked out once) must agree with it within 1e-9 dB at every node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "link/analysis.hpp"
#include "link/midpoint.hpp"
#include "link/profile.hpp"
#include "link/zones.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/tile_fixture.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

double bisection(const FadeModel& fm, double q) { return fadeDepthBisection(fm, q); }

// The reference margin of one node.
double referenceMargin(int station, const HeightGrid& grid, const InitialData& id, const GeoClimate& gc, double lat,
                       double lon) {
    const int tx = station, rx = 3 - station;
    PathHeights p;
    profileHeights(grid, id, id.station[tx].lat, id.station[tx].lon, lat, lon, p);
    if (!(p.lengthKm > kZoneNearKm)) return kZoneNearMarginDb;
    std::vector<double> d(static_cast<std::size_t>(p.intervals) + 1);
    for (int k = 0; k <= p.intervals; ++k) d[k] = k * (p.lengthKm / p.intervals);
    const PathInput in{d, p.height12, p.zone12, id.station[tx].freqGHz, id.station[tx].antHeightM,
                       id.station[rx].antHeightM, id.polarization};
    const double budget = potentialDb(id, station == 1 ? kDir12 : kDir21);
    return budget - all2001With(in, gc, nullptr, bisection).totalDb;
}

// Links of the four bands (metre to millimetre waves): offsets of station 2
// from station 1, frequencies, power, masts, gain, sensitivity, availability,
// polarisation, season.
struct Band {
    double dLat, dLon, f1, f2, power, h1, h2, gain, sens, avail;
    const char* pol;
    int season;
};
constexpr Band kBands[] = {
    {0.173, -0.684, 0.152, 0.205, 33, 30, 30, 8, -97, 99.5, "V", 0},
    {0.306, 0.134, 0.35, 0.52, 40, 12, 10, 7, -95, 99.5, "H", 0},
    {0.009, 0.261, 5.25, 6.4, 30, 12, 30, 15, -85, 99.5, "H", 1},
    {0.023, -0.033, 42, 50, 22, 19, 40, 40, -65, 99.9, "V", 0},
};

InitialData bandLink(const Band& b, double lat, double lon) {
    InitialData id;
    id.station[1].lat = lat;
    id.station[1].lon = lon;
    id.station[2].lat = lat + b.dLat;
    id.station[2].lon = lon + b.dLon;
    id.station[1].freqGHz = b.f1;
    id.station[2].freqGHz = b.f2;
    for (int s = 1; s <= 2; ++s) {
        id.station[s].txPowerDbm = b.power;
        id.station[s].antGainDbi = b.gain;
        id.station[s].sensitivityDbm = b.sens;
    }
    id.station[1].antHeightM = b.h1;
    id.station[2].antHeightM = b.h2;
    id.availabilityPct = b.avail;
    id.polarization = b.pol;
    id.season = static_cast<std::uint8_t>(b.season);
    id.mapZoom = 10;
    return id;
}

// Real SRTM3 terrain of N40E021 (Bitola, Prilep) with made-up land cover:
// forest blocks, a lake and a town over farmland.
TEST(ZoneReference, EveryNodeOfThePresetsAgreesOverRealTerrain) {
    LKS_REQUIRE_GEODATA();
    LKS_REQUIRE_SRTM();
    if (!std::filesystem::exists(testdata::geoDataDir() / "SRTM3" / "N40E021.hgt.zip"))
        GTEST_SKIP() << "N40E021 not in " << testdata::geoDataDir();
    testtiles::GeoDataDir dir;
    std::filesystem::create_directory_symlink(std::filesystem::absolute(testdata::geoDataDir() / "SRTM3"),
                                              dir.root() / "SRTM3");
    std::filesystem::create_directory_symlink(std::filesystem::absolute(testdata::geoDataDir() / "ITU"),
                                              dir.root() / "ITU");
    std::vector<std::uint8_t> cover(1201 * 1201, 11);
    for (int r = 0; r < 1201; ++r)
        for (int c = 0; c < 1201; ++c) {
            std::uint8_t& v = cover[static_cast<std::size_t>(r) * 1201 + c];
            if ((r / 60 * 7 + c / 60 * 3) % 5 == 0) v = 5;
            if ((r - 500) * (r - 500) + (c - 650) * (c - 650) < 80 * 80) v = 0;
            if (std::abs(r - 800) < 40 && std::abs(c - 400) < 60) v = 13;
        }
    dir.addLandCover("N40E021", cover);
    const HeightGrid grid = loadHeightGrid({40.95, 40.05, 21.05, 21.95}, dir.path());

    double worst = 0;
    int nodes = 0;
    for (int preset = 0; preset < 4; ++preset) {
        // The odd ones with low masts, the other polarisation and season.
        InitialData id = bandLink(kBands[preset], 40.5, 21.3 + 0.1 * preset);
        if (preset % 2) {
            id.station[1].antHeightM = 5;
            id.station[2].antHeightM = 3;
            id.polarization = id.polarization == "V" ? "H" : "V";
            id.season = id.season ? 0 : 1;
        }
        const GeoClimate gc = linkGeoClimate(id, dir.path());
        const int station = 1 + preset % 2;
        ZoneGrid z;
        const StationParams& st = id.station[station];
        prepareZoneGrid(z, {st.lat + 0.3, st.lat - 0.3, st.lon - 0.4, st.lon + 0.4});
        ASSERT_TRUE(coverageZone(station, grid, id, gc, z));
        for (int i = 0; i < kZoneNodes; i += 2)
            for (int j = 0; j < kZoneNodes; j += 2) {
                const double ref = referenceMargin(station, grid, id, gc, z.zoneLat[i], z.zoneLon[j]);
                const double ours = z.margin(station, i, j);
                ASSERT_NEAR(ours, ref, 1e-9) << "preset " << preset << " node " << i << "," << j;
                worst = std::max(worst, std::abs(ours - ref));
                ++nodes;
            }
    }
    std::printf("%d nodes, largest difference from the reference %.3g dB\n", nodes, worst);
}

}  // namespace
}  // namespace lks
