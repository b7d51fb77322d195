#include "link/profile.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/cpu_dispatch.hpp"
#include "common/error.hpp"
#include "common/numbers.hpp"

#if LKS_SIMD_HAS_AVX2_BUILD
#include <immintrin.h>
#endif

namespace lks {

namespace {

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-9;
constexpr double kWinterFactor = 0.8;
constexpr double kEdgeSlack = 1e-6;  // grid steps: rounding at the grid's edge is inside

// Clutter of a land-cover class: vegetation (summer), whether it shrinks in
// winter, building height.
struct Clutter {
    double vegetationM;
    bool seasonal;
    double buildingsM;
};

constexpr std::array<Clutter, 16> kClutter = {{
    {0, false, 0},       // 0 water
    {15, false, 0},      // 1 evergreen needle-leaf forest
    {15, false, 0},      // 2 evergreen broad-leaf forest
    {15, true, 0},       // 3 deciduous needle-leaf forest
    {9, true, 0},        // 4 deciduous broad-leaf forest
    {10.5, true, 0},     // 5 mixed forest
    {7, true, 0},        // 6 woodland
    {0.5, true, 0},      // 7 wooded grassland
    {0.1, true, 0},      // 8 closed shrubland
    {0.1, true, 0},      // 9 open shrubland
    {0.05, false, 0},    // 10 grassland
    {0.05, false, 0},    // 11 cropland
    {0.01, false, 0},    // 12 bare ground
    {0, false, 10},      // 13 low buildings
    {0, false, 30},      // 14 high buildings
    {0, false, 0},       // 15 no data
}};

double clampUnit(double v) { return std::clamp(v, -1.0, 1.0); }

// floor(v) for 0 ≤ v < 2^31 without a library call.
inline double floorNonNegative(double v) { return static_cast<double>(static_cast<std::int32_t>(v)); }

// Nearest integer, halves to even, for 0 ≤ v < 2^52 without a library call:
// adding and taking away 2^52 rounds in the default rounding mode.
inline double roundNonNegative(double v) {
    constexpr double kTwo52 = 4503599627370496.0;
    return (v + kTwo52) - kTwo52;
}

// Bilinear terrain height; indexes clamped into the grid, so a point outside
// is extrapolated from the edge cell. The clamps are minima and maxima, so
// the lookup does not branch.
double bilinearHeight(const HeightGrid& g, double r, double c) {
    // clamp(floor(r), 0, span - 1) = floor(clamp(r, 0, span - 1))
    const double r0 = floorNonNegative(std::min(std::max(r, 0.0), g.rowSpan - 1.0));
    const double c0 = floorNonNegative(std::min(std::max(c, 0.0), g.colSpan - 1.0));
    const double r1 = r0 + 1, c1 = c0 + 1;
    const std::size_t stride = static_cast<std::size_t>(g.colSpan) + 1;
    const std::int16_t* p = g.terrainHeight.data() + static_cast<std::size_t>(r0) * stride + static_cast<std::size_t>(c0);
    return p[0] * (r1 - r) * (c1 - c) + p[stride] * (r - r0) * (c1 - c) + p[1] * (r1 - r) * (c - c0) +
           p[stride + 1] * (r - r0) * (c - c0);
}

// Nearest grid node (halves to even), clamped into the grid.
std::uint8_t nearestCover(const HeightGrid& g, double r, double c) {
    // clamp(round(r), 0, span) = round(clamp(r, 0, span))
    const double rr = roundNonNegative(std::min(std::max(r, 0.0), static_cast<double>(g.rowSpan)));
    const double cc = roundNonNegative(std::min(std::max(c, 0.0), static_cast<double>(g.colSpan)));
    return g.cover(static_cast<int>(rr), static_cast<int>(cc));
}

// Sample index of a distance along the path (halves to even), kept within
// -1 .. N + 1 so that it converts safely.
long sampleIndex(double km, double stepKm, int n) {
    if (!(stepKm > 0)) return km > 0 ? n + 1 : (km < 0 ? -1 : 0);
    const double v = roundHalfEven(km / stepKm);
    if (!(v >= -1)) return -1;
    if (v > n + 1) return n + 1;
    return static_cast<long>(v);
}

}  // namespace

double greatCircleKm(double sinPhi1, double cosPhi1, double lon1, double sinPhi2, double cosPhi2, double lon2) {
    const double dLam = lon2 * kDegToRad - lon1 * kDegToRad;
    return kEarthRadiusKm * std::acos(clampUnit(sinPhi1 * sinPhi2 + cosPhi1 * cosPhi2 * std::cos(dLam)));
}

double greatCircleKm(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * kDegToRad, phi2 = lat2 * kDegToRad;
    return greatCircleKm(std::sin(phi1), std::cos(phi1), lon1, std::sin(phi2), std::cos(phi2), lon2);
}

namespace {

// sin a and cos a for 0 ≤ a ≤ kSeriesMaxAngle by their Taylor series: the
// tail is worked out apart and added last, so the result is the correctly
// rounded value in all but about one case in a million (as the library's).
constexpr double kSeriesMaxAngle = 0.2;  // rad, 1274 km: the terms left out are below 1e-21

inline void sinCosSeries(double a, double& sinA, double& cosA) {
    const double a2 = a * a;
    const double sinTail =
        a2 * (1.0 / 6 -
              a2 * (1.0 / 120 -
                    a2 * (1.0 / 5040 - a2 * (1.0 / 362880 - a2 * (1.0 / 39916800 - a2 * (1.0 / 6227020800))))));
    const double cosTail =
        a2 * (1.0 / 2 -
              a2 * (1.0 / 24 -
                    a2 * (1.0 / 720 -
                          a2 * (1.0 / 40320 - a2 * (1.0 / 3628800 - a2 * (1.0 / 479001600 - a2 * (1.0 / 87178291200)))))));
    sinA = a - a * sinTail;
    cosA = 1 - cosTail;
}

// One anchor of a great circle and the sampling it steps along.
struct AnchoredArc {
    int first;  // index of the anchor sample
    double stepKm;
    double sinPhi1, cosPhi1, sinTheta, cosTheta, lam1;  // path start and bearing
    double zk, xk, yk, rhok;                            // sin φ, horizontal components, cos φ
    double latK, lonK;                                  // rad, rounded; longitude from the start
    double latLow, lonLow;                              // what the rounding left out
};

// Samples first … first + count - 1 from their anchor, the way the direct
// formula computes them: the same sin a, cos a (by series) and the same sin φ
// and horizontal components; then φ - φk and λ - λk as arcsine and arctangent
// series of small quantities worked out without cancellation, added to the
// anchor's angles carried to extra precision. So the sum is rounded once,
// like the library's arcsine and arctangent, though not always to the same
// double (see `positions`). The caller checks that the angles stay within the
// series' range. Plain arithmetic only, so the AVX2 and the baseline builds
// give the same bits.
template <class Isa>
inline void positionsFromAnchorRun(const AnchoredArc& g, int count, double* lat, double* lon) {
    const double sp1 = g.sinPhi1, cp1 = g.cosPhi1, st = g.sinTheta, ct = g.cosTheta, l1 = g.lam1;
    const double zk = g.zk, xk = g.xk, yk = g.yk, rhok = g.rhok;
    const double latK = g.latK, lonK = g.lonK, latLow = g.latLow, lonLow = g.lonLow;
    for (int j = 0; j < count; ++j) {
        const double a = static_cast<double>(g.first + j) * g.stepKm / kEarthRadiusKm;
        double sinA, cosA;
        sinCosSeries(a, sinA, cosA);
        const double z = std::min(std::max(sp1 * cosA + cp1 * sinA * ct, -1.0), 1.0);
        const double y = st * sinA * cp1;
        const double x = cosA - sp1 * z;
        const double rho = std::sqrt((1 - z) * (1 + z));
        // sin(φ - φk) = z ρk - ρ zk = (z - zk) (ρk + zk (z + zk) / (ρk + ρ)) and
        // tan(λ - λk) = (y xk - x yk) / (x xk + y yk), where y xk - x yk =
        // (y - yk) xk - (x - xk) yk; the differences are exact
        const double s = (z - zk) * (rhok + zk * (z + zk) / (rhok + rho));
        const double t = ((y - yk) * xk - (x - xk) * yk) / (x * xk + y * yk);
        const double s2 = s * s, t2 = t * t;
        const double dLat = s + s * s2 * (1.0 / 6 + s2 * (3.0 / 40 + s2 * (5.0 / 112 + s2 * (35.0 / 1152))));
        const double dLon = t - t * t2 * (1.0 / 3 - t2 * (1.0 / 5 - t2 * (1.0 / 7 - t2 * (1.0 / 9))));
        lat[j] = (latK + (latLow + dLat)) * kRadToDeg;
        lon[j] = ((lonK + (lonLow + dLon)) + l1) * kRadToDeg;
    }
}

LKS_SIMD_DISPATCH(positionsFromAnchor, void(const AnchoredArc&, int, double*, double*), positionsFromAnchorRun);

// The great circle from the first end point and the sampling of one path.
struct PathSampler {
    double lam1 = 0, sinPhi1 = 0, cosPhi1 = 0;
    double sinTheta = 0, cosTheta = 0;
    double lengthKm = 0, stepKm = 0;
    int n = 0;
    double winterScale = 1;
    bool haveGrid = false;

