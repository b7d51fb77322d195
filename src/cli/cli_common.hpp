// Pieces shared by the lks-calc commands: the --area option, the GeoData
// folder option and the warning about missing tile archives.
#pragma once
#include <string>

#include "cli/args.hpp"
#include "link/initial_data.hpp"
#include "link/loss_model.hpp"
#include "terrain/height_grid.hpp"
#include "terrain/hgt_map.hpp"

namespace lks::cli {

// "S,N,W,E" in degrees, each a number; S below N and W below E, latitudes
// within ±90°; an area with an edge beyond ±180° is refused with the loader's
// message for an area across the 180th meridian.
VisibleArea parseArea(const std::string& text);

// The map view of a file as the window shows it: centred between the
// stations at the file's zoom, a zoom outside the map's levels clamped with a
// warning on stderr.
VisibleArea fileMapView(const InitialData& id);

// --geodata with its final separator.
std::string geoDataOption(const Args& args);

// --model 1|full (default 1); UsageError for another value.
inline constexpr const char* kModelOption = "--model";
PropagationModel modelOption(const Args& args);
// The option's help, for the commands that take it.
extern const char* const kModelHelp;

// The loss model of a run: with --model full its maps (the run stops with
// the name of a missing one); with sub-model 1 the full model's maps when all
// are there, for the warning where the two differ.
LossModel lossModelOption(const Args& args, const std::string& geoDataPath);

// One line on stderr naming the missing archives and what they are taken as.
void warnMissingTiles(const LoadReport& report);

}  // namespace lks::cli
