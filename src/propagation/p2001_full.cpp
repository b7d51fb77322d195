// The whole of P.2001: sub-model 1 (p2001.cpp), anomalous propagation
// (anomalous.cpp), and their combination with sub-models 3 and 4 (§5).
#include "propagation/p2001_full.hpp"

#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "propagation/anomalous.hpp"
#include "propagation/p2001_full_detail.hpp"

namespace lks {

int TropoClimGrid::at(double, double) const { return 0; }

FullModelMaps loadFullModelMaps(const std::string& geoDataPath) {
    FullModelMaps m;
    m.subModel1 = loadGeoMaps(geoDataPath);
    return m;
}

// P.2001 §5.1
double combineSurfaceAnomalous(double lbm1Db, double lbm2Db) {
    if (std::isnan(lbm1Db) || std::isnan(lbm2Db)) return NAN;
    const double lm = std::min(lbm1Db, lbm2Db);
    if (std::isinf(lm)) return lm;
    return lm - 10 * std::log10(std::pow(10.0, -0.1 * (lbm1Db - lm)) + std::pow(10.0, -0.1 * (lbm2Db - lm)));
}

// P.2001 §5.2
double combineSubModels(double lbm12Db, double lbm3Db, double lbm4Db) {
    if (std::isnan(lbm12Db) || std::isnan(lbm3Db) || std::isnan(lbm4Db)) return NAN;
    const double lm = std::min({lbm12Db, lbm3Db, lbm4Db});
    if (std::isinf(lm)) return lm;
    return lm - 5 * std::log10(std::pow(10.0, -0.2 * (lbm12Db - lm)) + std::pow(10.0, -0.2 * (lbm3Db - lm)) +
                               std::pow(10.0, -0.2 * (lbm4Db - lm)));
}

namespace {

// Sub-model 1's terms and the prepared anomalous path at the run's p: the
// rest of the full loss.
FullLoss assemble(const LossTerms& subModel1, const AnomalousPrepared& anomalous, const GeoClimate& gc,
                  P2001FullDetail* detail) {
    FullLoss f;
    f.subModel1 = subModel1;
    f.Lbm1 = subModel1.totalDb;
    // §4.2: sub-model 2
    const AnomalousLoss a = anomalousLoss(anomalous, gc, subModel1.gasDb);
    f.Lba = a.lbaDb;
    f.Lbm2 = a.lbm2Db;
    // §4.3, §4.4: sub-models 3 and 4 (not yet computed: no loss through them)
    f.Lbs = f.Lbm3 = INFINITY;
    f.Lbes1 = f.Lbes2 = f.Lbm4 = INFINITY;
    // §5
    const double lbm12 = combineSurfaceAnomalous(f.Lbm1, f.Lbm2);
    f.Lb = combineSubModels(lbm12, f.Lbm3, f.Lbm4);
    if (detail) {
        detail->anomalousLoss = a;
        detail->lbm12Db = lbm12;
    }
    return f;
}

}  // namespace

FullLoss p2001Full(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps&, P2001FullDetail* detail) {
    P2001Detail x1;
    const LossTerms t1 = all2001(in.path, gc, &x1);
    const AnomalousPrepared a = anomalousPrepared(x1.geometry, in.path.zones, gc.earthRadiusKm, gc.midLat);
    if (detail) {
        detail->subModel1 = x1;
        detail->anomalous = a;
    }
    return assemble(t1, a, gc, detail);
}

struct FullLossDistribution::Prepared {
    PathLossDistribution subModel1;
    AnomalousPrepared anomalous;
};

FullLossDistribution::FullLossDistribution(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps&)
    : prepared_(std::make_unique<Prepared>(Prepared{PathLossDistribution(in.path, gc), {}})) {
    prepared_->anomalous =
        anomalousPrepared(prepared_->subModel1.geometry(), in.path.zones, gc.earthRadiusKm, gc.midLat);
}
FullLossDistribution::~FullLossDistribution() = default;
FullLossDistribution::FullLossDistribution(FullLossDistribution&&) noexcept = default;
FullLossDistribution& FullLossDistribution::operator=(FullLossDistribution&&) noexcept = default;

FullLoss FullLossDistribution::at(const GeoClimate& gc) const {
    return assemble(prepared_->subModel1.terms(gc), prepared_->anomalous, gc, nullptr);
}

}  // namespace lks
