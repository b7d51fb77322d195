// The calculation run: every stage of a link calculation in its fixed order,
// shared by the window, lks-calc and the tests.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/analysis.hpp"
#include "link/availability.hpp"
#include "link/link_checks.hpp"
#include "link/loss_model.hpp"
#include "link/margin.hpp"
#include "link/midpoint.hpp"
#include "link/profile.hpp"
#include "link/radio_modes.hpp"
#include "link/zones.hpp"
#include "propagation/geoclimate.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

enum class RunStage {
    geoClimate,  // ITU maps at the middle of the link
    analysis,    // profile and both directions
    margin,      // margin along the path
    zone1,       // coverage zone of station 1
    zone2,       // coverage zone of station 2
};

// The stage's name as a progress display shows it ("Запас вдоль трассы").
const char* runStageName(RunStage stage);

struct RunProgress {
    RunStage stage;
    std::size_t done = 0, total = 0;  // within the stage
    double fraction = 0;              // of the whole run, 0 … 1, never decreasing
};

struct RunOptions {
    bool zone1 = false;    // "Связи 1-й ст"
    bool zone2 = false;    // "Связи 2-й ст"
    unsigned threads = 0;  // margin and zones; 0: every core
    // The area the zone nodes cover; default: the grid's area.
    std::optional<VisibleArea> zoneArea;
    // The loss model. The full model's maps are read under geoDataPath when
    // not given (a missing one stops the run with its name). A run by
    // sub-model 1 reads them too when all are there (or takes them when
    // given) to warn where the full model differs (subModel1Warning).
    LossModel lossModel;
    // A radio with adaptive modulation at both ends: its modes are judged
    // after the availability (RunResult::radio). No radio: nothing changes.
    std::optional<RadioConfiguration> radio;
    // Called at the start and end of every stage and as long stages go on;
    // false stops the run (RunResult::stopped).
    std::function<bool(const RunProgress&)> progress;

    // Results as soon as they exist, on the run's thread.
    std::function<void(const PathAnalysis&)> analysed;
    std::function<void(const MarginSeries&)> margined;
    std::function<void(int station, const ZoneGrid&)> zoneDone;
};

struct RunResult {
    PropagationModel model = PropagationModel::subModel1;
    GeoClimate geoClimate;
    PathProfile profile;  // the link's own; heights without vegetation
    PathAnalysis analysis;
    AvailabilityFigures availability;  // achieved availabilities (also in the results) and the curves
    std::optional<RadioModes> radio;  // when RunOptions::radio is set
    MarginSeries margin;
    bool zonesPrepared = false;
    std::array<bool, 2> zoneComputed{};  // station 1, station 2
    bool stopped = false;                // stopped through progress; later stages skipped
    // What makes the results doubtful (linkWarnings), once the profile exists.
    std::vector<LinkWarning> warnings;
};

// checkRunInputs (and checkRadioConfiguration), linkGeoClimate, the link's profile (azimuths and
// obstacles), the analysis of both directions, the margin along the path
// and, when asked for, the zone grid and the zones of station 1 then
// station 2. A stopped zone leaves its previous margins in `zones`.
RunResult calculationRun(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                         ZoneGrid& zones, const RunOptions& options = {});

}  // namespace lks
