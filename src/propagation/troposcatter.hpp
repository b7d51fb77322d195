// Sub-model 3 of ITU-R P.2001: troposcatter (Attachment E) with its
// precipitation fading (Attachment C) and gaseous absorption (F.3, F.4) on
// the two segments between the terminals and the common volume (§3.9, §4.3).
#pragma once
#include "propagation/geoclimate.hpp"
#include "propagation/great_circle.hpp"
#include "propagation/itu_maps.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/rain.hpp"

namespace lks {

struct TropoClimGrid;   // p2001_full.hpp
struct SubModel3Terms;  // below

// §3.9: the troposcatter path segments.
struct TroposcatterPath {
    double pathAngleRad = 0;                    // θe = d / ae
    double txElevPosMrad = 0, rxElevPosMrad = 0; // θtpos, θrpos
    double txCvKm = 0, rxCvKm = 0;              // dtcv, drcv
    GeoPoint commonVolume;                      // φcvn, φcve
    double commonVolumeHeightM = 0;             // hcv, above sea level
    GeoPoint txSegmentMid, rxSegmentMid;        // φtcv, φrcv
};
TroposcatterPath troposcatterPath(const PathGeometry& g, double aeKm, const GreatCirclePath& gcPath);

// E.2: climate zone of the path from the zones at the common volume and at
// the terminals (0 = sea): over the sea the terminals' land zones decide.
int troposcatterZone(int atCommonVolume, int atTx, int atRx);

// E.3: the terms of Lbs that do not depend on p.
struct TroposcatterScatter {
    int zone = 0;                // Ztropo
    double meteoM = 0;           // M, Table E.1
    double atmosGamma = 0;       // γ, Table E.1
    int y90Equation = 0;         // 6 … 10, Table E.1
    double scatterAngleMrad = 0; // θ, at least 1e-6
    double heightLossDb = 0;     // LN
    double scatterKm = 0;        // ds
    double y90Db = 0;            // Y90
    double distanceLossDb = 0;   // Ldist
    double freqLossDb = 0;       // Lfreq
    double couplingLossDb = 0;   // Lcoup
};
TroposcatterScatter troposcatterScatter(double freqGHz, double pathKm, double txElevMrad, double rxElevMrad,
                                        double pathAngleRad, double aeKm, int zone, double gainsDbi,
                                        const SubModel3Terms* terms = nullptr);
// E.14 and E.15: Lfreq and Lcoup, dB
double troposcatterFreqLoss(double freqGHz);
double troposcatterCouplingLoss(double gainsDbi);

// E.3: Lbs not exceeded for p % of time (E.16), before the free-space floor.
struct TroposcatterAtP {
    double conversion = 0;  // C
    double ypDb = 0;        // Yp
    double lbsDb = 0;       // M + Lfreq + Ldist + Lcoup − Yp
};
TroposcatterAtP troposcatterLoss(const TroposcatterScatter& s, double pctLimited);

// F.4: gases on the path from one terminal up to the common volume.
struct SegmentGas {
    double oxygenDb = 0;      // Ao
    double vapourDb = 0;      // Aw, non-rain
    double vapourRainDb = 0;  // Awr, rain
};
// `gammaO`, when given, is oxygenSpecific(freqGHz).
SegmentGas terminalToCommonVolumeGas(double freqGHz, double surfVapourGm3, double groundM, double elevMrad,
                                     double cvKm, const double* gammaO = nullptr);

// F.3: both segments; densities ρsur at the terminals.
struct TroposcatterGas {
    double txVapourGm3 = 0, rxVapourGm3 = 0;  // WvSurtx, WvSurrx
    SegmentGas tx, rx;                        // Aotcv …, Aorcv …
    double oxygenDb = 0;      // Aos
    double vapourDb = 0;      // Aws
    double vapourRainDb = 0;  // Awrs
};

// C.2 for one segment: what does not depend on p.
struct SegmentRain {
    RainConstants constants;
    RainState state;
    double classWeight = 0;  // Σ Gm Pm
    RainExceedance curve;
};

// §4.3.3–4.3.5 with Attachment I: the fade exceeded for q % of time on one
// segment, where the clear-air part is the step of B.5 (no fading, no
// enhancement). 0 when q is above the percentage any fade is exceeded.
double troposcatterFadeDepth(const SegmentRain& rain, double qPct);

// §4.3.8: Lbm3 from Lbs, the segments' fades and the gases.
double subModel3Loss(double lbsDb, double txFadeDb, double rxFadeDb, double txCvKm, double rxCvKm, double pathKm,
                     double txRainWeight, double rxRainWeight, const TroposcatterGas& gas, double* fadeDb = nullptr);

// Everything of sub-model 3 that does not depend on the time percentage.
struct SubModel3Prepared {
    double freqGHz = 0, pathKm = 0;
    double freeSpaceDb = 0;  // sub-model 1's Lbfs: the floor of Lbs (E.17)
    TroposcatterPath path;
    int cvZone = 0, txZone = 0, rxZone = 0;  // TropoClim at the common volume and the terminals
    TroposcatterScatter scatter;
    TroposcatterGas gas;
    SegmentRain txRain, rxRain;
    bool segmentRain = false;    // txRain, rxRain worked out (addSegmentRain)
    double prepPctExceeded = 0;  // q of the preparation: Fwvr of the segments at it is in txRain, rxRain
};

// The terms of sub-model 3 that depend only on the frequency, the gains and
// the transmitter's position: the same for every path from one station.
struct SubModel3Terms {
    RainCoefficients ofFrequency{};  // P.838-3 kH, kV, αH, αV: rainCoefficients(f, 0, 0)
    double gammaO = 0;               // oxygenSpecific(f), dB/km
    double freqLossDb = 0;           // Lfreq, E.14
    double couplingLossDb = 0;       // Lcoup, E.15
    double txVapourGm3 = 0;          // ρsur at the transmitter
    int txZone = 0;                  // TropoClim at the transmitter
};
// `ofFrequency` and `gammaO`, when given, are rainCoefficients(f, 0, 0) and
// oxygenSpecific(f) worked out before (sub-model 1's).
SubModel3Terms subModel3Terms(double freqGHz, double gainsDbi, GeoPoint tx, const GeoMaps& maps,
                              const TropoClimGrid& climate, const RainCoefficients* ofFrequency = nullptr,
                              const double* gammaO = nullptr);

// `gc`: the run's geoclimate (ae); `gainsDbi`: Gt + Gr towards each other;
// `freeSpaceDb`: sub-model 1's Lbfs of the path; `terms`, when given,
// subModel3Terms of the same frequency, gains, transmitter and maps (the
// same doubles as without). Without `segmentRain` the segments' rain is
// left for addSegmentRain (subModel3Floor needs none of it).
SubModel3Prepared prepareSubModel3(const PathGeometry& g, const GeoClimate& gc, const GreatCirclePath& gcPath,
                                   double gainsDbi, double freeSpaceDb, const GeoMaps& maps,
                                   const TropoClimGrid& climate, const SubModel3Terms* terms = nullptr,
                                   bool segmentRain = true);
// §4.3.1, §4.3.2: the rain of both segments, for `s` prepared from the same
// path, geoclimate and maps; `ofFrequency` is rainCoefficients(f, 0, 0).
void addSegmentRain(SubModel3Prepared& s, const PathGeometry& g, const GeoClimate& gc, const GeoMaps& maps,
                    const RainCoefficients& ofFrequency);

// Sub-model 3 at the time percentages of `gc`.
struct SubModel3 {
    TroposcatterAtP scatter;             // C, Yp, Lbs before the floor
    double lbsDb = 0;                    // Lbs = max(E.16, Lbfs), E.17
    double txRainWeight = 0;             // Fwvrt
    double rxRainWeight = 0;             // Fwvrr
    double txFadeDb = 0, rxFadeDb = 0;   // A2t, A2r
    double fadeDb = 0;                   // A2
    double lbm3Db = 0;                   // Lbm3
};
// Needs the segments' rain.
SubModel3 subModel3At(const SubModel3Prepared& s, const GeoClimate& gc);
// What subModel3At gives for Lbs, with lbm3Db at or below its Lbm3: no fade
// on either segment (A2t, A2r ≥ 0) and the rain-condition vapour weighted by
// 1 where it is below the other (Fwvr ≤ 1), 0 where above. Needs no rain.
SubModel3 subModel3Floor(const SubModel3Prepared& s, const GeoClimate& gc);

}  // namespace lks
