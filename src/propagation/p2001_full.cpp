// Placeholder until sub-models 2 to 4 land: the full loss is sub-model 1's.
#include "propagation/p2001_full.hpp"

#include <cmath>

#include "common/error.hpp"

namespace lks {

FullLoss p2001Full(const FullPathInput& in, const GeoClimate& gc, const FullModelMaps&, P2001FullDetail*) {
    FullLoss f;
    f.subModel1 = all2001(in.path, gc);
    f.Lb = f.Lbm1 = f.Lbm2 = f.subModel1.totalDb;
    f.Lbm3 = f.Lbm4 = f.Lba = f.Lbs = f.Lbes1 = f.Lbes2 = INFINITY;
    return f;
}

struct FullLossDistribution::Prepared {
    FullPathInput in;
    const FullModelMaps* maps;
};

FullLossDistribution::FullLossDistribution(const FullPathInput& in, const GeoClimate&, const FullModelMaps& maps)
    : prepared_(std::make_unique<Prepared>(Prepared{in, &maps})) {}
FullLossDistribution::~FullLossDistribution() = default;
FullLossDistribution::FullLossDistribution(FullLossDistribution&&) noexcept = default;
FullLossDistribution& FullLossDistribution::operator=(FullLossDistribution&&) noexcept = default;
FullLoss FullLossDistribution::at(const GeoClimate& gc) const { return p2001Full(prepared_->in, gc, *prepared_->maps); }

}  // namespace lks
