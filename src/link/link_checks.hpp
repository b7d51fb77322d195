// Whether a link can be computed, and what makes its results doubtful: the
// one set of checks behind the window, lks-calc link, batch and coverage.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "link/initial_data.hpp"
#include "link/profile.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

// ITU-R P.2001 is meant for paths up to about 1000 km.
constexpr double kLongPathKm = 1000;

// Checks every input value the run uses against the range table (non-finite
// values included) and the rows of the obstacle table that take effect, then
// refuses a path across the 180th meridian (checkPathNotAcross180) and a path
// shorter than the profile's step (checkPathLength).
// Throws lks::Error with one message naming each value outside its range.
void checkRunInputs(const InitialData& id);
// The same without the path's length, for the coverage of one station, which
// does not use the path between the stations.
void checkStationInputs(const InitialData& id);
// The same for the values a profile alone uses: the four coordinates and
// the obstacles.
void checkProfileInputs(const InitialData& id);

// The great circle between the stations runs the short way; when that way
// crosses the 180th meridian (longitudes more than 180° apart) the path is
// refused with the terrain loader's message for such an area.
void checkPathNotAcross180(const InitialData& id);

// The profile's step, 1 / kProfileSamplesPerKm: a shorter path has no
// terrain between its ends, and the stations are taken as one point.
inline constexpr double kShortestPathKm = 1 / kProfileSamplesPerKm;
// Refuses stations closer than kShortestPathKm, naming their distance.
void checkPathLength(const InitialData& id);

enum class LinkWarningKind {
    longPath,            // longer than kLongPathKm
    samplesOutsideArea,  // profile heights taken from the edge of the loaded grid
    missingTerrain,      // tiles taken as sea level
    missingLandCover,    // tiles taken as water
    subModel1Only,       // sub-model 1 far from the full model (link/loss_model)
};

struct LinkWarning {
    LinkWarningKind kind;
    std::string text;  // one line, Russian, shown as it is
};

std::optional<LinkWarning> longPathWarning(double pathKm);
// The same for the great circle between the stations of `id`.
std::optional<LinkWarning> longPathWarning(const InitialData& id);
std::optional<LinkWarning> samplesOutsideWarning(std::size_t outside, std::size_t samples);
// The tiles the grid's loading did not find.
std::vector<LinkWarning> missingTileWarnings(const HeightGrid& grid);

// Every warning about a computed link, in the order above.
std::vector<LinkWarning> linkWarnings(const PathProfile& profile, const HeightGrid& grid);

}  // namespace lks