    struct Sample {
        double lat, lon, terrain, vegetation, buildings;
        std::uint8_t cover, zone;
        bool outside;
    };

    // Position of sample i on the great circle, degrees: the direct formula.
    void position(std::size_t i, double& lat, double& lon) const {
        const double a = static_cast<double>(i) * stepKm / kEarthRadiusKm;
        const double sinA = std::sin(a), cosA = std::cos(a);
        const double sinPhi = clampUnit(sinPhi1 * cosA + cosPhi1 * sinA * cosTheta);
        const double y = sinTheta * sinA * cosPhi1;
        const double x = cosA - sinPhi1 * sinPhi;
        lat = std::asin(sinPhi) * kRadToDeg;
        lon = (std::atan2(y, x) + lam1) * kRadToDeg;
    }

    // Positions of samples 0 … count - 1 as the direct formula (`position`)
    // gives them, without its four library calls per sample: sine and cosine
    // by series, arcsine and arctangent from an anchor every kAnchorStride
    // samples (see positionsFromAnchor). Most are the same doubles; about
    // 0.2 % of the samples of paths up to 100 km (1.5 % on longer ones) are
    // one unit in the last place of the angle, or of its sine, away. Near a
    // pole, where longitude runs fast, the anchors come closer; beyond
    // 1274 km the direct formula itself.
    void positions(std::size_t count, double* lat, double* lon) const {
        for (std::size_t k = 0; k < count; k += kAnchorStride)
            anchoredPositions(k, std::min(kAnchorStride, count - k), lat + k, lon + k);
    }

