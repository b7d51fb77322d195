// Small hand-made links for the analysis, margin and run tests.
#pragma once
#include <cmath>
#include <vector>

#include "link/initial_data.hpp"
#include "link/profile.hpp"
#include "propagation/geoclimate.hpp"

namespace lks::fixture {

// Finite, plausible values of a temperate climate (the model only needs them consistent).
inline GeoClimate geoClimate() {
    GeoClimate g;
    g.pctLimited = 99.9;
    g.pctExceeded = 0.1;
    g.midLat = 55.5;
    g.midLon = 37.5;
    g.rainPr6 = 2.5;
    g.rainMt = 35;
    g.rainBeta = 0.25;
    g.isotherm0Km = 2.8;
    g.surfVapourGm3 = 7.5;
    g.dNdz01 = -350;
    g.earthRadiusKm = 1000247.0 / (157 - 40);
    g.curvaturePct = (157 + 150) / 1000247.0;
    g.earthRadiusPctKm = 1 / g.curvaturePct;
    return g;
}

// Two stations 10 km apart, 30 m antennas, 8 GHz.
inline InitialData link() {
    InitialData id;
    id.mapZoom = 11;
    for (int s = 1; s <= 2; ++s) {
        auto& st = id.station[s];
        st.freqGHz = s == 1 ? 8.0 : 8.2;
        st.txPowerDbm = 27;
        st.antHeightM = 30;
        st.antGainDbi = 38;
        st.sensitivityDbm = -85;
    }
    id.station[1].lat = 55.5;
    id.station[1].lon = 37.45;
    id.station[2].lat = 55.59;
    id.station[2].lon = 37.45;
    id.availabilityPct = 99.9;
    id.polarization = "V";
    id.stationName = {"", "A", "B"};
    return id;
}

// A profile of n intervals over lengthKm assembled as the profile builder
// does: clutter at the inner samples, bare terrain at the ends, reversed copy.
inline PathProfile profile(double lengthKm, int n, double terrainM = 100, double vegetationM = 0,
                           std::uint8_t zone = 4) {
    PathProfile p;
    p.lengthKm = lengthKm;
    p.intervals = n;
    p.stepKm = lengthKm / n;
    const auto count = static_cast<std::size_t>(n) + 1;
    p.terrain.assign(count, terrainM);
    p.vegetation.assign(count, vegetationM);
    p.buildings.assign(count, 0.0);
    p.sampleCover.assign(count, 11);
    p.zone12.assign(count, zone);
    p.sampleLat.assign(count, 55.5);
    p.sampleLon.assign(count, 37.45);
    return p;
}

// height12/height21/zone21 from terrain, vegetation, buildings and zone12.
inline void assemble(PathProfile& p) {
    const int n = p.intervals;
    const auto count = static_cast<std::size_t>(n) + 1;
    p.height12.assign(count, 0.0);
    for (int i = 0; i <= n; ++i)
        p.height12[i] = (i == 0 || i == n) ? p.terrain[i] : p.terrain[i] + p.vegetation[i] + p.buildings[i];
    p.height21.assign(count, 0.0);
    p.zone21.assign(count, 0);
    for (int i = 0; i <= n; ++i) {
        p.height21[i] = p.height12[n - i];
        p.zone21[i] = p.zone12[n - i];
    }
}

}  // namespace lks::fixture
