/*
 * Converts between positions, world pixels and view edges. visibleArea goes through toWorldPixel
 * and back through fromWorldPixel, because the view is square in projected pixels, not in degrees.
 */
#include "terrain/view_area.hpp"

#include <algorithm>
#include <cmath>

namespace lks {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

int clampMapZoom(std::int64_t zoom) {
    // Clamps in 64 bits before narrowing: 4294967300 becomes 19, where a plain cast would wrap to
    // 4.
    return static_cast<int>(std::clamp<std::int64_t>(zoom, kMinMapZoom, kMaxMapZoom));
}

std::string mapZoomWarning(std::int64_t zoom) {
    if (zoom >= kMinMapZoom && zoom <= kMaxMapZoom) return {};
    return "Масштаб карты = " + std::to_string(zoom) + ": допустимо от " + std::to_string(kMinMapZoom) + " до " +
           std::to_string(kMaxMapZoom) + ", карта показана в масштабе " + std::to_string(clampMapZoom(zoom)) + ".";
}

double worldPixels(int zoom) { return 256.0 * std::ldexp(1.0, zoom); }

WorldPixel toWorldPixel(int zoom, double latDeg, double lonDeg) {
    const double w = worldPixels(zoom);
    // At the poles the logarithm below would diverge; the clamp keeps y finite. Latitude 0 gives
    // ln 1 = 0, so y = w / 2.
    const double phi = std::clamp(latDeg, -kMercatorMaxLatDeg, kMercatorMaxLatDeg) * kPi / 180.0;
    WorldPixel p;
    p.x = (lonDeg + 180.0) / 360.0 * w;
    p.y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * w;
    return p;
}

void fromWorldPixel(int zoom, const WorldPixel& p, double& latDeg, double& lonDeg) {
    const double w = worldPixels(zoom);
    lonDeg = p.x / w * 360.0 - 180.0;
    const double n = kPi * (1.0 - 2.0 * p.y / w);
    latDeg = std::atan(std::sinh(n)) * 180.0 / kPi;
}

double wrapLongitude(double lonDeg) {
    // Values already in range return untouched, without rounding from fmod.
    if (lonDeg >= -180.0 && lonDeg < 180.0) return lonDeg;
    double v = std::fmod(lonDeg + 180.0, 360.0);
    // fmod keeps the sign of its argument: -190 gives -10, then 350, and finally 170.
    if (v < 0) v += 360.0;
    return v - 180.0;
}

VisibleArea visibleArea(int zoom, double centerLatDeg, double centerLonDeg) {
    const WorldPixel c = toWorldPixel(zoom, centerLatDeg, centerLonDeg);
    const double half = kViewPixels / 2.0;
    VisibleArea a;
    fromWorldPixel(zoom, {c.x - half, c.y - half}, a.visibleNorth, a.visibleWest);
    fromWorldPixel(zoom, {c.x + half, c.y + half}, a.visibleSouth, a.visibleEast);
    // At zoom 1 the world is exactly 512 pixels wide, so wrapping the edges separately could make
    // them coincide.
    if (worldPixels(zoom) <= kViewPixels) {
        a.visibleWest = -180.0;
        a.visibleEast = 180.0;
    } else {
        a.visibleWest = wrapLongitude(a.visibleWest);
        a.visibleEast = wrapLongitude(a.visibleEast);
        // The right edge exactly on the meridian closes the world, not opens it.
        if (a.visibleEast == -180.0) a.visibleEast = 180.0;
    }
    return a;
}

double mapDistanceKm(double lat1Deg, double lon1Deg, double lat2Deg, double lon2Deg) {
    constexpr double kRadiusM = 6378137.0, kRad = kPi / 180.0;
    const double p1 = lat1Deg * kRad, p2 = lat2Deg * kRad;
    const double dp = p2 - p1, dl = (lon2Deg - lon1Deg) * kRad;
    // Haversine.
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push the root slightly above 1 for opposite points, where asin would return
    // NaN.
    return 2 * kRadiusM * std::asin(std::min(1.0, std::sqrt(a))) / 1000.0;
}

GeoPosition heightMapPosition(const VisibleArea& area, double x, double y) {
    const double perPixel = 1.0 / kViewPixels;
    // Undoes the linear mapping of heightMapPixel without its rounding, so fractional x and y are
    // kept.
    return {area.visibleSouth - (y - kViewPixels) * (area.visibleNorth - area.visibleSouth) * perPixel,
            x * (area.visibleEast - area.visibleWest) * perPixel + area.visibleWest};
}

}  // namespace lks