    static constexpr std::size_t kAnchorStride = 128;

    void anchoredPositions(std::size_t k, std::size_t m, double* lat, double* lon) const {
        if (anchoredBlock(k, m, lat, lon)) return;
        if (m > 8) {
            const std::size_t half = m / 2;
            anchoredPositions(k, half, lat, lon);
            anchoredPositions(k + half, m - half, lat + half, lon + half);
            return;
        }
        for (std::size_t j = 0; j < m; ++j) position(k + j, lat[j], lon[j]);
    }

    // Samples k … k + m - 1 from the anchor k; false when an angle could be
    // too large for the series (a long path, or near a pole) or the path is
    // not finite.
    bool anchoredBlock(std::size_t k, std::size_t m, double* lat, double* lon) const {
        constexpr double kSeriesLimit = 1e-2;  // rad: the arcsine and arctangent series are exact to 1e-21 there
        const int first = static_cast<int>(k), count = static_cast<int>(m);
        const double ak = static_cast<double>(first) * stepKm / kEarthRadiusKm;
        const double aLast = static_cast<double>(first + count - 1) * stepKm / kEarthRadiusKm;
        if (!(aLast <= kSeriesMaxAngle)) return false;
        double sinAk, cosAk;
        sinCosSeries(ak, sinAk, cosAk);
        const double zk = clampUnit(sinPhi1 * cosAk + cosPhi1 * sinAk * cosTheta);
        const double yk = sinTheta * sinAk * cosPhi1;
        const double xk = cosAk - sinPhi1 * zk;
        const double rhok = std::sqrt((1 - zk) * (1 + zk));  // cos of the anchor's latitude
        // |φ - φk| ≤ δ and |λ - λk| ≤ δ / cos φ, with cos φ ≥ ρk - δ
        const double dMax = aLast - ak;
        if (!(dMax < 0.5 * kSeriesLimit * (rhok - dMax))) return false;
        const double latK = std::asin(zk);
        const double lonK = std::atan2(yk, xk);
        // The anchor's angles to extended precision: the parts below the
        // last place of latK and lonK.
        const double latLow = static_cast<double>(std::asin(static_cast<long double>(zk)) - latK);
        const double lonLow =
            static_cast<double>(std::atan2(static_cast<long double>(yk), static_cast<long double>(xk)) - lonK);
        const AnchoredArc arc{first, stepKm, sinPhi1, cosPhi1, sinTheta, cosTheta, lam1,
                              zk, xk, yk, rhok, latK, lonK, latLow, lonLow};
        positionsFromAnchor(arc, count, lat, lon);
        return true;
    }

