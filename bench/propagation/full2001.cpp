// The whole of P.2001 against sub-model 1 alone, per evaluation, on four
// kinds of path: the two SG3 validation profiles (prof4, 89 km inland, and
// b2iseac, 235 km over the Irish Sea), a 50 km line-of-sight link and a
// 300 km sea path. One evaluation from scratch (p2001Full against all2001)
// and one more time percentage of a prepared path (FullLossDistribution
// against PathLossDistribution). And a coverage raster's pixels: many
// receivers around one transmitter, each path evaluated once, sub-model 1
// with its StationTerms against the full model with its FullStationTerms.
// The full model both as a whole (every sub-model's loss worked out) and for
// Lb alone (FullPathInput::lbOnly), as the link, zones and coverage ask it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "propagation/great_circle.hpp"
#include "propagation/p2001_detail.hpp"
#include "propagation/p2001_full.hpp"
#include "propagation/sample_paths.hpp"
#include "propagation/validation_examples.hpp"

namespace {

using namespace lks;

std::filesystem::path sharedDir() {
    if (const char* e = std::getenv("LKS_SHARED"); e && *e) return e;
    return LKS_DEFAULT_SHARED;
}

std::string geoDataPath() {
    if (const char* e = std::getenv("LKS_GEODATA"); e && *e) return std::string(e) + "/";
    return (sharedDir() / "GeoData").string() + "/";
}

const FullModelMaps* maps() {
    static const FullModelMaps* m = [] () -> const FullModelMaps* {
        try {
            return new FullModelMaps(loadFullModelMaps(geoDataPath()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return nullptr;
        }
    }();
    return m;
}

struct BenchPath {
    sample::Profile prof;
    FullPathInput in;
    double midLat = 0, midLon = 0;
    GeoMapValues mapValues;
    bool ok = false;
};

BenchPath validationPath(const std::string& name, double freqGHz, double txM, double rxM) {
    BenchPath b;
    const auto dir = sharedDir() / "p2001-validation";
    try {
        b.prof = validation::readProfile(dir / (name + "_profile.csv"));
    } catch (const std::exception&) {
        return b;
    }
    try {
    // The terminals and the mid-point from the first case of the table.
    std::ifstream res(dir / (name + "_results.csv"));
    std::string header, first;
    std::getline(res, header);
    std::getline(res, first);
    testcsv::Table t;
    t.header = testcsv::splitLine(header);
    t.rows.push_back(testcsv::splitLine(first));
    b.in.txLatDeg = t.number(0, "Phitn"), b.in.txLonDeg = t.number(0, "Phite");
    b.in.rxLatDeg = t.number(0, "Phirn"), b.in.rxLonDeg = t.number(0, "Phire");
    b.midLat = t.number(0, "Phimn"), b.midLon = t.number(0, "Phime");
    } catch (const std::exception&) {
        return b;
    }
    b.in.path = b.prof.input(freqGHz, txM, rxM, "V");
    b.mapValues = readGeoMaps(b.midLat, b.midLon, geoDataPath());
    b.ok = true;
    return b;
}

// kind: 0 prof4, 1 b2iseac, 2 a 50 km line-of-sight link over land, 3 a
// 300 km path over the sea. The inputs view the profiles where they are
// finally kept.
const BenchPath& path(int kind) {
    static const std::vector<BenchPath> paths = [] {
        std::vector<BenchPath> v;
        v.push_back(validationPath("prof4", 2, 35, 25));
        v.push_back(validationPath("b2iseac", 2, 60, 30));
        BenchPath los;
        los.prof = sample::profile(501, 50, 150, 0, 0.5, 2, 10);
        los.in.path = los.prof.input(11, 80, 80, "V");
        los.in.txLatDeg = 45, los.in.txLonDeg = 20, los.in.rxLatDeg = 45.4497, los.in.rxLonDeg = 20;
        los.midLat = 45.2249, los.midLon = 20;
        los.mapValues = sample::temperateMaps();
        los.ok = true;
        v.push_back(los);
        BenchPath sea;
        sea.prof = sample::profile(3001, 300, 0, 0, 0.5, 0.02, 0);
        sea.in.path = sea.prof.input(2, 40, 40, "V");
        sea.in.txLatDeg = 36, sea.in.txLonDeg = 15, sea.in.rxLatDeg = 36, sea.in.rxLonDeg = 18.3344;
        sea.midLat = 36.0152, sea.midLon = 16.6672;
        sea.mapValues = sample::wetMaps();
        sea.ok = true;
        v.push_back(sea);
        for (BenchPath& b : v) {
            b.in.path.distances = b.prof.d;
            b.in.path.heights = b.prof.h;
            b.in.path.zones = b.prof.zone;
        }
        return v;
    }();
    return paths[kind];
}

// The path's name, and whether it is in line of sight under median conditions.
std::string label(int kind, const GeoClimate& gc) {
    static const char* names[] = {"prof4", "b2iseac", "los50km", "sea300km"};
    P2001Detail x;
    all2001(path(kind).in.path, gc, &x);
    return std::string(names[kind]) + (x.geometry.losPath ? ", line of sight" : ", trans-horizon");
}

// One evaluation from scratch; arg 1: 0 sub-model 1, 1 the full model.
// full: 0 sub-model 1, 1 the full model, 2 the full model for Lb alone.
void BM_FromScratch(benchmark::State& state) {
    const BenchPath& b = path(static_cast<int>(state.range(0)));
    const bool full = state.range(1) >= 1;
    if (!b.ok || !maps()) return state.SkipWithError("validation tables or ITU maps not found (LKS_SHARED)");
    const GeoClimate gc = geoClimateFrom(99.9, b.midLat, b.midLon, b.mapValues);
    FullPathInput in = b.in;
    in.lbOnly = state.range(1) == 2;
    for (auto _ : state) {
        if (full)
            benchmark::DoNotOptimize(p2001Full(in, gc, *maps()));
        else
            benchmark::DoNotOptimize(all2001(b.in.path, gc));
    }
    state.SetLabel(label(static_cast<int>(state.range(0)), gc));
}

// One time percentage of a prepared path, cycling over twelve of them.
void BM_Distribution(benchmark::State& state) {
    const BenchPath& b = path(static_cast<int>(state.range(0)));
    const bool full = state.range(1) == 1;
    if (!b.ok || !maps()) return state.SkipWithError("validation tables or ITU maps not found (LKS_SHARED)");
    std::vector<GeoClimate> gcs;
    for (double a : {1.0, 10.0, 50.0, 80.0, 90.0, 99.0, 99.5, 99.9, 99.95, 99.99, 99.995, 99.999})
        gcs.push_back(geoClimateFrom(a, b.midLat, b.midLon, b.mapValues));
    const PathLossDistribution one(b.in.path, gcs[0]);
    const FullLossDistribution all(b.in, gcs[0], *maps());
    std::size_t i = 0;
    for (auto _ : state) {
        const GeoClimate& gc = gcs[i++ % gcs.size()];
        if (full)
            benchmark::DoNotOptimize(all.at(gc));
        else
            benchmark::DoNotOptimize(one.totalDb(gc));
    }
    state.SetLabel(label(static_cast<int>(state.range(0)), gcs[0]));
}

// The pixels of a coverage raster around the transmitter of the 50 km
// line-of-sight link: its profile cut to 1 … 50 km (every 0.5 km), each
// receiver where its cut ends, at as many bearings as the raster has pixels
// at that distance (in proportion to it: 1 at 2.5 km, 20 at 50 km). The
// run's geoclimate is the link's, as a coverage run reads it once.
struct CoveragePixels {
    std::vector<FullPathInput> pixels;
    GeoClimate gc;
    StationTerms terms1;
    FullStationTerms termsFull;
    int differing = 0;  // pixels whose Lb alone with the terms is not the full model's Lb without them
    int bounded = 0;    // pixels whose Lb alone needed no troposcatter segment rain
};

const CoveragePixels& coveragePixels() {
    static const CoveragePixels c = [] {
        CoveragePixels c;
        const BenchPath& los = path(2);
        c.gc = geoClimateFrom(99.9, los.midLat, los.midLon, los.mapValues);
        constexpr double kDeg = 3.14159265358979323846 / 180;
        for (std::size_t n = 10; n < los.prof.d.size(); n += 5) {  // n intervals of 0.1 km
            const int bearings = std::max<int>(1, static_cast<int>(n / 25));
            for (int b = 0; b < bearings; ++b) {
                GreatCirclePath bearing;
                bearing.tx = {los.in.txLatDeg, los.in.txLonDeg};
                bearing.sinTxLat = std::sin(bearing.tx.latDeg * kDeg);
                bearing.cosTxLat = std::cos(bearing.tx.latDeg * kDeg);
                bearing.bearingDeg = 360.0 * b / bearings + 0.37 * n;
                bearing.sinBearing = std::sin(bearing.bearingDeg * kDeg);
                bearing.cosBearing = std::cos(bearing.bearingDeg * kDeg);
                FullPathInput in = los.in;
                in.path.distances = std::span(los.prof.d).first(n + 1);
                in.path.heights = std::span(los.prof.h).first(n + 1);
                in.path.zones = std::span(los.prof.zone).first(n + 1);
                const GeoPoint rx = greatCirclePoint(bearing, los.prof.d[n]);
                in.rxLatDeg = rx.latDeg, in.rxLonDeg = rx.lonDeg;
                c.pixels.push_back(in);
            }
        }
        c.terms1 = stationTerms(los.in.path.freqGHz, los.in.path.polarization, c.gc);
        c.termsFull = fullStationTerms(los.in, c.gc, *maps());
        for (FullPathInput in : c.pixels) {
            const double plain = p2001Full(in, c.gc, *maps()).Lb;
            in.stationTerms = &c.termsFull;
            in.lbOnly = true;
            const FullLoss lean = p2001Full(in, c.gc, *maps());
            if (!(lean.Lb == plain)) ++c.differing;
            if (lean.lbm3LowerBound) ++c.bounded;
        }
        return c;
    }();
    return c;
}

// One pixel; arg: 0 sub-model 1 with StationTerms, 1 the full model with
// FullStationTerms, 2 the same for Lb alone (as a coverage run asks it).
void BM_CoveragePixel(benchmark::State& state) {
    if (!maps()) return state.SkipWithError("ITU maps not found (LKS_GEODATA)");
    const bool full = state.range(0) >= 1;
    const CoveragePixels& c = coveragePixels();
    std::vector<FullPathInput> pixels = c.pixels;
    for (FullPathInput& in : pixels) {
        in.path.stationTerms = &c.terms1;
        in.stationTerms = &c.termsFull;
        in.lbOnly = state.range(0) == 2;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const FullPathInput& in = pixels[i++ % pixels.size()];
        if (full)
            benchmark::DoNotOptimize(p2001Full(in, c.gc, *maps()));
        else
            benchmark::DoNotOptimize(all2001(in.path, c.gc));
    }
    state.counters["pixels"] = static_cast<double>(pixels.size());
    state.counters["pixels_differing"] = c.differing;
    state.counters["pixels_without_segment_rain"] = c.bounded;
}

}  // namespace

BENCHMARK(BM_FromScratch)->ArgNames({"path", "full"})->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Distribution)->ArgNames({"path", "full"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoveragePixel)->ArgNames({"full"})->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
