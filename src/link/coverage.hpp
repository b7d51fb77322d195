// Coverage raster of one station: the margin a receiver with the other
// station's radio parameters would have at every pixel centre of a WGS 84
// latitude/longitude grid around the station (ITU-R P.2001 sub-model 1, or
// the full model).
#pragma once
#include <cstddef>
#include <vector>

#include "common/progress.hpp"
#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "propagation/geoclimate.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

// Pixels outside the circle.
constexpr float kCoverageNoData = -9999.0f;

// Limits of a request; beyond them it is refused before any work.
constexpr double kCoverageMaxRadiusKm = 300;
constexpr double kCoverageMinArcsec = 0.1;
constexpr double kCoverageMaxArcsec = 3600;
constexpr std::size_t kCoverageMaxPixels = std::size_t{100} << 20;

struct CoverageRequest {
    int station = 1;                // the transmitting station, 1 or 2
    double radiusKm = 30;           // circle around the station
    double resolutionArcsec = 3;    // pixel size in both directions
};

// North-up grid, pixel-is-area; the station sits at the centre of pixel
// (centerRow, centerCol). Rows run southwards, columns eastwards.
struct CoverageRaster {
    int station = 1;
    double radiusKm = 0;
    double resolutionArcsec = 0;
    double pixelDeg = 0;
    double centerLat = 0, centerLon = 0;  // the station, degrees
    int centerRow = 0, centerCol = 0;
    int width = 0, height = 0;
    std::vector<float> marginDb;          // row-major; kCoverageNoData outside the circle
    std::size_t pixelsInCircle = 0;

    double pixelLat(int row) const { return centerLat + (centerRow - row) * pixelDeg; }
    double pixelLon(int col) const { return centerLon + (col - centerCol) * pixelDeg; }
    double north() const { return centerLat + (centerRow + 0.5) * pixelDeg; }
    double south() const { return centerLat - (height - 1 - centerRow + 0.5) * pixelDeg; }
    double west() const { return centerLon - (centerCol + 0.5) * pixelDeg; }
    double east() const { return centerLon + (width - 1 - centerCol + 0.5) * pixelDeg; }
    // The square of pixels: the area whose terrain is loaded.
    VisibleArea area() const { return {north(), south(), west(), east()}; }
    float at(int row, int col) const { return marginDb[static_cast<std::size_t>(row) * width + col]; }
};

// The grid of a request for the station of `id`, margins not yet computed
// (all kCoverageNoData). Throws lks::Error for a station other than 1 or 2,
// a radius outside 0 < R ≤ kCoverageMaxRadiusKm, a resolution outside
// kCoverageMinArcsec … kCoverageMaxArcsec, a circle reaching a pole or a
// grid of more than kCoverageMaxPixels.
CoverageRaster coverageLayout(const InitialData& id, const CoverageRequest& request);

// The terrain a coverage needs: the box of its circle (every path from the
// station to a pixel in the circle stays inside it), longitudes within
// ±180°. A circle across the 180th meridian gives a box whose west edge lies
// east of its east edge, which the loader refuses.
VisibleArea coverageTerrainArea(const CoverageRaster& raster);

struct CoverageOptions {
    unsigned threads = 0;                       // 0: every core
    ProgressFn progress;                        // (rows done, rows); false stops
    LossModel lossModel;                        // as zoneNodeMargin takes it
};

// Fills the margins of every pixel within the circle, each exactly as
// zoneNodeMargin computes a zone node at the pixel centre (the link's
// geoclimatic values `gc`, the profile without the user's obstacles,
// kZoneNearMarginDb within kZoneNearKm). Returns false when stopped.
bool computeCoverage(const HeightGrid& grid, const InitialData& id, const GeoClimate& gc, CoverageRaster& raster,
                     const CoverageOptions& options = {});

}  // namespace lks