    // Fractional row and column of a position in the grid.
    static void gridPosition(const HeightGrid& grid, double lat, double lon, double& r, double& c) {
        r = (lat - grid.gridSouth) * kGridStepsPerDegree;
        c = (lon - grid.gridWest) * kGridStepsPerDegree;
    }

    // Clutter and radio-climatic zone (P.2001: 1 sea, 4 inland) of a land-cover class.
    void clutter(Sample& o) const {
        o.zone = o.cover == 0 ? 1 : 4;
        if (o.cover < kClutter.size()) {
            const Clutter& k = kClutter[o.cover];
            o.vegetation = k.seasonal ? k.vegetationM * winterScale : k.vegetationM;
            o.buildings = k.buildingsM;
        }
    }

    // The sample at a position: terrain, land cover, clutter and zone code.
    Sample at(const HeightGrid& grid, double lat, double lon) const {
        Sample o{};
        o.lat = lat;
        o.lon = lon;

        // Terrain and land cover from the grid; without a grid, sea level and water
        o.outside = !haveGrid;
        if (haveGrid) {
            double r, c;
            gridPosition(grid, o.lat, o.lon, r, c);
            o.outside = !(r >= -kEdgeSlack && r <= grid.rowSpan + kEdgeSlack && c >= -kEdgeSlack &&
                          c <= grid.colSpan + kEdgeSlack);
            o.terrain = bilinearHeight(grid, r, c);
            o.cover = nearestCover(grid, r, c);
        }
        clutter(o);
        return o;
    }
};

// The four heights around each of `m` cells whose lower corners are `at`.
void readCornersScalar(const std::int16_t* height, int stride, const int* at, int m, double* h00, double* h01,
                       double* h10, double* h11) {
    for (int k = 0; k < m; ++k) {
        const std::int16_t* p = height + at[k];
        h00[k] = p[0];
        h01[k] = p[1];
        h10[k] = p[stride];
        h11[k] = p[stride + 1];
    }
}

#if LKS_SIMD_HAS_AVX2_BUILD
// The same with AVX2 gathers: one 32-bit read holds a corner and its east
// neighbour (little-endian: the corner in the low half).
[[gnu::target("avx2"), gnu::flatten]]
void readCornersAvx2(const std::int16_t* height, int stride, const int* at, int m, double* h00, double* h01,
                     double* h10, double* h11) {
    int k = 0;
    for (; k + 4 <= m; k += 4) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
        const __m128i south = _mm_i32gather_epi32(reinterpret_cast<const int*>(height), cells, 2);
        const __m128i north = _mm_i32gather_epi32(reinterpret_cast<const int*>(height + stride), cells, 2);
        _mm256_storeu_pd(h00 + k, _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(south, 16), 16)));
        _mm256_storeu_pd(h01 + k, _mm256_cvtepi32_pd(_mm_srai_epi32(south, 16)));
        _mm256_storeu_pd(h10 + k, _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(north, 16), 16)));
        _mm256_storeu_pd(h11 + k, _mm256_cvtepi32_pd(_mm_srai_epi32(north, 16)));
    }
    readCornersScalar(height, stride, at + k, m - k, h00 + k, h01 + k, h10 + k, h11 + k);
}

#endif

