/*
 * Turns a sampled path profile and the entered station data into chart points, Fresnel-zone
 * obstruction, losses, margins and received levels for both directions. analysePath drives the
 * work: it checks the array lengths first, because the later steps index without bounds tests,
 * then builds one ChartGeometry that the chart, the obstruction and the loss model's distances
 * share. directionLosses runs once per direction and reads the potentials from the results, so
 * they have to be stored before it is called. Stations are numbered 1 and 2, while per-direction
 * arrays are indexed 0 and 1.
 */
#include "link/analysis.hpp"

#include <cmath>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "propagation/p2001.hpp"

namespace lks {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kLightSpeedMs = 299792458.0;
constexpr double kEarthDiameterKm = 12742.0;  // true Earth, no refraction factor

// Whole degrees 0 … 360 of a forward azimuth in radians.
double azimuthWholeDeg(double rad) {
    // A negative azimuth is moved up by a full turn: −π/2 becomes 3π/2, thus 270. A value just
    // below zero, such as −0.001 rad, gives 359.94 and rounds to 360, not 0.
    if (rad < 0) rad = kTwoPi + rad;
    return roundHalfEven(rad * kRadToDeg);
}

// Per-sample geometry of the profile chart and the obstruction (true Earth).
struct ChartGeometry {
    // x in km from station 1, the rest in metres; r1 belongs to station 1's frequency, r2 to
    // station 2's. Each vector holds intervals + 1 values, and index i means the same sample in
    // all of them.
    std::vector<double> x, los, r1, r2, bulge;
};

ChartGeometry chartGeometry(const PathProfile& p, double h1, double h2, double f1, double f2) {
    const int n = p.intervals;
    const double d = p.lengthKm;
    const bool degenerate = !(d > 0);
    ChartGeometry g;
    // N intervals have N + 1 samples. resize fills with zeros, which is what r1, r2 and bulge keep
    // when the stations coincide.
    const auto count = static_cast<std::size_t>(n) + 1;
    g.x.resize(count);
    g.los.resize(count);
    g.r1.resize(count);
    g.r2.resize(count);
    g.bulge.resize(count);
    const double t0 = p.terrain[0] + h1;
    const double rise = p.terrain[n] + h2 - p.terrain[0] - h1;
    for (int i = 0; i <= n; ++i) {
        const double x = i * d / n;
        g.x[i] = x;
        if (degenerate) {
            // Coincident stations: the sight line joins the two antenna tops;
            // no Fresnel zone, no bulge.
            g.los[i] = t0 + rise * i / n;
            continue;
        }
        g.los[i] = t0 + rise * x / d;
        double v = (d - x) * x;
        // The product is 0 at both stations, and rounding can push it slightly below. The tiny
        // floor keeps the square root real and the radius above zero.
        if (!(v > 0)) v = 1e-9;
        // First Fresnel zone radius, m (f in GHz, distances in km)
        g.r1[i] = std::sqrt(kLightSpeedMs / (f1 * d)) / 1000.0 * std::sqrt(v);
        // Halfway along 10 km at 6 GHz the first factor is about 2.235 and √(5·5) is 5, which
        // gives a radius of about 11.2 m.
        g.r2[i] = std::sqrt(kLightSpeedMs / (f2 * d)) / 1000.0 * std::sqrt(v);
        // Equals 1000·x·(d − x) / 12742 in metres: zero at both stations and largest midway, where
        // a 50 km path gets about 49 m.
        g.bulge[i] = (1.0 - x / d) * (1000.0 * d / kEarthDiameterKm) * x;
    }
    return g;
}

// The bulge is added to the ground so that the sight line can be drawn straight. Vegetation and
// buildings both start from the ground and are not stacked on each other. Points are appended, so
// the series have to be empty on entry.
void fillChart(ProfileChartData& c, const PathProfile& p, const ChartGeometry& g, double h1, double h2) {
    const int n = p.intervals;
    for (int i = 0; i <= n; ++i) {
        const double x = g.x[i];
        const double t = p.terrain[i] + g.bulge[i];
        c.fh1Series.push_back({x, g.los[i] - g.r1[i]});
        c.fh2Series.push_back({x, g.los[i] + g.r1[i]});
        c.fl1Series.push_back({x, g.los[i] - g.r2[i]});
        c.fl2Series.push_back({x, g.los[i] + g.r2[i]});
        c.hgtSeries.push_back({x, t});
        c.hlcSeries.push_back({x, t + p.vegetation[i]});
        c.hblSeries.push_back({x, t + p.buildings[i]});
        // This series skips samples outside zone 1, so its indexes do not line up with those of
        // the other series.
        if (p.zone12[i] == 1) c.hwaSeries.push_back({x, t});
    }
    const double d = p.lengthKm;
    c.h1antSeries = {{0, p.terrain[0]}, {0, p.terrain[0] + h1}};
    c.h2antSeries = {{d, p.terrain[n]}, {d, p.terrain[n] + h2}};
    c.hLOSSeries = {{0, p.terrain[0] + g.bulge[0] + h1}, {d, p.terrain[n] + g.bulge[n] + h2}};
}

// Fresnel-zone obstruction of one frequency: largest share in %, its sample,
// 0 and 0 when nothing intrudes.
void obstruction(const PathProfile& p, const ChartGeometry& g, const std::vector<double>& r, double& pct, int& index) {
    const int n = p.intervals;
    // The end samples keep share 0, so the maximum is at least 0 and negative shares, where the
    // zone is free, drop out.
    std::vector<double> share(static_cast<std::size_t>(n) + 1, 0.0);
    if (p.lengthKm > 0) {
        for (int i = 1; i < n; ++i) {
            // Height of the obstacle above the sight line, negative when below it. height12 is
            // without the bulge, so the bulge is added here.
            const double e = g.bulge[i] + p.height12[i] - g.los[i];
            // 0 at the zone's lower edge, 0.5 on the sight line, 1 at the upper edge, and more
            // above that. With a radius of 10 m and an obstacle 4 m below the line: (−4 + 10)·0.5
            // / 10 = 0.3, reported as 30 %.
            share[i] = (e + r[i]) * 0.5 / r[i];
        }
    }
    const MaxElem m = maxElemVector(share);
    pct = 100.0 * m.value;
    index = static_cast<int>(m.index);
    if (!(pct > 0)) {
        pct = 0;
        index = 0;
    }
}

// P.2001 sub-model 1 for one direction; the second run on the profile without
// vegetation gives the diffraction loss proper.
void directionLosses(int dir, const PathProfile& p, const PathProfile& bare, const std::vector<double>& x,
                     const InitialData& id, const GeoClimate& gc, const LossModel& lm, PathAnalysis& a) {
    LinkResults& r = a.results;
    const int rx = dir == kDir12 ? 2 : 1;
    const PathInput in = directionInput(p, x, id, dir);
    const LossTerms withVeg = all2001(in, gc);
    a.subModel1LossDb[dir] = withVeg.totalDb;
    // The full model runs whenever its maps are given, even if sub-model 1 was chosen, so that
    // subModel1Warning can compare the two. Without maps fullLossDb stays NaN.
    if (lm.fullMaps) {
        std::vector<std::uint8_t> zones;
        fullModelZones(in.distances, in.heights, in.zones, zones);
        a.fullLossDb[dir] = fullModelLbDb(fullPathInput(in, zones, linkEnds(id, dir)), gc, *lm.fullMaps);
    }
    // Only the total follows the chosen model, and with it the received level and margin. The
    // separate terms below come from the sub-model 1 run in either case.
    const double total = lm.full() ? a.fullLossDb[dir] : withVeg.totalDb;
    const double potential = r.potential(dir);
    r.totalLossDb[dir] = total;
    r.freeSpaceLossDb[dir] = withVeg.freeSpaceDb;
    r.diffractionWithVegDb[dir] = withVeg.diffractionDb;
    r.fadingDb[dir] = withVeg.fadeDb;
    r.atmosphereDb[dir] = withVeg.rainVapourWeight * (withVeg.vapourRainDb - withVeg.vapourDb) + withVeg.gasDb;
    // The potential already has the receiver's sensitivity subtracted, so adding it back leaves
    // power plus gains minus loss. With potential 170 dB, sensitivity −90 dBm and loss 130 dB the
    // level is −50 dBm and the margin 40 dB.
    r.rssiDbm[dir] = potential + id.station[rx].sensitivityDbm - total;

    // Of this second run only the diffraction term is used; the difference to the first run is the
    // share of the vegetation.
    const LossTerms withoutVeg = all2001(directionInput(bare, x, id, dir), gc);
    r.diffractionLossDb[dir] = withoutVeg.diffractionDb;
    r.vegetationLossDb[dir] = r.diffractionWithVegDb[dir] - r.diffractionLossDb[dir];
    // The bare profile can give the larger diffraction loss. The vegetation share is then set to 0
    // and the whole loss booked as diffraction, so the two parts still add up to
    // diffractionWithVegDb.
    if (r.vegetationLossDb[dir] < 0) {
        r.vegetationLossDb[dir] = 0;
        r.diffractionLossDb[dir] = r.diffractionWithVegDb[dir];
    }
    r.marginDb[dir] = potential - r.totalLossDb[dir];
}

}  // namespace

