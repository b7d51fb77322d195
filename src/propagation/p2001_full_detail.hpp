// Intermediate values of one p2001Full evaluation.
#pragma once
#include "propagation/anomalous.hpp"
#include "propagation/p2001_detail.hpp"
#include "propagation/p2001_full.hpp"

namespace lks {

struct P2001FullDetail {
    P2001Detail subModel1;         // geometry, gas, diffraction, rain, fade
    AnomalousPrepared anomalous;   // Attachment D without p: Aac, Aad, β ...
    AnomalousLoss anomalousLoss;   // Aat, Lba, Lbm2
    double lbm12Db = 0;            // §5.1: sub-models 1 and 2 combined
};

}  // namespace lks
