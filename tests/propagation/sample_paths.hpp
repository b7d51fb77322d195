// Synthetic paths and climates for the model tests and benchmarks.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "propagation/geoclimate.hpp"
#include "propagation/p2001.hpp"

namespace lks::sample {

struct Profile {
    std::vector<double> d, h;
    std::vector<std::uint8_t> zone;
    PathInput input(double freqGHz, double txM, double rxM, const char* pol) const {
        return PathInput{d, h, zone, freqGHz, txM, rxM, pol};
    }
};

// n equally spaced points over lengthKm; heights base + ridge of ridgeM at
// the given fraction of the path, with a roll of rollM; water where seaFrom ≤ x.
inline Profile profile(int n, double lengthKm, double baseM, double ridgeM, double ridgeAt, double seaFrom = 2,
                       double rollM = 15) {
    Profile p;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / (n - 1);
        const double ridge = ridgeM * std::exp(-std::pow((x - ridgeAt) / 0.08, 2));
        p.d.push_back(lengthKm * x);
        p.h.push_back(baseM + ridge + rollM * std::sin(23 * x));
        p.zone.push_back(x >= seaFrom ? 1 : 4);
    }
    return p;
}

// The shortest profile: two inland points 5 km apart, 100 m and 400 m high.
inline Profile twoPoints() { return {{0, 5}, {100, 400}, {4, 4}}; }

// Availabilities (%) over the whole range, close on both sides of the median.
inline constexpr double kAvailabilitiesPct[] = {0.001, 1, 20, 49.99, 50, 50.01, 80, 99, 99.9, 99.99, 99.999};

// Map values of a wet sea climate, a temperate one and a dry one.
inline GeoMapValues wetMaps() { return {50.4, 1065.4, 0.223, 1.58, 6.93, 41.34, 13.33, 6.0, -229.7}; }
inline GeoMapValues temperateMaps() { return {33.4, 483.6, 0.264, 2.38, 4.19, 40.0, 12.0, 7.0, -268.1}; }
inline GeoMapValues tropicalMaps() { return {60.0, 2500.0, 0.6, 4.8, 20.0, 60.0, 20.0, 9.0, -400.0}; }
inline GeoMapValues dryMaps() { return {0.0, 0.0, 0.0, 3.67, 2.57, 48.9, 18.6, 13.9, -244.7}; }

}  // namespace lks::sample