// The strict comparison keeps the first of equal maxima: {3, 7, 7} gives 7 at index 1. An empty
// span gives value 0 at index 0.
MaxElem maxElemVector(std::span<const double> values) {
    MaxElem m;
    if (values.empty()) return m;
    m.value = values[0];
    for (std::size_t i = 1; i < values.size(); ++i) {
        if (values[i] > m.value) {
            m.value = values[i];
            m.index = i;
        }
    }
    return m;
}

// With 20 dBm, two gains of 30 dBi and a sensitivity of −90 dBm: 20 + 30 + 30 + 90 = 170 dB.
double potentialDb(const InitialData& id, int dir) {
    const StationParams& tx = id.station[dir == kDir12 ? 1 : 2];
    const StationParams& rx = id.station[dir == kDir12 ? 2 : 1];
    return tx.txPowerDbm + tx.antGainDbi + rx.antGainDbi - rx.sensitivityDbm;
}

void checkProfileArrays(const PathProfile& p) {
    const auto n = static_cast<std::size_t>(p.intervals) + 1;
    // The interval count is tested first; at least one interval is needed because the sample
    // positions are divided by it.
    if (p.intervals < 1 || p.terrain.size() != n || p.vegetation.size() != n || p.buildings.size() != n ||
        p.zone12.size() != n || p.zone21.size() != n || p.height12.size() != n || p.height21.size() != n)
        throw Error("Профиль трассы не согласован: число интервалов " + std::to_string(p.intervals) +
                    " не соответствует длине массивов.");
}

