// The lowest antenna heights on a grid of heights that meet a criterion: the
// margin of both directions by the full loss model, the capacity a radio with
// adaptive modulation carries in both directions, or the clearance of the
// first Fresnel zone over the terrain with its clutter and the Earth bulge.
#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "common/progress.hpp"
#include "link/analysis.hpp"
#include "link/availability.hpp"
#include "link/radio_modes.hpp"

namespace lks {

enum class HeightCriterion { margin, clearance, capacity };

// The effective Earth radius factor k the clearance takes (both criteria
// report the clearance at the heights found).
inline constexpr double kMinKFactor = 0.1;
inline constexpr double kMaxKFactor = 100;
// The grid: at most this many steps up to the highest height, and at most
// this many height pairs for a search that may try every pair (the margin
// with both heights varied).
inline constexpr double kMaxHeightSteps = 100000;
inline constexpr double kMaxHeightPairs = 1000000;
enum class VariedHeights { station1, station2, both };

struct HeightSearchOptions {
    HeightCriterion criterion = HeightCriterion::margin;
    double marginDb = 0;               // margin: both directions at least this, dB
    // capacity: both directions carry at least capacityMbps at the entered
    // availability with `radio` at both ends (its modes as radioModes takes
    // them); not owned.
    double capacityMbps = 0;
    const RadioConfiguration* radio = nullptr;
    double clearancePct = 60;          // clearance: at least this share of F1, %
    double kFactor = 4.0 / 3.0;        // clearance: effective Earth radius factor
    VariedHeights vary = VariedHeights::both;
    double stepM = 1;                  // grid S, 2S, … up to maxM
    double maxM = 100;
    ProgressFn progress;               // (heights tried, upper bound); false stops
};

struct HeightSearchResult {
    bool found = false;    // false: no grid height up to maxM meets the criterion
    bool stopped = false;  // the progress callback said stop
    std::array<double, 2> heightsM{};  // station 1, station 2
    PerDirection marginDb{};           // at the heights found, at the entered availability
    // The margin (of the entered budget) each direction needs: marginDb under
    // the margin criterion; under the capacity one, less the budget gain of
    // the best mode carrying the capacity, which is then capacityMode.
    PerDirection requiredMarginDb{};
    std::array<int, 2> capacityMode{-1, -1};
    double clearancePctF1 = 0;         // smallest clearance there, % of F1
    std::size_t evaluations = 0;       // height pairs tried
    // One grid step up: each varied height one step higher, when that is
    // still on the grid. A margin answer can sit on a cliff (the horizon
    // moves with the masts), so a taller mast may fail.
    bool stepUpOnGrid = false;
    std::array<double, 2> stepUpHeightsM{};
    PerDirection stepUpMarginDb{};
    // The run of grid heights from the answer upwards (each varied height
    // raised by the same number of steps) over which the criterion holds
    // without a break: its highest heights, and whether it reaches the top
    // of the grid.
    std::array<double, 2> holdsUpToM{};
    bool holdsToGridTop = false;
    // Margin or capacity criterion: no grid height can meet it, proved before any try
    // (see marginUpperBound); found is then false and evaluations 0.
    bool cannotMeet = false;
    PerDirection marginUpperBoundDb{};  // over the whole grid, per direction
};

// An upper bound on the margin of direction `dir` at the entered
// availability over every pair of antenna heights within lowest … highest
// (station 1, station 2): the potential less a lower bound on the loss of
// the same model (ITU-R P.2001 sub-model 1) at any of those heights, made of
//  - the free-space loss over the path length (the slant distance is longer),
//  - no diffraction (Ld >= 0),
//  - the oxygen and water-vapour loss at the highest heights (both fall
//    with the mean antenna altitude; the rain-vapour term is >= 0),
//  - a fade no deeper than the one the rain alone gives: the time a fade A
//    is exceeded, Qtot(A) = (1 - P0) Qca(A) + P0 Qrain(A), is at least
//    P0 Qrain(A), and Qrain is bounded below by taking, for each rain
//    height, only the share of the path below the melting layer at the
//    highest heights (the path-averaged multiplier G is at least that
//    share, and the share falls as either end rises) and the least
//    attenuation a rain rate can give over the inclinations the grid spans
//    (k at its least, α at either end of its range).
// +infinity when no fade bound holds (rain too rare for the time
// percentage) or the model is the full one (its loss may lie below
// sub-model 1's): then nothing is proved.
double marginUpperBound(const LinkMarginModel& model, int dir, const std::array<double, 2>& lowestM,
                        const std::array<double, 2>& highestM);

// Checks the options (step and maximum positive and finite, maximum within the
// antenna height range and at least one step, the grid within kMaxHeightSteps
// and kMaxHeightPairs, k within kMinKFactor … kMaxKFactor under any
// criterion, the thresholds finite; the capacity criterion with a radio whose
// fastest mode carries the capacity). Throws lks::Error with a one-line message.
void checkHeightSearchOptions(const HeightSearchOptions& options);

// The smallest clearance over the inner samples of the profile, in per cent
// of the first Fresnel zone radius √(λ·d1·d2/d) of the lower of the two
// frequencies: the straight line between the antenna tips (antennas on the
// end samples' terrain) above the terrain with its clutter (the profile's
// height12) plus the Earth bulge d1·d2/(2·k·a), a = 6371 km. A profile
// without inner samples gives +infinity.
double clearancePctF1(const PathProfile& profile, const InitialData& id, double h1, double h2, double kFactor);

// The criterion at the entered availability, the other inputs as entered.
//  - vary station1 / station2: the first grid height, in rising order, at
//    which the criterion holds, the other height as entered;
//  - vary both: the pair with the smallest sum, ties to the smaller higher
//    mast, then to the lower antenna 1.
// The margin is not taken to grow with height (the fade depth follows the
// path inclination), so its pairs are tried in that order and the first one
// that holds is the answer. The clearance does grow with either height, which
// lets the search skip pairs: every pair it skips provably fails or is not
// better. Either way every grid pair with a smaller sum (or lower, for one
// height) fails. With an answer come the margins one step up and the run of
// heights above it that holds: for the margin tried upwards until it first
// fails (each try counted in evaluations), for the clearance the rest of the
// grid (it grows with height). Throws lks::Error on bad options or a profile
// without inner samples. Under the margin criterion the search first
// checks marginUpperBound over the grid: where it is below the threshold in
// either direction, no height can succeed and the search stops at once.
//
// The capacity criterion is the margin criterion with a threshold per
// direction: the capacity holds while some mode carrying it holds, and each
// mode's budget differs from the entered one by a constant (radioModes), so
// the direction needs the entered margin to reach minus the largest of those
// constants. The radio must fit both frequencies (checkRadioConfiguration).
HeightSearchResult findAntennaHeights(const LinkMarginModel& model, const HeightSearchOptions& options);

// "ни одна высота антенн до 100 м с шагом 1 м не дает …": what the user is
// told when the search finds nothing.
// The one line of a margin search stopped before any try: the loss no grid
// height can avoid already leaves less than the margin asked for.
std::string heightsCannotMeetText(const HeightSearchOptions& options, const HeightSearchResult& result);
std::string heightsNotFoundText(const HeightSearchOptions& options);

}  // namespace lks
