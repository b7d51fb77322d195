// Intermediate values of one p2001Full evaluation.
#pragma once
#include "propagation/anomalous.hpp"
#include "propagation/great_circle.hpp"
#include "propagation/p2001_detail.hpp"
#include "propagation/p2001_full.hpp"
#include "propagation/sporadic_e.hpp"
#include "propagation/troposcatter.hpp"

namespace lks {

struct P2001FullDetail {
    P2001Detail subModel1;           // geometry, gas, diffraction, rain, fade
    AnomalousPrepared anomalous;     // Attachment D without p: Aac, Aad, β ...
    AnomalousLoss anomalousLoss;     // Aat, Lba, Lbm2
    GreatCirclePath greatCircle;     // Attachment H: the terminals' path
    SubModel3Prepared troposcatter;  // §3.9, Attachment E without p, F.3 gases
    SubModel3 troposcatterLoss;      // Lbs, A2t, A2r, A2, Lbm3
    SubModel4Prepared sporadicE;     // Attachment G without p
    SubModel4 sporadicELoss;         // foEs, Γ, Lbes1, Lbes2, Lbm4
    double lbm12Db = 0;              // §5.1: sub-models 1 and 2 combined
};

}  // namespace lks
