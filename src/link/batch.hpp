// Many links at once: each computed as the calculation run computes the link
// (geoclimatic values at the middle, the profile with the obstacles, both
// directions), on all cores, with the terrain of each area loaded once and
// the ITU maps read once.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/progress.hpp"
#include "link/analysis.hpp"
#include "link/initial_data.hpp"
#include "link/link_checks.hpp"
#include "link/loss_model.hpp"
#include "link/radio_modes.hpp"
#include "propagation/geoclimate.hpp"
#include "terrain/grid_cache.hpp"

namespace lks {

struct BatchLink {
    std::string name;
    InitialData id;
    VisibleArea area;   // terrain loaded for it (the map view of the link)
    std::string error;  // refused while reading: not computed
    std::optional<RadioConfiguration> radio;  // both ends' radio, when chosen
    // The radio as the links file names it, before the catalogue resolves it.
    std::string radioName;
    std::optional<double> radioChannelMHz;
    std::string radioFile;  // the initial-data file the radio is stored in; empty: named by the row
    std::size_t firstLine = 0, lastLine = 0;  // its row's lines in the links file, from 1; 0: none
};

struct BatchOutcome {
    bool ok = false;
    GeoClimate geoClimate;
    LinkResults results;
    std::size_t samplesOutsideArea = 0;  // profile heights taken from the grid's edge
    std::vector<LinkWarning> warnings;   // what lks-calc link warns about (linkWarnings)
    std::optional<RadioModes> radio;     // the modes of the link's radio, when it has one
    std::string error;                   // why the link was refused or failed
};

struct BatchOptions {
    unsigned threads = 0;                       // 0: every core
    // The loss model, its maps loaded by the caller (null with sub-model 1:
    // no comparison with the full model).
    LossModel lossModel;
    ProgressFn progress;                        // (links done, links); false stops
    // Called on the worker as each link is done, with its index in `links`
    // and its outcome (the one runBatch returns), in the order computed:
    // links of the same tiles together, not the order of `links`. It runs
    // concurrently on several workers and must not throw.
    std::function<void(std::size_t, const BatchOutcome&)> linkDone;
};

// A link refused or failed: its index in `links`, its row's lines in the
// links file (0: none) and why.
struct RefusedLink {
    std::size_t link = 0;
    std::size_t firstLine = 0, lastLine = 0;
    std::string error;
};
// "строка 14: <error>" ("строки 14–16" for a row over several lines;
// "трасса 3" by its index from 1 without lines).
std::string refusedLinkText(const RefusedLink& r);

struct BatchSummary {
    bool stopped = false;
    std::vector<RefusedLink> refused;        // in the order of `links`
    std::set<std::string> missingTerrain;    // tiles taken as sea level
    std::set<std::string> missingLandCover;  // tiles taken as water
};

// One link over a loaded grid with the maps in memory: the same values as
// calculationRun's geoclimate, profile and analysis, and the same warnings.
// With `radio`, its modes too (checkRadioConfiguration first).
BatchOutcome computeBatchLink(const InitialData& id, const HeightGrid& grid, const GeoMaps& maps,
                              const RadioConfiguration* radio = nullptr, const LossModel& lossModel = {});

// Every link, in parallel; a refused or failing link gets its message and the
// others go on. Links of the same tiles are computed together so that the
// cache loads each area once. Outcomes are in the order of `links`; those
// not reached after a stop have neither ok nor an error.
std::vector<BatchOutcome> runBatch(const std::vector<BatchLink>& links, const GeoMaps& maps, GridCache& cache,
                                   const BatchOptions& options = {}, BatchSummary* summary = nullptr);

}  // namespace lks