// The loaded grid as the lookups of a profile need it.
struct GridView {
    const std::int16_t* height;
    const std::uint8_t* cover;
    int stride;                      // nodes per row
    double south, west;              // degrees, of node (0, 0)
    double lastCellRow, lastCellCol;  // span - 1: the last cell's lower corner
    double rowSpan, colSpan;
};

// Clutter of the land-cover classes by slot (codes past the last class share
// its final slot): vegetation, buildings, radio-climatic zone.
struct ClutterTable {
    static constexpr std::size_t kSlots = 17;
    double vegetation[kSlots], buildings[kSlots];
    std::uint8_t zone[kSlots];
};

// Height (terrain + clutter) and zone of each sample at (lat, lon), as `at`
// computes them one at a time: the grid position, the bilinear terrain
// height, the nearest land-cover node; the end samples on bare ground. A
// block of samples at a time, in loops the compiler vectorises (AVX2 or
// baseline build, chosen at run time).
template <class Isa>
inline void gridSamplesRun(const GridView& g, const ClutterTable& clutter, const double* __restrict lat,
                           const double* __restrict lon, int count, double* __restrict height12,
                           std::uint8_t* __restrict zone12) {
    const std::int16_t* height = g.height;
    const std::uint8_t* classes = g.cover;
    const int stride = g.stride;
    const double south = g.south, west = g.west;
    const double lastRow = g.lastCellRow, lastCol = g.lastCellCol, rowSpan = g.rowSpan, colSpan = g.colSpan;
    constexpr int kBlock = 64;
    int at[kBlock], nearest[kBlock];
    double row[kBlock], col[kBlock], r0[kBlock], c0[kBlock], terrain[kBlock];
    double h00[kBlock], h10[kBlock], h01[kBlock], h11[kBlock];
    for (int b = 0; b < count; b += kBlock) {
        const int m = std::min(kBlock, count - b);
        // grid positions, cells and nearest nodes (vectorised)
        for (int k = 0; k < m; ++k) {
            const double r = (lat[b + k] - south) * kGridStepsPerDegree;
            const double c = (lon[b + k] - west) * kGridStepsPerDegree;
            row[k] = r;
            col[k] = c;
            const int ri = static_cast<int>(std::min(std::max(r, 0.0), lastRow));
            const int ci = static_cast<int>(std::min(std::max(c, 0.0), lastCol));
            r0[k] = ri;
            c0[k] = ci;
            at[k] = ri * stride + ci;
            const int rn = static_cast<int>(roundNonNegative(std::min(std::max(r, 0.0), rowSpan)));
            const int cn = static_cast<int>(roundNonNegative(std::min(std::max(c, 0.0), colSpan)));
            nearest[k] = rn * stride + cn;
        }
#if LKS_SIMD_HAS_AVX2_BUILD
        if constexpr (Isa::kAvx2) readCornersAvx2(height, stride, at, m, h00, h01, h10, h11);
        else
#endif
            readCornersScalar(height, stride, at, m, h00, h01, h10, h11);
        // the interpolation (vectorised)
        for (int k = 0; k < m; ++k) {
            const double r = row[k], c = col[k];
            const double r1 = r0[k] + 1, c1 = c0[k] + 1;
            terrain[k] = h00[k] * (r1 - r) * (c1 - c) + h10[k] * (r - r0[k]) * (c1 - c) +
                         h01[k] * (r1 - r) * (c - c0[k]) + h11[k] * (r - r0[k]) * (c - c0[k]);
        }
        // the land cover and its clutter
        for (int k = 0; k < m; ++k) {
            const std::size_t slot = std::min<std::size_t>(classes[nearest[k]], ClutterTable::kSlots - 1);
            height12[b + k] = terrain[k] + clutter.vegetation[slot] + clutter.buildings[slot];
            zone12[b + k] = clutter.zone[slot];
        }
        // antennas on bare ground
        if (b == 0) height12[0] = terrain[0];
        if (b + m == count) height12[count - 1] = terrain[m - 1];
    }
}

LKS_SIMD_DISPATCH(gridSamples,
                  void(const GridView&, const ClutterTable&, const double*, const double*, int, double*, std::uint8_t*),
                  gridSamplesRun);

struct PathStart {
    PathSampler sampler;
    double sinPhi2 = 0, cosPhi2 = 0, sinDLam = 0, cosDLam = 0;
};

