#include "terrain/view_area.hpp"

#include <cmath>

namespace lks {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double worldPixels(int zoom) { return 256.0 * std::ldexp(1.0, zoom); }

WorldPixel toWorldPixel(int zoom, double latDeg, double lonDeg) {
    const double w = worldPixels(zoom);
    const double phi = latDeg * kPi / 180.0;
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

VisibleArea visibleArea(int zoom, double centerLatDeg, double centerLonDeg) {
    const WorldPixel c = toWorldPixel(zoom, centerLatDeg, centerLonDeg);
    VisibleArea a;
    fromWorldPixel(zoom, {c.x - kViewPixels / 2.0, c.y - kViewPixels / 2.0}, a.visibleNorth, a.visibleWest);
    fromWorldPixel(zoom, {c.x + kViewPixels / 2.0, c.y + kViewPixels / 2.0}, a.visibleSouth, a.visibleEast);
    return a;
}

}  // namespace lks
