// The height-map picture: the 512 x 512 view coloured by height in ten
// bands, water, the two stations and the line between them.
#pragma once
#include <QColor>
#include <QImage>
#include <array>

#include "terrain/height_grid.hpp"

namespace lks {

constexpr int kHeightMapPixels = 512;

// Colours of the picture, band 0 lowest.
extern const std::array<QColor, 10> kHeightBandColors;
extern const QColor kWaterColor;
extern const QColor kStationMarkColor;
extern const QColor kZone1Color;  // red
extern const QColor kZone2Color;  // fuchsia

// Band 0 … 9 of a height: the largest l with min + l·step ≤ h ≤ min + (l + 1)·step,
// step = (max − min) / 10; 9 when no band holds h (all heights equal).
int heightBand(double h, double minH, double step);

// Pixel of a position on the picture (halves to even).
QPoint heightMapPixel(const VisibleArea& area, double lat, double lon);

// The whole picture anew (RGB, 512 x 512) from the view rasters, with the
// two stations and the line between them.
QImage heightMapImage(const HeightGrid& grid, GeoPosition station1, GeoPosition station2);

}  // namespace lks