// sin and cos of a latitude, from `kept` when it holds the same latitude.
void latitudeTerms(double latDeg, PathHeights::LatitudeTerms* kept, double& sinPhi, double& cosPhi) {
    if (kept && kept->latDeg == latDeg) {
        sinPhi = kept->sinPhi;
        cosPhi = kept->cosPhi;
        return;
    }
    const double phi = latDeg * kDegToRad;
    sinPhi = std::sin(phi);
    cosPhi = std::cos(phi);
    if (kept) *kept = {latDeg, sinPhi, cosPhi};
}

PathStart startPath(const HeightGrid& grid, const InitialData& id, double lat1, double lon1, double lat2,
                    double lon2, PathHeights* kept = nullptr) {
    if (!std::isfinite(lat1) || !std::isfinite(lon1) || !std::isfinite(lat2) || !std::isfinite(lon2))
        throw Error("Недопустимые координаты концов трассы.");
    PathStart ps;
    PathSampler& sm = ps.sampler;
    // Great-circle distance
    const double lam1 = lon1 * kDegToRad, lam2 = lon2 * kDegToRad;
    const double dLam = lam2 - lam1;
    sm.lam1 = lam1;
    latitudeTerms(lat1, kept ? &kept->end1 : nullptr, sm.sinPhi1, sm.cosPhi1);
    latitudeTerms(lat2, kept ? &kept->end2 : nullptr, ps.sinPhi2, ps.cosPhi2);
    ps.cosDLam = std::cos(dLam);
    ps.sinDLam = std::sin(dLam);
    const double delta = std::acos(clampUnit(sm.sinPhi1 * ps.sinPhi2 + sm.cosPhi1 * ps.cosPhi2 * ps.cosDLam));
    sm.lengthKm = kEarthRadiusKm * delta;

    // About 10 intervals per km
    sm.n = static_cast<int>(roundHalfEven(sm.lengthKm * kProfileSamplesPerKm + 1));
    sm.stepKm = sm.lengthKm / sm.n;

    // Initial bearing; undefined for coincident or antipodal points
    const double by = ps.sinDLam * ps.cosPhi2 * sm.cosPhi1;
    const double bx = ps.sinPhi2 - sm.sinPhi1 * std::cos(delta);
    const double theta = (std::fabs(by) < kTiny && std::fabs(bx) < kTiny) ? 0.0 : std::atan2(by, bx);
    sm.sinTheta = std::sin(theta);
    sm.cosTheta = std::cos(theta);
    sm.winterScale = id.winter() ? kWinterFactor : 1.0;
    sm.haveGrid = !grid.empty() && grid.rowSpan >= 1 && grid.colSpan >= 1;
    return ps;
}

}  // namespace

void profileHeights(const HeightGrid& grid, const InitialData& id, double lat1, double lon1, double lat2,
                    double lon2, PathHeights& out) {
    const PathSampler sm = startPath(grid, id, lat1, lon1, lat2, lon2, &out).sampler;
    out.lengthKm = sm.lengthKm;
    out.intervals = sm.n;
    const std::size_t count = static_cast<std::size_t>(sm.n) + 1;
    out.height12.resize(count);
    out.zone12.resize(count);
    out.sampleLat.resize(count);
    out.sampleLon.resize(count);
    double* lat = out.sampleLat.data();
    double* lon = out.sampleLon.data();
    sm.positions(count, lat, lon);
    if (!sm.haveGrid) {
        for (std::size_t i = 0; i < count; ++i) {
            const PathSampler::Sample smp = sm.at(grid, lat[i], lon[i]);
            out.height12[i] = smp.terrain + smp.vegetation + smp.buildings;
            out.zone12[i] = smp.zone;
            if (i == 0 || i == count - 1) out.height12[i] = smp.terrain;  // antennas on bare ground
        }
        return;
    }
    // The same samples as `at`: the positions first, then the grid reads,
    // which no longer wait on one another, with the clutter of each class
    // from a table.
    static_assert(ClutterTable::kSlots == kClutter.size() + 1);
    ClutterTable table;
    for (std::size_t k = 0; k < ClutterTable::kSlots; ++k) {
        PathSampler::Sample smp{};
        smp.cover = static_cast<std::uint8_t>(k);
        sm.clutter(smp);
        table.vegetation[k] = smp.vegetation;
        table.buildings[k] = smp.buildings;
        table.zone[k] = smp.zone;
    }
    const GridView view{grid.terrainHeight.data(),         grid.landCover.data(),
                        grid.colSpan + 1,                     static_cast<double>(grid.gridSouth),
                        static_cast<double>(grid.gridWest),   grid.rowSpan - 1.0,
                        grid.colSpan - 1.0,        static_cast<double>(grid.rowSpan), static_cast<double>(grid.colSpan)};
    gridSamples(view, table, lat, lon, static_cast<int>(count), out.height12.data(), out.zone12.data());
}

