// Margin along the path: the margin a receiver would have at each sample of
// the link's profile, for both directions (ITU-R P.2001 sub-model 1 on the
// growing partial profiles, or the full model's Lb).
#pragma once
#include <vector>

#include "common/progress.hpp"
#include "link/analysis.hpp"

namespace lks {

struct MarginSeries {
    std::vector<double> x;    // km from station 1, i·(lengthKm/N)
    std::vector<double> m12;  // dB, receiver at sample i (station 1 transmits)
    std::vector<double> m21;  // dB, receiver i intervals from station 2 (station 2 transmits)
    ChartSeries chart12;      // (x_i, m12_i)
    ChartSeries chart21;      // (x_(N−i), m21_i)
};

struct MarginOptions {
    unsigned threads = 1;  // 0: every core
    ProgressFn progress;   // partial profiles done / total; false stops
    // With the full model the receiver of a partial profile stands at its
    // last sample (the profile's sampleLat/sampleLon), its zones those of
    // the whole profile.
    LossModel lossModel;
};

// Works on the profile as the path analysis leaves it (heights without
// vegetation). N ≥ 10: samples 10 … N are computed on the partial profiles
// 0 … j and samples 0 … 9 copy sample 10. N < 10: samples 1 … N are computed
// the same way (the 2-point partial profile of sample 1 takes the model's
// case for fewer than three points) and sample 0 copies sample 1.
// Returns an empty series when stopped through the progress callback.
MarginSeries marginAlongPath(const PathProfile& profile, const InitialData& id, const GeoClimate& gc,
                        const LinkResults& results, const MarginOptions& options = {});

}  // namespace lks
