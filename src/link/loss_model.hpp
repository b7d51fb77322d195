// Which loss model a calculation uses: ITU-R P.2001 sub-model 1 alone (the
// default), or the whole Recommendation, its four sub-models combined (§5).
// One choice per run or batch, the full model's maps read once for it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_checks.hpp"
#include "propagation/geoclimate.hpp"
#include "propagation/p2001.hpp"
#include "propagation/p2001_full.hpp"

namespace lks {

enum class PropagationModel { subModel1, full };

// "1" or "full", as lks-calc's --model and the "model" key spell it.
const char* propagationModelName(PropagationModel model);
std::optional<PropagationModel> parsePropagationModel(std::string_view text);

// The first of the five maps only the full model reads (FoEs*, TropoClim)
// that is not a file under geoDataPath (ending with its separator), as the
// path it was looked for at; empty when all five are there.
std::string missingFullModelMap(const std::string& geoDataPath);

// The fourteen maps of the full model. Throws lks::Error naming the first
// missing or bad file.
std::shared_ptr<const FullModelMaps> loadFullModel(const std::string& geoDataPath);
// The same, but null when one of the five extra maps is missing or a map
// cannot be read: a run by sub-model 1 compares itself with the full model
// only when it can, and never stops for it.
std::shared_ptr<const FullModelMaps> loadFullModelIfPresent(const std::string& geoDataPath);

// The model of a run or a batch. With subModel1, fullMaps (when given) serve
// only the comparison of the two models at the entered availability.
struct LossModel {
    PropagationModel model = PropagationModel::subModel1;
    std::shared_ptr<const FullModelMaps> fullMaps;
    bool full() const { return model == PropagationModel::full; }
};

// The ends of one path: positions, and the antennas' gains towards each other.
struct PathEnds {
    double txLatDeg = 0, txLonDeg = 0;
    double rxLatDeg = 0, rxLonDeg = 0;
    double txGainDbi = 0, rxGainDbi = 0;
};

// Coastal land (radio-climatic zone A1, ITU-R P.452 Table 3, as P.2001 uses
// it): land below 100 m above sea level within 50 km of the sea.
inline constexpr double kCoastalLandMaxM = 100;
inline constexpr double kCoastalLandMaxKm = 50;

// The zones the full model reads, 1 sea, 3 coastal land, 4 inland, from a
// profile that knows water (1) and land (any other code, LKS profiles 4).
// Only the profile itself is looked at: a land sample is coastal when it
// stands below kCoastalLandMaxM and a water sample of the profile lies within
// kCoastalLandMaxKm of it. A profile holding a 3 knows its coastal land: its
// zones are taken as given (other land codes as 4). `out` is resized.
void fullModelZones(std::span<const double> distancesKm, std::span<const double> heightsM,
                    std::span<const std::uint8_t> zones, std::vector<std::uint8_t>& out);

// The full model's input: `path` with `zones` (fullModelZones of it) and the ends.
FullPathInput fullPathInput(const PathInput& path, std::span<const std::uint8_t> zones, const PathEnds& ends);

// p2001Full's Lb alone (FullPathInput::lbOnly: the same doubles, sooner).
double fullModelLbDb(FullPathInput in, const GeoClimate& gc, const FullModelMaps& maps);

// Basic transmission loss of one path by the chosen model, dB: all2001's
// totalDb, or p2001Full's Lb. `zones` is working storage; `fullTerms`, when
// given, the full model's terms of the transmitter (ignored when they do
// not fit, the same Lb either way).
double modelLossDb(const LossModel& model, const PathInput& path, const PathEnds& ends, const GeoClimate& gc,
                   std::vector<std::uint8_t>& zones, const FullStationTerms* fullTerms = nullptr);

// Sub-model 1 alone off the full model by more than this at the entered
// availability (a path beyond the horizon, where troposcatter carries): a
// run by sub-model 1 warns.
inline constexpr double kSubModel1WarnDb = 3;
bool subModel1FarFromFull(double subModel1Db, double fullDb);
// The warning for both directions' losses ([0] 1->2, [1] 2->1), or none.
std::optional<LinkWarning> subModel1Warning(const std::array<double, 2>& subModel1Db,
                                            const std::array<double, 2>& fullDb);

}  // namespace lks
