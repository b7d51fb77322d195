#include "propagation/troposcatter.hpp"

#include <algorithm>
#include <cmath>

#include "propagation/gas.hpp"
#include "propagation/p2001_full.hpp"

namespace lks {

// P.2001 §3.9: segments from the terminals to the common volume
TroposcatterPath troposcatterPath(const PathGeometry& g, double aeKm, const GreatCirclePath& gcPath) {
    TroposcatterPath t;
    const double d = g.pathKm;
    t.pathAngleRad = d / aeKm;                                  // §3.5.4
    t.txElevPosMrad = std::max(g.txElevMrad, 0.0);              // 3.7.11a
    t.rxElevPosMrad = std::max(g.rxElevMrad, 0.0);              // 3.7.11b
    const double tanT = std::tan(0.001 * t.txElevPosMrad + 0.5 * t.pathAngleRad);
    const double tanR = std::tan(0.001 * t.rxElevPosMrad + 0.5 * t.pathAngleRad);
    double dtcv = (d * tanR - 0.001 * (g.txAltM - g.rxAltM)) / (tanT + tanR);  // 3.9.1a
    if (!(dtcv >= 0)) dtcv = tanT + tanR > 0 ? 0 : 0.5 * d;    // a path of no length gives 0 / 0
    t.txCvKm = std::min(dtcv, d);
    t.rxCvKm = d - t.txCvKm;                                    // 3.9.1b
    t.commonVolume = greatCirclePoint(gcPath, t.txCvKm);
    t.commonVolumeHeightM = g.txAltM + 1000 * t.txCvKm * std::tan(0.001 * t.txElevPosMrad) +
                            1000 * t.txCvKm * t.txCvKm / (2 * aeKm);  // 3.9.2
    t.txSegmentMid = greatCirclePoint(gcPath, 0.5 * t.txCvKm);
    t.rxSegmentMid = greatCirclePoint(gcPath, d - 0.5 * t.rxCvKm);
    return t;
}

// P.2001 E.2: climate zone of the path
int troposcatterZone(int atCommonVolume, int atTx, int atRx) {
    if (atCommonVolume != 0) return atCommonVolume;
    if (atTx > 0 && atRx > 0) return std::min(atTx, atRx);
    if (atTx > 0) return atTx;
    if (atRx > 0) return atRx;
    return 0;
}

namespace {

struct ClimateRow {
    double M, gamma;
    int equation;
};

// P.2001 Table E.1, zones 0 (sea) to 6
constexpr ClimateRow kClimate[7] = {
    {116, 0.27, 7}, {129.6, 0.33, 8}, {119.73, 0.27, 6}, {109.3, 0.32, 9},
    {128.5, 0.27, 10}, {119.73, 0.27, 6}, {123.2, 0.27, 6},
};

// P.2001 E.6 to E.10: Y90, dB
double y90(int equation, double freqGHz, double htropKm, double dsKm) {
    switch (equation) {
    case 6: return -2.2 - (8.1 - 0.23 * std::min(freqGHz, 4.0)) * std::exp(-0.137 * htropKm);
    case 8:
        if (dsKm < 100) return -8.2;
        if (dsKm >= 1000) return -3.4;
        return 1.006e-8 * dsKm * dsKm * dsKm - 2.569e-5 * dsKm * dsKm + 0.02242 * dsKm - 10.2;
    case 9:
        if (dsKm < 100) return -10.845;
        if (dsKm >= 465) return -8.4;
        return -4.5e-7 * dsKm * dsKm * dsKm + 4.45e-4 * dsKm * dsKm - 0.122 * dsKm - 2.645;
    case 10:
        if (dsKm < 100) return -11.5;
        if (dsKm >= 550) return -4;
        return -8.519e-8 * dsKm * dsKm * dsKm + 7.444e-5 * dsKm * dsKm - 4.18e-4 * dsKm - 12.1;
    default: return -9.5 - 3 * std::exp(-0.137 * htropKm);  // E.7
    }
}

// P.2001 F.5.1: surface water-vapour density in rain
double vapourDensityInRain(double rhoSur, double groundM) {
    return groundM <= 2600 ? rhoSur + 0.4 + 0.0003 * groundM : rhoSur + 5 * std::exp(-groundM / 1800);
}

}  // namespace

// P.2001 E.3: the terms of Lbs independent of p (E.1 to E.10, E.13 to E.15)
TroposcatterScatter troposcatterScatter(double f, double d, double txElevMrad, double rxElevMrad, double thetaE,
                                        double aeKm, int zone, double gainsDbi, const SubModel3Terms* terms) {
    TroposcatterScatter s;
    s.zone = zone;
    const ClimateRow& row = kClimate[zone >= 0 && zone <= 6 ? zone : 0];
    s.meteoM = row.M;
    s.atmosGamma = row.gamma;
    s.y90Equation = row.equation;
    const double theta = 1000 * thetaE + txElevMrad + rxElevMrad;  // E.1
    const double H = 0.25e-3 * theta * d;                           // E.3
    const double htrop = 0.125e-6 * theta * theta * aeKm;           // E.4
    s.heightLossDb = 20 * std::log10(5 + s.atmosGamma * H) + 4.34 * s.atmosGamma * htrop;  // E.2
    s.scatterKm = 0.001 * theta * aeKm;                             // E.5
    s.y90Db = y90(s.y90Equation, f, htrop, s.scatterKm);
    s.scatterAngleMrad = std::max(theta, 1e-6);
    const double th = s.scatterAngleMrad;
    s.distanceLossDb = std::max(10 * std::log10(d) + 30 * std::log10(th) + s.heightLossDb,
                                20 * std::log10(d) + 0.573 * th + 20);  // E.13
    s.freqLossDb = terms ? terms->freqLossDb : troposcatterFreqLoss(f);
    s.couplingLossDb = terms ? terms->couplingLossDb : troposcatterCouplingLoss(gainsDbi);
    return s;
}

// P.2001 E.14
double troposcatterFreqLoss(double f) {
    const double halfF = std::log10(0.5 * f);
    return 25 * std::log10(f) - 2.5 * halfF * halfF;
}

// P.2001 E.15
double troposcatterCouplingLoss(double gainsDbi) { return 0.07 * std::exp(0.055 * gainsDbi); }

// P.2001 E.11, E.12, E.16: Lbs not exceeded for p % of time
TroposcatterAtP troposcatterLoss(const TroposcatterScatter& s, double p) {
    TroposcatterAtP r;
    r.conversion = p >= 50 ? 1.26 * std::pow(-std::log10((100 - p) / 50), 0.63)
                           : -1.26 * std::pow(-std::log10(p / 50), 0.63);
    r.ypDb = r.conversion * s.y90Db;
    r.lbsDb = s.meteoM + s.freqLossDb + s.distanceLossDb + s.couplingLossDb - r.ypDb;
    return r;
}

// P.2001 F.4: terminal to common volume
SegmentGas terminalToCommonVolumeGas(double f, double rhoSur, double groundM, double elevMrad, double cvKm,
                                     const double* gammaO) {
    const double rhoSea = rhoSur * std::exp(groundM / 2000);                              // F.6.2b
    const double rhoSeaRain = vapourDensityInRain(rhoSur, groundM) * std::exp(groundM / 2000);
    const double sinEl = std::sin(0.001 * elevMrad);
    const double dO = 5 / (0.65 * sinEl + 0.35 * std::sqrt(sinEl * sinEl + 0.00304));    // F.4.1
    const double dW = 2 / (0.65 * sinEl + 0.35 * std::sqrt(sinEl * sinEl + 0.00122));
    const double deO = dO * (1 - std::exp(-cvKm / dO)) * std::exp(-groundM / 5000);      // F.4.2
    const double deW = dW * (1 - std::exp(-cvKm / dW)) * std::exp(-groundM / 2000);
    SegmentGas a;                                                                         // F.4.3
    a.oxygenDb = (gammaO ? *gammaO : oxygenSpecific(f)) * deO;
    a.vapourDb = vapourSpecific(f, rhoSea) * deW;
    a.vapourRainDb = vapourSpecific(f, rhoSeaRain) * deW;
    return a;
}

// P.2001 §4.3.3 to §4.3.5, Attachment I: Qtot(A) = (P0/100) Qrain(A) for
// A ≥ 0 (Qcaf of B.5 is 0 there and 100 below). The bracket doubles from
// 10 dB; then Newton's method on ln Qtot - ln q, with the slope that comes
// with each value, finds the root in a few evaluations where halvings take
// some forty; a step that would leave the bracket halves it instead.
double troposcatterFadeDepth(const SegmentRain& rain, double q) {
    if (!rain.state.rainPossible) return 0;
    const double weight = rain.state.rainProbPct / 100;
    if (!(weight * rainExceedance(rain.curve, 0) > q)) return 0;  // the distribution steps from 100 % to Qtot(0) at 0 dB
    double slope = 0;
    auto exceeded = [&](double A) { return weight * rainExceedance(rain.curve, A, &slope); };
    double lo = 0, hi = 10, qa = exceeded(hi);
    for (int k = 0; k < 40 && qa > q; ++k) {
        lo = hi;
        hi *= 2;
        qa = exceeded(hi);
    }
    // From the upper end of the bracket, where the value and slope are known.
    const double lq = std::log(q);
    double a = hi;
    for (int iter = 0; iter < 200; ++iter) {
        if (qa == q) return a;
        (qa > q ? lo : hi) = a;
        double next = qa > 0 && slope < 0 ? a - (std::log(qa) - lq) * qa / (weight * slope) : NAN;
        if (!(next > lo && next < hi)) {
            next = 0.5 * (lo + hi);
            if (hi - lo <= 1e-10 * std::max(1.0, a)) return next;
        } else if (std::fabs(next - a) <= 1e-7 * std::max(1.0, a)) {
            return next;  // the error left is of the order of the step squared
        }
        a = next;
        qa = exceeded(a);
    }
    return 0.5 * (lo + hi);
}

// P.2001 §4.3.6 to §4.3.8
double subModel3Loss(double lbsDb, double txFadeDb, double rxFadeDb, double txCvKm, double rxCvKm, double pathKm,
                     double txRainWeight, double rxRainWeight, const TroposcatterGas& gas, double* fadeDb) {
    const double A2 = (txFadeDb * (1 + 0.018 * txCvKm) + rxFadeDb * (1 + 0.018 * rxCvKm)) / (1 + 0.018 * pathKm);
    if (fadeDb) *fadeDb = A2;
    const double Ags = gas.oxygenDb + gas.vapourDb;  // 4.3.7
    return lbsDb + A2 + 0.5 * (txRainWeight + rxRainWeight) * (gas.vapourRainDb - gas.vapourDb) + Ags;
}

namespace {

// P.2001 §4.3.1, §4.3.2, C.2: one segment, from `loM` up to `hiM`, the rain
// maps read at its middle
SegmentRain segmentRain(const PathGeometry& g, const GeoClimate& gc, const GeoMaps& maps, GeoPoint mid, double loM,
                        double hiM, double segmentKm, const RainCoefficients& ofFrequency) {
    GeoClimate at = gc;
    const GeoMapValues v = maps.rainAt(mid.latDeg, mid.lonDeg);
    at.rainPr6 = v.rainPr6;
    at.rainMt = v.rainMt;
    at.rainBeta = v.rainBeta;
    at.isotherm0Km = v.isotherm0Km;
    PathGeometry seg;
    seg.freqGHz = g.freqGHz;
    seg.polarization = g.polarization;
    seg.vertical = g.vertical;
    seg.pathKm = segmentKm;
    // As §4.3 has it, even for a terminal above the common volume (a
    // receiver on a summit): the rain heights then start above the terminal.
    seg.loAltM = loM;
    seg.hiAltM = hiM;
    SegmentRain r;
    r.constants = rainConstants(g.freqGHz, at, &ofFrequency);
    r.state = rainPrelim(seg, at, &r.constants);
    r.classWeight = rainClassWeight(r.state);
    r.curve = rainCurve(r.state);
    return r;
}

// Fwvr of a segment at q; at the q of the preparation C.2 has worked it out
// already, as the same product.
double rainWeightAt(const SegmentRain& r, double q, double prepQ) {
    if (!r.state.rainPossible) return 0;
    return q == prepQ ? r.state.rainVapourWeight : rainVapourShare(r.constants, q) * r.classWeight;
}

}  // namespace

SubModel3Terms subModel3Terms(double f, double gainsDbi, GeoPoint tx, const GeoMaps& maps,
                              const TropoClimGrid& climate, const RainCoefficients* ofFrequency,
                              const double* gammaO) {
    SubModel3Terms t;
    t.ofFrequency = ofFrequency ? *ofFrequency : rainCoefficients(f, 0, 0);
    t.gammaO = gammaO ? *gammaO : oxygenSpecific(f);
    t.freqLossDb = troposcatterFreqLoss(f);
    t.couplingLossDb = troposcatterCouplingLoss(gainsDbi);
    t.txVapourGm3 = maps.surfVapourAt(tx.latDeg, tx.lonDeg);
    t.txZone = climate.at(tx.latDeg, tx.lonDeg);
    return t;
}

SubModel3Prepared prepareSubModel3(const PathGeometry& g, const GeoClimate& gc, const GreatCirclePath& gcPath,
                                   double gainsDbi, double freeSpaceDb, const GeoMaps& maps,
                                   const TropoClimGrid& climate, const SubModel3Terms* terms, bool segmentRain) {
    const SubModel3Terms own = terms ? SubModel3Terms{} : subModel3Terms(g.freqGHz, gainsDbi, gcPath.tx, maps, climate);
    const SubModel3Terms& k = terms ? *terms : own;
    SubModel3Prepared s;
    s.freqGHz = g.freqGHz;
    s.pathKm = g.pathKm;
    s.freeSpaceDb = freeSpaceDb;
    s.prepPctExceeded = gc.pctExceeded;
    const double ae = gc.earthRadiusKm;
    s.path = troposcatterPath(g, ae, gcPath);
    const TroposcatterPath& t = s.path;

    // E.2: climate zone
    s.cvZone = climate.at(t.commonVolume.latDeg, t.commonVolume.lonDeg);
    s.txZone = k.txZone;
    s.rxZone = climate.at(gcPath.rx.latDeg, gcPath.rx.lonDeg);
    const int zone = troposcatterZone(s.cvZone, s.txZone, s.rxZone);
    s.scatter = troposcatterScatter(g.freqGHz, g.pathKm, g.txElevMrad, g.rxElevMrad, t.pathAngleRad, ae, zone,
                                    gainsDbi, &k);

    // F.3: gases with ρsur at each terminal
    const double txGroundM = g.heights.empty() ? 0 : g.heights.front();
    const double rxGroundM = g.heights.empty() ? 0 : g.heights.back();
    s.gas.txVapourGm3 = k.txVapourGm3;
    s.gas.rxVapourGm3 = maps.surfVapourAt(gcPath.rx.latDeg, gcPath.rx.lonDeg);
    s.gas.tx = terminalToCommonVolumeGas(g.freqGHz, s.gas.txVapourGm3, txGroundM, t.txElevPosMrad, t.txCvKm,
                                         &k.gammaO);  // F.3.1
    s.gas.rx = terminalToCommonVolumeGas(g.freqGHz, s.gas.rxVapourGm3, rxGroundM, t.rxElevPosMrad, t.rxCvKm,
                                         &k.gammaO);  // F.3.2
    s.gas.oxygenDb = s.gas.tx.oxygenDb + s.gas.rx.oxygenDb;  // F.3.3
    s.gas.vapourDb = s.gas.tx.vapourDb + s.gas.rx.vapourDb;
    s.gas.vapourRainDb = s.gas.tx.vapourRainDb + s.gas.rx.vapourRainDb;

    if (segmentRain) addSegmentRain(s, g, gc, maps, k.ofFrequency);
    return s;
}

// P.2001 §4.3.1, §4.3.2: rain on each segment
void addSegmentRain(SubModel3Prepared& s, const PathGeometry& g, const GeoClimate& gc, const GeoMaps& maps,
                    const RainCoefficients& ofFrequency) {
    const TroposcatterPath& t = s.path;
    s.txRain = segmentRain(g, gc, maps, t.txSegmentMid, g.txAltM, t.commonVolumeHeightM, t.txCvKm, ofFrequency);
    s.rxRain = segmentRain(g, gc, maps, t.rxSegmentMid, g.rxAltM, t.commonVolumeHeightM, t.rxCvKm, ofFrequency);
    s.segmentRain = true;
}

// P.2001 §4.3
SubModel3 subModel3At(const SubModel3Prepared& s, const GeoClimate& gc) {
    SubModel3 r;
    r.scatter = troposcatterLoss(s.scatter, gc.pctLimited);
    r.lbsDb = std::max(r.scatter.lbsDb, s.freeSpaceDb);  // E.17
    const double q = gc.pctExceeded;
    r.txRainWeight = rainWeightAt(s.txRain, q, s.prepPctExceeded);
    r.rxRainWeight = rainWeightAt(s.rxRain, q, s.prepPctExceeded);
    r.txFadeDb = troposcatterFadeDepth(s.txRain, q);
    r.rxFadeDb = troposcatterFadeDepth(s.rxRain, q);
    r.lbm3Db = subModel3Loss(r.lbsDb, r.txFadeDb, r.rxFadeDb, s.path.txCvKm, s.path.rxCvKm, s.pathKm, r.txRainWeight,
                             r.rxRainWeight, s.gas, &r.fadeDb);
    return r;
}

// P.2001 §4.3.8 at its least: rounding adds in the same order as for Lbm3,
// each sum no larger, so the bound holds for the doubles too.
SubModel3 subModel3Floor(const SubModel3Prepared& s, const GeoClimate& gc) {
    SubModel3 r;
    r.scatter = troposcatterLoss(s.scatter, gc.pctLimited);
    r.lbsDb = std::max(r.scatter.lbsDb, s.freeSpaceDb);  // E.17
    const double w = s.gas.vapourRainDb < s.gas.vapourDb ? 1 : 0;
    r.lbm3Db = subModel3Loss(r.lbsDb, 0, 0, s.path.txCvKm, s.path.rxCvKm, s.pathKm, w, w, s.gas, &r.fadeDb);
    return r;
}

}  // namespace lks
