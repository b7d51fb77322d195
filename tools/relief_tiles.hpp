// Web map tiles drawn from the SRTM3 terrain of a GeoData folder, for the
// demo pictures where no tile server of the internet is at hand: heights in
// soft map colours with a hill shade lit from the north-west, the sea in
// water blue, land without a terrain tile in plain grey. Header-only; tiles are PNG bytes for
// LoopbackTileServer.
#pragma once
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "terrain/hgt_map.hpp"
#include "ui/loopback_tile_server.hpp"

namespace lks {

class ReliefTiles {
public:
    explicit ReliefTiles(std::string geoDataPath) : geoDataPath_(std::move(geoDataPath)) {}

    QByteArray tile(int zoom, int x, int y) {
        constexpr int kSize = 256;
        const double n = std::ldexp(1.0, zoom);
        // Heights at the pixels' centres with a border of one for the slopes.
        std::vector<double> h(static_cast<std::size_t>(kSize + 2) * (kSize + 2));
        std::vector<double> lat(kSize + 2);
        for (int py = -1; py <= kSize; ++py) {
            const double my = (y * kSize + py + 0.5) / (kSize * n);
            lat[std::size_t(py + 1)] = std::atan(std::sinh(M_PI * (1 - 2 * my))) * 180 / M_PI;
        }
        for (int py = -1; py <= kSize; ++py)
            for (int px = -1; px <= kSize; ++px) {
                const double lon = (x * kSize + px + 0.5) / (kSize * n) * 360 - 180;
                h[std::size_t(py + 1) * (kSize + 2) + std::size_t(px + 1)] = height(lat[std::size_t(py + 1)], lon);
            }
        QImage img(kSize, kSize, QImage::Format_RGB32);
        for (int py = 0; py < kSize; ++py) {
            // Metres per pixel at this latitude.
            const double step = 40075016.686 * std::cos(lat[std::size_t(py + 1)] * M_PI / 180) / (kSize * n);
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(py));
            for (int px = 0; px < kSize; ++px) {
                const auto at = [&](int dx, int dy) {
                    return h[std::size_t(py + 1 + dy) * (kSize + 2) + std::size_t(px + 1 + dx)];
                };
                const double z = at(0, 0);
                if (std::isnan(z)) {
                    row[px] = qRgb(226, 226, 222);
                    continue;
                }
                if (z <= 0) {
                    row[px] = qRgb(170, 211, 223);
                    continue;
                }
                const auto slopeAt = [&](int dx, int dy) {
                    const double v = at(dx, dy);
                    return std::isnan(v) ? z : v;
                };
                // Normal of the surface (x east, y north, heights twice as steep) against the light.
                const double ex = 2 * (slopeAt(1, 0) - slopeAt(-1, 0)) / (2 * step);
                const double ny = 2 * (slopeAt(0, -1) - slopeAt(0, 1)) / (2 * step);
                const double len = std::sqrt(ex * ex + ny * ny + 1);
                const double lit = (-ex * -0.5 + -ny * 0.5 + 0.7071) / len / 0.7071;
                const QColor base = tint(z);
                const double f = std::clamp(0.45 + 0.55 * lit, 0.0, 1.25);
                row[px] = qRgb(std::min(255, int(base.red() * f)), std::min(255, int(base.green() * f)),
                               std::min(255, int(base.blue() * f)));
            }
        }
        return LoopbackTileServer::png(img);
    }

private:
    // Land colours by height, m.
    static QColor tint(double z) {
        static const std::pair<double, QColor> stops[] = {
            {0, QColor(196, 222, 176)},    {200, QColor(218, 231, 180)},  {500, QColor(236, 226, 178)},
            {1000, QColor(222, 198, 154)}, {1600, QColor(198, 170, 140)}, {2300, QColor(184, 172, 164)},
            {2900, QColor(246, 246, 246)},
        };
        if (z <= stops[0].first) return stops[0].second;
        for (std::size_t k = 1; k < std::size(stops); ++k) {
            if (z > stops[k].first) continue;
            const double t = (z - stops[k - 1].first) / (stops[k].first - stops[k - 1].first);
            const QColor& a = stops[k - 1].second;
            const QColor& b = stops[k].second;
            return QColor(int(a.red() + t * (b.red() - a.red())), int(a.green() + t * (b.green() - a.green())),
                          int(a.blue() + t * (b.blue() - a.blue())));
        }
        return stops[std::size(stops) - 1].second;
    }

    // The nearest sample; NaN where there is no tile, a void reads 1 m.
    double height(double latDeg, double lonDeg) {
        const int south = int(std::floor(latDeg)), west = int(std::floor(lonDeg));
        const std::vector<std::int16_t>& t = samples(south, west);
        if (t.empty()) return NAN;
        const int row = std::clamp(int(std::lround((south + 1 - latDeg) * kGridStepsPerDegree)), 0, kTileSamples - 1);
        const int col = std::clamp(int(std::lround((lonDeg - west) * kGridStepsPerDegree)), 0, kTileSamples - 1);
        const std::int16_t v = t[std::size_t(row) * kTileSamples + std::size_t(col)];
        return v == -32768 ? 1 : v;
    }

    const std::vector<std::int16_t>& samples(int south, int west) {
        const auto key = std::make_pair(south, west);
        const auto found = tiles_.find(key);
        if (found != tiles_.end()) return found->second;
        std::vector<std::int16_t>& t = tiles_[key];
        const std::string name = tileName(south, west);
        std::vector<std::uint8_t> bytes;
        try {
            if (readTerrainTile(terrainArchivePath(geoDataPath_, name), name, bytes)) {
                t.resize(bytes.size() / 2);
                for (std::size_t k = 0; k < t.size(); ++k)
                    t[k] = static_cast<std::int16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
            }
        } catch (const std::exception&) {
            t.clear();  // a broken archive draws as sea
        }
        return t;
    }

    std::string geoDataPath_;
    std::map<std::pair<int, int>, std::vector<std::int16_t>> tiles_;
};

}  // namespace lks
