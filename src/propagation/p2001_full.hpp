// Basic transmission loss by the whole of Recommendation ITU-R P.2001:
// sub-model 1 (p2001.hpp), anomalous propagation (sub-model 2, Attachment D),
// troposcatter (sub-model 3, Attachment E) and sporadic-E (sub-model 4,
// Attachment G), combined as §5 says.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "propagation/geoclimate.hpp"
#include "propagation/itu_maps.hpp"
#include "propagation/p2001.hpp"
#include "propagation/sporadic_e.hpp"
#include "propagation/troposcatter.hpp"

namespace lks {

// The five maps that only sub-models 3 and 4 use: foEs exceeded for 0.1, 1,
// 10 and 50 % of time (1.5° grid, bilinear) and the troposcatter climate
// zones (0.5° cells, the nearest cell, not interpolated: P.2001 Table 2.4.1).
inline constexpr std::array<GridSpec, 4> kSporadicEMapFiles = {{
    {"ITU/FoEs0.1.txt", 1.5}, {"ITU/FoEs01.txt", 1.5}, {"ITU/FoEs10.txt", 1.5}, {"ITU/FoEs50.txt", 1.5},
}};
inline constexpr const char* kTropoClimFile = "ITU/TropoClim.txt";

// The troposcatter climate zones: 360 rows x 720 cell centres, the first row
// at 89.75° N, the first column at 179.75° W.
struct TropoClimGrid {
    std::vector<int> zones;
    int at(double latDeg, double lonDeg) const;  // nearest cell; 0 = sea
};

// Every map the full model reads: the nine of sub-model 1 and the five above.
struct FullModelMaps {
    GeoMaps subModel1;
    std::array<ItuGrid, 4> foEs;  // in the order of kSporadicEMapFiles
    TropoClimGrid tropoClim;
};

// Reads all fourteen maps (geoDataPath ends with its separator). Throws
// lks::Error naming the first missing or bad file.
FullModelMaps loadFullModelMaps(const std::string& geoDataPath);

struct FullStationTerms;  // see below

// One path for the full model: sub-model 1's input and what the other
// sub-models need besides (the terminals' positions and the antennas' gains
// towards each other, which troposcatter couples into the common volume).
struct FullPathInput {
    PathInput path;  // zones: 1 sea, 3 coastal land, 4 inland
    double txLatDeg = 0, txLonDeg = 0;
    double rxLatDeg = 0, rxLonDeg = 0;
    double txGainDbi = 0, rxGainDbi = 0;
    // Optional: the terms of this transmitter, frequency, polarisation,
    // gains and geoclimate worked out once (see fullStationTerms); ignored
    // when they do not match. path.stationTerms is then not needed.
    const FullStationTerms* stationTerms = nullptr;
    // Only Lb is wanted: sub-model 3's segment rain (rain classes, fade
    // searches) is left out where Lbm3 lies too far above the other
    // sub-models to count in §5.2, and FullLoss::Lbm3 may then be a lower
    // bound. Lb is the same doubles either way. Ignored with a detail.
    bool lbOnly = false;
};

// The terms of a run of the full model that depend only on the frequency,
// the polarisation, the geoclimate (at the run's mid-point), the gains and
// the transmitter's position: worked out once for the many paths from one
// station of a coverage raster or zone. p2001Full and FullLossDistribution
// give the same doubles with or without them.
struct FullStationTerms {
    StationTerms subModel1;      // P.838, rain and clear-air climate, A.3 surfaces, oxygen, 20 log10 f
    double cbrtFreq = 0;         // f^(1/3), D.3, D.6
    SubModel3Terms troposcatter; // P.838 of the frequency, oxygen, Lfreq, Lcoup, ρsur and zone at the transmitter
    SubModel4Terms sporadicE;    // 20 log10 f, foEs at the mid-point
    // What they were worked out for besides subModel1's key.
    double txLatDeg = 0, txLonDeg = 0, gainsDbi = 0, midLonDeg = 0;
    const FullModelMaps* maps = nullptr;
    bool matches(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps) const;
};
// `in`: any path from the transmitter (its frequency, polarisation, gains
// and transmitter position count, not its profile).
FullStationTerms fullStationTerms(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps);

// The tables' names, dB. subModel1 is what all2001 gives for the same path.
struct FullLoss {
    double Lb = 0;     // §5: the four sub-models combined
    double Lbm1 = 0;   // sub-model 1
    double Lbm2 = 0;   // sub-model 2: anomalous propagation
    double Lbm3 = 0;   // sub-model 3: troposcatter with its rain and gas
    double Lbm4 = 0;   // sub-model 4: sporadic-E
    double Lba = 0;    // Attachment D: ducting and layer reflection
    double Lbs = 0;    // Attachment E: troposcatter
    double Lbes1 = 0;  // Attachment G: sporadic-E, one hop
    double Lbes2 = 0;  // Attachment G: sporadic-E, two hops
    bool lbm3LowerBound = false;  // Lbm3 is a lower bound, without the segments' rain (FullPathInput::lbOnly)
    LossTerms subModel1;
};

// P.2001 §5.1: sub-models 1 and 2 combined, dB. An infinite loss adds nothing.
double combineSurfaceAnomalous(double lbm1Db, double lbm2Db);
// P.2001 §5.2: sub-models 1+2, 3 and 4 combined, dB. A loss more than
// kSubModelNegligibleDb above the least is left out of the sum: with two
// such losses Lb moves by less than 5 log10(1 + 2·10^-10) = 4.3e-10 dB.
inline constexpr double kSubModelNegligibleDb = 50;
double combineSubModels(double lbm12Db, double lbm3Db, double lbm4Db);

struct P2001FullDetail;  // intermediate values, see p2001_full_detail.hpp

// Reentrant. `gc` is the run's geoclimate at the mid-point (as for all2001);
// `maps` gives the values the other sub-models read elsewhere (horizons,
// common volume, reflection points).
FullLoss p2001Full(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps,
                   P2001FullDetail* detail = nullptr);

// The full loss of one path over the time percentages, as
// PathLossDistribution is for sub-model 1: what does not depend on p is
// worked out once. at(gc) equals p2001Full(in, gc, maps) to the bit for a `gc`
// of the same map values at another availability. The input's arrays and the
// maps must outlive it.
class FullLossDistribution {
public:
    FullLossDistribution(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps);
    ~FullLossDistribution();
    FullLossDistribution(FullLossDistribution&&) noexcept;
    FullLossDistribution& operator=(FullLossDistribution&&) noexcept;
    FullLoss at(const GeoClimate& gc) const;

private:
    struct Prepared;
    std::unique_ptr<Prepared> prepared_;
};

}  // namespace lks
