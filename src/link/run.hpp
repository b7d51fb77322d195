// The calculation run: every stage of a link calculation in its fixed order,
// shared by the window, lks-calc and the tests.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "link/analysis.hpp"
#include "link/margin.hpp"
#include "link/profile.hpp"
#include "propagation/geoclimate.hpp"
#include "terrain/height_grid.hpp"
#include "link/zones.hpp"

namespace lks {

enum class RunStage { margin, zone1, zone2 };

struct RunOptions {
    bool heightMap = false;  // "Карта высот": the height map takes the place of the map
    bool zone1 = false;      // "Связи 1-й ст"
    bool zone2 = false;      // "Связи 2-й ст"
    unsigned threads = 0;    // margin and zones; 0: every core
    // Long stages report (stage, done, total); false stops the run.
    std::function<bool(RunStage, std::size_t, std::size_t)> progress;
    const std::atomic<bool>* cancel = nullptr;  // set by another thread: stop

    // Where the window draws, called at the stage of the run where it does.
    std::function<void()> showHeightMap;          // stage 3 with heightMap
    std::function<void()> showMap;                // stage 3 without it
    std::function<void()> drawPathLine;           // stage 4
    std::function<VisibleArea()> visibleArea;     // stage 9: the view's area afresh (default: the grid's)
    std::function<void(const PathAnalysis&)> analysed;  // after stage 6: labels and the profile chart
    std::function<void(const MarginSeries&)> margined;  // after stage 7: the margin chart
    std::function<void(int station)> drawZone;    // after each computed zone
};

struct RunResult {
    GeoClimate geoClimate;
    PathProfile profile;  // the link's own; heights without vegetation
    PathAnalysis analysis;
    MarginSeries margin;
    bool zonesPrepared = false;
    std::array<bool, 2> zoneComputed{};  // station 1, station 2
    bool stopped = false;                // margin or a zone stopped; later stages skipped
};

// Checks every input value the run uses against the range table (non-finite
// values included) and the rows of the obstacle table that take effect.
// Throws lks::Error with one message naming each value outside its range.
void checkRunInputs(const InitialData& id);
// The same for the values a profile alone uses: the four coordinates and
// the obstacles.
void checkProfileInputs(const InitialData& id);

// linkGeoClimate, the link's profile (azimuths and obstacles), the analysis of both
// directions, the margin along the path and, when asked for, the zone grid
// and the zones of station 1 then station 2. A stopped zone leaves its
// previous margins in `zones`. Begins with checkRunInputs.
RunResult calculationRun(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                         ZoneGrid& zones, const RunOptions& options = {});

}  // namespace lks