PathInput directionInput(const PathProfile& p, std::span<const double> x, const InitialData& id, int dir, double h1,
                         double h2) {
    const std::size_t len = x.size();
    const bool forward = dir == kDir12;
    PathInput in;
    in.distances = x;
    // height21 and zone21 run from station 2, so sample 0 is at the transmitter in either
    // direction. x may be shorter than the profile but not longer, since first(len) requires that
    // many values.
    in.heights = std::span<const double>(forward ? p.height12 : p.height21).first(len);
    in.zones = std::span<const std::uint8_t>(forward ? p.zone12 : p.zone21).first(len);
    in.freqGHz = id.station[forward ? 1 : 2].freqGHz;
    in.txAntHeightM = forward ? h1 : h2;
    in.rxAntHeightM = forward ? h2 : h1;
    in.polarization = id.polarization;
    return in;
}

PathInput directionInput(const PathProfile& p, std::span<const double> x, const InitialData& id, int dir) {
    return directionInput(p, x, id, dir, id.station[1].antHeightM, id.station[2].antHeightM);
}

PathEnds linkEnds(const InitialData& id, int dir) {
    const StationParams& tx = id.station[dir == kDir12 ? 1 : 2];
    const StationParams& rx = id.station[dir == kDir12 ? 2 : 1];
    return {tx.lat, tx.lon, rx.lat, rx.lon, tx.antGainDbi, rx.antGainDbi};
}

