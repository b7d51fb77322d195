/*
 * Plans and fills a raster of radio margins around one station. coverageLayout validates the
 * request and sizes an empty grid; coverageTerrainArea derives from that grid the box of terrain
 * to load; computeCoverage then evaluates the pixels inside the circle against the loaded heights.
 * The CoverageRaster carries radius, centre and pixel size between these steps, so the layout must
 * come first. Rows are computed independently and collected in a local buffer, which replaces the
 * raster's margins only when the run finishes.
 */
#include "link/coverage.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/error.hpp"
#include "link/parallel.hpp"
#include "link/profile.hpp"
#include "link/zones.hpp"

namespace lks {

namespace {

constexpr double kEarthRadiusKm = 6371.0;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

}  // namespace

CoverageRaster coverageLayout(const InitialData& id, const CoverageRequest& rq) {
    if (rq.station != 1 && rq.station != 2) throw Error("Станция покрытия должна быть 1 или 2.");
    // The comparisons here and below are written negated so that a NaN, which fails every
    // comparison, is refused too.
    if (!(rq.radiusKm > 0 && rq.radiusKm <= kCoverageMaxRadiusKm))
        throw Error("Радиус покрытия должен быть больше 0 и не больше " + std::to_string(int(kCoverageMaxRadiusKm)) +
                    " км.");
    if (!(rq.resolutionArcsec >= kCoverageMinArcsec && rq.resolutionArcsec <= kCoverageMaxArcsec))
        throw Error("Размер пикселя должен быть от 0.1 до 3600 угловых секунд.");
    const StationParams& s = id.station[rq.station];
    if (!(std::fabs(s.lat) <= 90) || !std::isfinite(s.lon)) throw Error("Недопустимые координаты станции.");

    CoverageRaster r;
    r.station = rq.station;
    r.radiusKm = rq.radiusKm;
    r.resolutionArcsec = rq.resolutionArcsec;
    r.pixelDeg = rq.resolutionArcsec / 3600.0;
    r.centerLat = s.lat;
    r.centerLon = s.lon;

    // Half sides of the square holding the circle: the meridian arc and the
    // widest longitude offset of a small circle of angular radius delta.
    const double delta = rq.radiusKm / kEarthRadiusKm;
    const double dLatDeg = delta * kRadToDeg;
    // This must precede the asin below: with the circle clear of the pole, sin(delta) stays under
    // cos(lat) and the argument under 1.
    if (std::fabs(s.lat) + dLatDeg >= 89.5) throw Error("Круг покрытия доходит до полюса.");
    const double dLonDeg = std::asin(std::sin(delta) / std::cos(s.lat * kDegToRad)) * kRadToDeg;
    // Rounding up keeps the whole circle inside the grid. For 30 km at 3 arcseconds dLatDeg is
    // about 0.2698, or 323.8 pixels, so halfRows is 324 and the height 649; at latitude 60
    // halfCols is 648 and the width 1297.
    const double halfRows = std::ceil(dLatDeg / r.pixelDeg);
    const double halfCols = std::ceil(dLonDeg / r.pixelDeg);
    // Counted in double because the product of a fine, wide grid can exceed the int range; nothing
    // is allocated until it passes the limit.
    const double pixels = (2 * halfRows + 1) * (2 * halfCols + 1);
    if (!(pixels <= static_cast<double>(kCoverageMaxPixels)))
        throw Error("Растр покрытия слишком велик: " + std::to_string(static_cast<long long>(pixels)) +
                    " пикселей (не более " + std::to_string(kCoverageMaxPixels) + ").");
    r.centerRow = static_cast<int>(halfRows);
    r.centerCol = static_cast<int>(halfCols);
    r.height = 2 * r.centerRow + 1;
    r.width = 2 * r.centerCol + 1;
    r.marginDb.assign(static_cast<std::size_t>(r.width) * r.height, kCoverageNoData);
    return r;
}

bool computeCoverage(const HeightGrid& grid, const InitialData& id, const GeoClimate& gc, CoverageRaster& r,
                     const CoverageOptions& options) {
    // A separate buffer, so that a stopped run leaves the raster's previous margins and count
    // untouched.
    std::vector<float> out(static_cast<std::size_t>(r.width) * r.height, kCoverageNoData);
    std::vector<std::size_t> inside(static_cast<std::size_t>(r.height), 0);
    // The station's terms are the same for every pixel, so they are computed once and lent by
    // pointer to the evaluator of each row.
    const ZoneStationTerms terms = zoneStationTerms(r.station, id, gc, options.lossModel);
    // Rows may run on different threads: each call writes only its own stretch of `out` and its
    // own slot of `inside`, and builds its own evaluator, so no locking is needed here.
    auto row = [&](std::size_t k) {
        const int i = static_cast<int>(k);
        const double lat = r.pixelLat(i);
        float* dst = out.data() + k * r.width;
        std::size_t count = 0;
        ZoneNodeEvaluator node(r.station, grid, id, gc, options.lossModel, &terms);
        // the latitudes' sines and cosines of the whole row
        const double sinCenter = std::sin(r.centerLat * kDegToRad), cosCenter = std::cos(r.centerLat * kDegToRad);
        const double sinRow = std::sin(lat * kDegToRad), cosRow = std::cos(lat * kDegToRad);
        for (int j = 0; j < r.width; ++j) {
            const double lon = r.pixelLon(j);
            // Skipped pixels keep kCoverageNoData, which is how the corners of the square stay
            // marked.
            if (!(greatCircleKm(sinCenter, cosCenter, r.centerLon, sinRow, cosRow, lon) <= r.radiusKm)) continue;
            dst[j] = static_cast<float>(node.margin(lat, lon));
            ++count;
        }
        inside[k] = count;
    };
    ParallelOptions po;
    po.threads = options.threads;
    po.progress = options.progress;
    if (!runIndexed(static_cast<std::size_t>(r.height), row, po)) return false;
    r.marginDb = std::move(out);
    r.pixelsInCircle = 0;
    for (std::size_t c : inside) r.pixelsInCircle += c;
    return true;
}

VisibleArea coverageTerrainArea(const CoverageRaster& r) {
    const double delta = r.radiusKm / kEarthRadiusKm;
    const double dLat = delta * kRadToDeg;
    // The clamp keeps asin defined for a raster whose circle reaches the pole; the half width is
    // then 90 degrees.
    const double dLon = std::asin(std::min(1.0, std::sin(delta) / std::cos(r.centerLat * kDegToRad))) * kRadToDeg;
    VisibleArea a{r.centerLat + dLat, r.centerLat - dLat, r.centerLon - dLon, r.centerLon + dLon};
    // One turn is enough for a centre within ±180. With centre 179.9 and dLon 0.54 the east edge
    // 180.44 becomes -179.56 while the west edge stays 179.36.
    if (a.visibleWest < -180) a.visibleWest += 360;
    if (a.visibleEast > 180) a.visibleEast -= 360;
    // A circle reaching 180° exactly needs the east edge of the E179 tiles, not a tile E180.
    if (a.visibleEast == 180) a.visibleEast = std::nextafter(180.0, 0.0);
    return a;
}

}  // namespace lks