PathProfile samplePathProfile(const HeightGrid& grid, const InitialData& id, double lat1, double lon1, double lat2,
                       double lon2, const ProfileOptions& options) {
    const PathStart ps = startPath(grid, id, lat1, lon1, lat2, lon2);
    const PathSampler& sm = ps.sampler;
    const double sinPhi1 = sm.sinPhi1, cosPhi1 = sm.cosPhi1;
    const double sinPhi2 = ps.sinPhi2, cosPhi2 = ps.cosPhi2;
    const double sinDLam = ps.sinDLam, cosDLam = ps.cosDLam;
    const double s = sm.winterScale;

    PathProfile p;
    p.lengthKm = sm.lengthKm;
    const int n = sm.n;
    p.intervals = n;
    p.stepKm = sm.stepKm;

    const std::size_t count = static_cast<std::size_t>(n) + 1;
    p.sampleLat.assign(count, 0);
    p.sampleLon.assign(count, 0);
    p.terrain.assign(count, 0);
    p.sampleCover.assign(count, 0);
    p.vegetation.assign(count, 0);
    p.buildings.assign(count, 0);
    p.zone12.assign(count, 0);
    p.height12.assign(count, 0);
    p.height21.assign(count, 0);
    p.zone21.assign(count, 0);

    sm.positions(count, p.sampleLat.data(), p.sampleLon.data());
    for (std::size_t i = 0; i < count; ++i) {
        const PathSampler::Sample smp = sm.at(grid, p.sampleLat[i], p.sampleLon[i]);
        p.sampleLat[i] = smp.lat;
        p.sampleLon[i] = smp.lon;
        if (smp.outside) ++p.samplesOutsideArea;
        p.terrain[i] = smp.terrain;
        p.sampleCover[i] = smp.cover;
        p.zone12[i] = smp.zone;
        p.vegetation[i] = smp.vegetation;
        p.buildings[i] = smp.buildings;
    }

    if (options.computeAzimuths) {
        p.azimuth12 = std::atan2(sinDLam * cosPhi2, cosPhi1 * sinPhi2 - sinPhi1 * cosPhi2 * cosDLam);
        p.azimuth21 = std::atan2(sinDLam * cosPhi1, sinPhi2 * cosPhi1 * cosDLam - cosPhi2 * sinPhi1) + kPi;
    }

    if (options.applyObstacles) {
        const ObstacleTable& t = id.obstacles;
        for (int row = 0; row < ObstacleTable::kRows; ++row) {
            if (!(t.start[row] < t.end[row])) continue;
            const long i0 = std::max(sampleIndex(t.start[row], p.stepKm, n), 0L);
            const long i1 = std::min(sampleIndex(t.end[row], p.stepKm, n), static_cast<long>(n));
            const double h = t.height[row];
            const double kind = t.kind[row];
            for (long i = i0; i <= i1; ++i) {
                if (kind == 1) p.vegetation[i] += h * s;
                else if (kind == 2) p.buildings[i] += h;
                else if (kind == 3) p.terrain[i] += h;
            }
        }
    }

    // Antennas stand on bare ground at both ends
    for (std::size_t i = 0; i < count; ++i) p.height12[i] = p.terrain[i] + p.vegetation[i] + p.buildings[i];
    p.height12[0] = p.terrain[0];
    p.height12[n] = p.terrain[n];
    for (std::size_t i = 0; i < count; ++i) {
        p.height21[i] = p.height12[n - i];
        p.zone21[i] = p.zone12[n - i];
    }
    return p;
}

}  // namespace lks