PathProfile withoutVegetation(PathProfile p) {
    const int n = p.intervals;
    for (int i = 1; i < n; ++i) {
        p.height12[i] -= p.vegetation[i];
        // height21 is mirrored: its sample i is vegetation sample n − i, so with 10 intervals
        // height21[1] loses vegetation[9].
        p.height21[i] -= p.vegetation[n - i];
    }
    return p;
}

PathAnalysis analysePath(const PathProfile& p, const InitialData& id, const GeoClimate& gc, const LossModel& lm) {
    checkProfileArrays(p);
    // Without this check the total loss, margin and level would silently become NaN.
    if (lm.full() && !lm.fullMaps) throw Error("Карты полной модели ITU-R P.2001 не загружены.");
    const int n = p.intervals;
    const double d = p.lengthKm;
    const double h1 = id.station[1].antHeightM;
    const double h2 = id.station[2].antHeightM;

    PathAnalysis a;
    a.model = lm.model;
    const ChartGeometry g = chartGeometry(p, h1, h2, id.station[1].freqGHz, id.station[2].freqGHz);
    fillChart(a.chart, p, g, h1, h2);

    LinkResults& r = a.results;
    int idx12 = 0, idx21 = 0;
    obstruction(p, g, g.r1, r.overlapPct[kDir12], idx12);
    obstruction(p, g, g.r2, r.overlapPct[kDir21], idx21);
    r.overlapIndex = {idx12, idx21};
    r.overlapDistKm[kDir12] = r.overlapPct[kDir12] > 0 ? round001(idx12 * d / n) : 0.0;
    // The sample index counts from station 1, so it is turned round for the direction 2→1. On 10
    // km with 100 intervals, sample 30 lies 3 km from station 1 and 7 km from station 2.
    r.overlapDistKm[kDir21] = r.overlapPct[kDir21] > 0 ? round001((n - idx21) * d / n) : 0.0;

    r.potential12 = potentialDb(id, kDir12);
    r.potential21 = potentialDb(id, kDir21);

    r.pathLengthKm = d;
    if (d > 0) {
        r.azimuthDeg = {azimuthWholeDeg(p.azimuth12), azimuthWholeDeg(p.azimuth21)};
        // Slope between the antenna tops, metres over metres: 10 m of rise over 10 km is about
        // 0.057°.
        r.elevationDeg = std::atan((p.terrain[n] + h2 - p.terrain[0] - h1) / (1000.0 * d)) * kRadToDeg;
    }

    const PathProfile bare = withoutVegetation(p);
    directionLosses(kDir12, p, bare, g.x, id, gc, lm, a);
    // The same distances serve both directions, because evenly spaced samples lie at the same
    // distances from either end.
    directionLosses(kDir21, p, bare, g.x, id, gc, lm, a);
    return a;
}

std::optional<LinkWarning> subModel1Warning(const PathAnalysis& a) {
    // One direction is enough for the NaN test, since both are filled under the same condition in
    // directionLosses.
    if (a.model != PropagationModel::subModel1 || std::isnan(a.fullLossDb[kDir12])) return std::nullopt;
    return subModel1Warning(a.subModel1LossDb, a.fullLossDb);
}

}  // namespace lks
