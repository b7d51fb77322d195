// The sampled great-circle path between two end points.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "link/initial_data.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

// The path is sampled about every 100 m: N = round(10 · length + 1) intervals.
inline constexpr double kProfileSamplesPerKm = 10.0;

struct PathProfile {
    double lengthKm = 0;
    std::int32_t intervals = 0;  // N; N + 1 samples
    double stepKm = 0;
    std::vector<double> sampleLat, sampleLon;  // degrees
    std::vector<double> terrain;               // m above sea level, + kind-3 obstacles
    std::vector<std::uint8_t> sampleCover;     // land-cover class
    std::vector<double> vegetation;            // m above terrain, + kind-1 obstacles
    std::vector<double> buildings;             // m above terrain, + kind-2 obstacles
    std::vector<std::uint8_t> zone12;          // 1 sea, 4 inland
    std::vector<double> height12;              // seen from the first end point
    std::vector<double> height21;              // reversed
    std::vector<std::uint8_t> zone21;
    double azimuth12 = 0;  // radians; only when computeAzimuths
    double azimuth21 = 0;
    // Samples outside the loaded grid (terrain taken from its edge); all of
    // them when no grid is loaded.
    std::size_t samplesOutsideArea = 0;
};

struct ProfileOptions {
    bool computeAzimuths = false;
    bool applyObstacles = false;
};

// What a coverage node needs of a profile without the user's obstacles:
// the same length, interval count, height12 and zone12 as samplePathProfile gives.
// The arrays keep their capacity between calls.
struct PathHeights {
    double lengthKm = 0;
    std::int32_t intervals = 0;
    std::vector<double> height12;
    std::vector<std::uint8_t> zone12;
    std::vector<double> sampleLat, sampleLon;  // working arrays: sample positions, degrees
    // sin and cos of the last latitudes of the two ends, kept between calls
    // (a raster's station and row stay the same from pixel to pixel)
    struct LatitudeTerms {
        double latDeg = std::numeric_limits<double>::quiet_NaN();
        double sinPhi = 0, cosPhi = 0;
    };
    LatitudeTerms end1, end2;
};
void profileHeights(const HeightGrid& grid, const InitialData& id, double lat1, double lon1, double lat2,
                    double lon2, PathHeights& out);

// Great-circle distance between two points, km (spherical Earth, 6371 km).
double greatCircleKm(double lat1, double lon1, double lat2, double lon2);
// The same with the sines and cosines of the latitudes given.
double greatCircleKm(double sinPhi1, double cosPhi1, double lon1, double sinPhi2, double cosPhi2, double lon2);

// Samples the path about every 100 m over the loaded grid; reads the season
// and the obstacle table of `id`.
PathProfile samplePathProfile(const HeightGrid& grid, const InitialData& id,
                       double lat1, double lon1, double lat2, double lon2,
                       const ProfileOptions& options);

}  // namespace lks
