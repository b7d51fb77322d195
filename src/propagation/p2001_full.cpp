// The whole of P.2001: sub-model 1 (p2001.cpp), anomalous propagation
// (anomalous.cpp), troposcatter (troposcatter.cpp) and sporadic-E
// (sporadic_e.cpp), combined as §5 says.
#include "propagation/p2001_full.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "propagation/anomalous.hpp"
#include "propagation/great_circle.hpp"
#include "propagation/p2001_full_detail.hpp"
#include "propagation/sporadic_e.hpp"
#include "propagation/troposcatter.hpp"

namespace lks {

namespace {

// 10^(scale (loss - least)), scale < 0: the least loss gives 1 and a loss
// some thousands of dB above it 0, as pow would.
double relativePower(double scale, double lossDb, double leastDb) {
    // Also covers two equal infinite losses, whose difference would be NaN.
    if (lossDb == leastDb) return 1;
    const double e = scale * (lossDb - leastDb);
    // An infinite loss gives an exponent of minus infinity and so 0. With scale -0.1, a loss 4010
    // dB above the least gives -401, which is already below what a double can hold as a power of
    // ten.
    return e < -400 ? 0 : std::pow(10.0, e);
}

}  // namespace

// P.2001 §5.1
double combineSurfaceAnomalous(double lbm1Db, double lbm2Db) {
    // std::min compares with <, so with a NaN its result would depend on the argument order; the
    // check makes NaN win in either position.
    if (std::isnan(lbm1Db) || std::isnan(lbm2Db)) return NAN;
    const double lm = std::min(lbm1Db, lbm2Db);
    if (std::isinf(lm)) return lm;
    // Taking the least loss out of the sum keeps each power between 0 and 1, so large losses do
    // not underflow together. Two losses of 120 dB give 120 - 10 log10(2) = 116.99 dB; 120 and 130
    // dB give 120 - 10 log10(1.1) = 119.59 dB.
    return lm - 10 * std::log10(relativePower(-0.1, lbm1Db, lm) + relativePower(-0.1, lbm2Db, lm));
}

// P.2001 §5.2
double combineSubModels(double lbm12Db, double lbm3Db, double lbm4Db) {
    if (std::isnan(lbm12Db) || std::isnan(lbm3Db) || std::isnan(lbm4Db)) return NAN;
    const double lm = std::min({lbm12Db, lbm3Db, lbm4Db});
    if (std::isinf(lm)) return lm;
    // A loss exactly 50 dB above the least still counts, as 10^-10; beyond that it gives exactly
    // 0. This is why assemble can put a lower bound in place of Lbm3 without changing Lb.
    auto power = [lm](double lossDb) { return lossDb - lm > kSubModelNegligibleDb ? 0 : relativePower(-0.2, lossDb, lm); };
    // The factor 5 undoes the scale of -0.2: three equal losses of 150 dB give 150 - 5 log10(3) =
    // 147.61 dB.
    return lm - 5 * std::log10(power(lbm12Db) + power(lbm3Db) + power(lbm4Db));
}

namespace {

// What does not depend on p, for the paths of sub-models 2 to 4.
struct OtherPaths {
    AnomalousPrepared anomalous;
    SubModel3Prepared troposcatter;
    SubModel4Prepared sporadicE;
};

// freeSpaceDb and g must come from sub-model 1 for the same path. With segmentRain false the
// troposcatter part is incomplete, and assemble then needs a SegmentRainFrom.
OtherPaths prepareOtherPaths(const FullPathInput& in, const PathGeometry& g, double freeSpaceDb,
                             const GeoClimate& gc, const FullModelMaps& maps, const FullStationTerms& k,
                             GreatCirclePath* gcPathOut, bool segmentRain = true) {
    OtherPaths o;
    o.anomalous = anomalousPrepared(g, in.path.zones, gc.earthRadiusKm, gc.midLat, &k.cbrtFreq);
    // Worked out once from the terminals' positions, then shared by troposcatter and sporadic-E.
    const GreatCirclePath gcPath = greatCirclePath({in.txLatDeg, in.txLonDeg}, {in.rxLatDeg, in.rxLonDeg});
    o.troposcatter = prepareSubModel3(g, gc, gcPath, in.txGainDbi + in.rxGainDbi, freeSpaceDb, maps.subModel1,
                                      maps.tropoClim, &k.troposcatter, segmentRain);
    o.sporadicE = prepareSubModel4(g, gc.earthRadiusKm, gcPath, {gc.midLat, gc.midLon}, maps.foEs, &k.sporadicE);
    if (gcPathOut) *gcPathOut = gcPath;
    return o;
}

// What the troposcatter segments' rain is worked out from when the
// preparation left it out.
struct SegmentRainFrom {
    // These are references, so the objects behind them must live until assemble returns.
    const PathGeometry& geometry;
    const GeoMaps& maps;
    const RainCoefficients& ofFrequency;
};

// Sub-model 1's terms and the other prepared paths at the run's p: the
// full loss. `rainFrom` is needed when o.troposcatter has no segment rain.
FullLoss assemble(const LossTerms& subModel1, const OtherPaths& o, const GeoClimate& gc, P2001FullDetail* detail,
                  const SegmentRainFrom* rainFrom = nullptr) {
    FullLoss f;
    f.subModel1 = subModel1;
    f.Lbm1 = subModel1.totalDb;
    // §4.2: sub-model 2
    const AnomalousLoss a = anomalousLoss(o.anomalous, gc, subModel1.gasDb);
    f.Lba = a.lbaDb;
    f.Lbm2 = a.lbm2Db;
    // §4.4: sub-model 4
    const SubModel4 m4 = subModel4At(o.sporadicE, gc.pctLimited);
    f.Lbes1 = m4.lbes1Db;
    f.Lbes2 = m4.lbes2Db;
    f.Lbm4 = m4.lbm4Db;
    const double lbm12 = combineSurfaceAnomalous(f.Lbm1, f.Lbm2);
    // §4.3: sub-model 3; without the segments' rain while its least value
    // stays out of §5.2's sum (1 dB to spare for the last bits of Fwvr)
    SubModel3 m3;
    if (o.troposcatter.segmentRain) {
        m3 = subModel3At(o.troposcatter, gc);
    } else {
        m3 = subModel3Floor(o.troposcatter, gc);
        // Sub-models 1, 2 and 4 must be known before this test. With lbm12 at 140 dB and Lbm4 at
        // 200 dB, a floor of 192 dB lies 52 dB above the least and is kept as a bound; one of
        // 190.5 dB does not exceed 51 dB and leads to the full calculation. A NaN difference
        // compares false and takes the full calculation too.
        f.lbm3LowerBound = m3.lbm3Db - std::min(lbm12, f.Lbm4) > kSubModelNegligibleDb + 1;
        if (!f.lbm3LowerBound) {
            // Works on a copy because o is const here. rainFrom is dereferenced without a check,
            // so it may be null only when the preparation included the segment rain.
            SubModel3Prepared s = o.troposcatter;
            addSegmentRain(s, rainFrom->geometry, gc, rainFrom->maps, rainFrom->ofFrequency);
            m3 = subModel3At(s, gc);
        }
    }
    f.Lbs = m3.lbsDb;
    f.Lbm3 = m3.lbm3Db;
    // §5
    f.Lb = combineSubModels(lbm12, f.Lbm3, f.Lbm4);
    if (detail) {
        detail->anomalousLoss = a;
        detail->troposcatterLoss = m3;
        detail->sporadicELoss = m4;
        detail->lbm12Db = lbm12;
    }
    return f;
}

}  // namespace

bool FullStationTerms::matches(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& m) const {
    // Maps are compared by address, so contents changed in place go unnoticed. Only the sum of the
    // gains counts: 10 + 20 dBi matches 15 + 15 dBi. The receiver's position is not part of the
    // key.
    return maps == &m && txLatDeg == in.txLatDeg && txLonDeg == in.txLonDeg &&
           gainsDbi == in.txGainDbi + in.rxGainDbi && midLonDeg == gc.midLon &&
           subModel1.matches(in.path.freqGHz, in.path.polarization, gc);
}

namespace {

// fullStationTerms; for one path alone without A.3's first-term surfaces.
FullStationTerms termsOf(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps,
                         bool firstTermSurfaces) {
    FullStationTerms k;
    const double f = in.path.freqGHz;
    k.subModel1 = stationTerms(f, in.path.polarization, gc, firstTermSurfaces);
    k.cbrtFreq = std::cbrt(f);
    k.gainsDbi = in.txGainDbi + in.rxGainDbi;
    // Reads the rain coefficients and oxygen value out of k.subModel1, which therefore has to be
    // filled first.
    k.troposcatter = subModel3Terms(f, k.gainsDbi, {in.txLatDeg, in.txLonDeg}, maps.subModel1, maps.tropoClim,
                                    &k.subModel1.rain.ofFrequency, &k.subModel1.gammaO);
    k.sporadicE = subModel4Terms(f, {gc.midLat, gc.midLon}, maps.foEs);
    k.txLatDeg = in.txLatDeg;
    k.txLonDeg = in.txLonDeg;
    k.midLonDeg = gc.midLon;
    k.maps = &maps;
    return k;
}

// The caller's terms when they fit, otherwise `own` worked out now.
const FullStationTerms& termsFor(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps,
                                 std::optional<FullStationTerms>& own) {
    // The result refers either to the caller's terms or to the contents of `own`, so `own` must
    // outlive every use of it.
    if (in.stationTerms && in.stationTerms->matches(in, gc, maps)) return *in.stationTerms;
    return own.emplace(termsOf(in, gc, maps, false));
}

}  // namespace

FullStationTerms fullStationTerms(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps) {
    return termsOf(in, gc, maps, true);
}

FullLoss p2001Full(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps, P2001FullDetail* detail) {
    std::optional<FullStationTerms> own;
    const FullStationTerms& k = termsFor(in, gc, maps, own);
    // A copy, so that the station terms can be set without touching the caller's input; the arrays
    // themselves are only viewed.
    PathInput path = in.path;
    path.stationTerms = &k.subModel1;
    P2001Detail x1;
    // The detail is always requested, even if the caller wants none, because the other sub-models
    // need its geometry.
    const LossTerms t1 = all2001(path, gc, &x1);
    GreatCirclePath gcPath;
    // A caller asking for a detail gets the complete troposcatter terms, so the shortcut is
    // dropped.
    const bool lbOnly = in.lbOnly && !detail;
    const OtherPaths o = prepareOtherPaths(in, x1.geometry, t1.freeSpaceDb, gc, maps, k, &gcPath, !lbOnly);
    if (detail) {
        detail->subModel1 = x1;
        detail->greatCircle = gcPath;
        detail->anomalous = o.anomalous;
        detail->troposcatter = o.troposcatter;
        detail->sporadicE = o.sporadicE;
    }
    const SegmentRainFrom rainFrom{x1.geometry, maps.subModel1, k.troposcatter.ofFrequency};
    return assemble(t1, o, gc, detail, &rainFrom);
}

struct FullLossDistribution::Prepared {
    PathLossDistribution subModel1;
    OtherPaths other;
};

// Two stages: `other` starts empty because preparing it needs the geometry and free-space loss
// held in subModel1. The station terms serve only during construction.
FullLossDistribution::FullLossDistribution(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps& maps)
    : prepared_(std::make_unique<Prepared>(Prepared{PathLossDistribution(in.path, gc), {}})) {
    const PathLossDistribution& s1 = prepared_->subModel1;
    std::optional<FullStationTerms> own;
    const FullStationTerms& k = termsFor(in, gc, maps, own);
    // Leaves segmentRain at true, which is what lets at() call assemble without a SegmentRainFrom.
    // in.lbOnly therefore has no effect here.
    prepared_->other = prepareOtherPaths(in, s1.geometry(), s1.freeSpaceDb(), gc, maps, k, nullptr);
}
// The destructor and moves are defined here because unique_ptr needs the complete Prepared to
// delete it. A moved-from object holds null, and at() must not be called on it.
FullLossDistribution::~FullLossDistribution() = default;
FullLossDistribution::FullLossDistribution(FullLossDistribution&&) noexcept = default;
FullLossDistribution& FullLossDistribution::operator=(FullLossDistribution&&) noexcept = default;

FullLoss FullLossDistribution::at(const GeoClimate& gc) const {
    return assemble(prepared_->subModel1.terms(gc), prepared_->other, gc, nullptr);
}

}  // namespace lks
