/*
 * Computes the loss of one path by sub-model 1, either in a single pass or split so that many time
 * percentages can share the work. all2001 and all2001With both run evaluate, where geometry comes
 * first, gas, diffraction, rain and clear air build on it, and the fade model needs the last two.
 * StationTerms carries what many paths have in common and takes part only when its key matches.
 * PathLossDistribution divides the same sum between its constructor and terms, so a change to a
 * formula in evaluate has to be made there too, or the two stop agreeing to the bit.
 */
#include "propagation/p2001.hpp"

#include <cmath>

#include "propagation/p2001_detail.hpp"

namespace lks {

namespace {

LossTerms evaluate(const PathInput& path, const GeoClimate& gc, P2001Detail* detail, FadeDepthFn solver) {
    LossTerms t;
    // Null when the terms are absent or belong to another frequency, polarisation or climate; the
    // steps below then work out their constants from gc.
    const StationTerms* st =
        path.stationTerms && path.stationTerms->matches(path.freqGHz, path.polarization, gc) ? path.stationTerms : nullptr;
    // P.2001 §3.2-3.8: preliminary path calculations
    const PathGeometry g = pathGeometry(path.distances, path.heights, path.zones, path.freqGHz, path.txAntHeightM,
                                        path.rxAntHeightM, path.polarization, gc.earthRadiusKm);

    // P.2001 §3.10.1 / F.2: gaseous absorption
    const GasLoss gas = gasLoss(g, gc, st ? &st->gammaO : nullptr);
    t.gasDb = gas.oxygenDb + gas.vapourDb;
    t.vapourDb = gas.vapourDb;
    t.vapourRainDb = gas.vapourRainDb;

    // P.2001 §3.11: free-space loss over the slant distance
    const double dh = (g.txAltM - g.rxAltM) * 0.001;
    double dfs = std::sqrt(g.pathKm * g.pathKm + dh * dh);
    // Written as a negation so that a NaN distance is also replaced. The floor keeps log10 away
    // from 0: at 1 GHz, 0.001 km gives 92.44 + 0 - 60 = 32.44 dB.
    if (g.degenerate && !(dfs >= 0.001)) dfs = 0.001;  // coincident terminals: 1 m
    t.freeSpaceDb = 92.44 + (st ? st->freqTermDb : 20 * std::log10(path.freqGHz)) + 20 * std::log10(dfs);

    // P.2001 Attachment A: delta-Bullington diffraction (none without a profile)
    DiffractionLoss diff;
    // For a degenerate path diff keeps its default values, and those also go into the detail.
    if (!g.degenerate) diff = diffLoss(g, gc.earthRadiusPctKm, gc.curvaturePct, g.txEffHeightM, g.rxEffHeightM,
                                        st ? &st->firstTerm : nullptr);
    t.diffractionDb = diff.ldDb;

    // P.2001 Attachment C: precipitation preliminaries
    const RainState rain = rainPrelim(g, gc, st ? &st->rain : nullptr);
    t.rainVapourWeight = rain.rainVapourWeight;

    // P.2001 Attachment B: clear-air preliminaries
    const double q0ca = clearAirPrelim(g, gc, st ? &st->clearAir : nullptr);

    // P.2001 Attachment I: fade depth exceeded for q % of time
    const FadeModel fm = fadeModel(q0ca, rain);
    FadeSearch search;
    // A solver passed in has no way to report its search, so detail->fade then holds a default
    // FadeSearch.
    t.fadeDb = solver ? solver(fm, gc.pctExceeded) : fadeDepth(fm, gc.pctExceeded, &search);

    // P.2001 §4.1: sub-model 1 loss
    t.totalDb = (t.vapourRainDb - t.vapourDb) * t.rainVapourWeight + (t.freeSpaceDb + t.diffractionDb + t.fadeDb) + t.gasDb;

    if (detail) {
        detail->geometry = g;
        detail->gas = gas;
        detail->slantKm = dfs;
        detail->diffraction = diff;
        detail->ldsphDb = diff.ldsphDb;
        detail->lbullaDb = diff.lbullaDb;
        detail->lbullsDb = diff.lbullsDb;
        detail->rain = rain;
        detail->q0caPct = q0ca;
        detail->fade = search;
    }
    return t;
}

}  // namespace

bool StationTerms::matches(double f, std::string_view polarization, const GeoClimate& c) const {
    // Exact comparison is intended: a nearby value would give other doubles, and a NaN never
    // matches. earthRadiusKm and curvaturePct are not in the key because evaluate reads them from
    // the run's own gc.
    return f == freqGHz && vertical == (polarization == "V") && c.pctExceeded == gc.pctExceeded &&
           c.midLat == gc.midLat && c.rainPr6 == gc.rainPr6 && c.rainMt == gc.rainMt && c.rainBeta == gc.rainBeta &&
           c.isotherm0Km == gc.isotherm0Km && c.dNdz01 == gc.dNdz01 && c.earthRadiusPctKm == gc.earthRadiusPctKm;
}

StationTerms stationTerms(double f, std::string_view polarization, const GeoClimate& gc, bool firstTermSurfaces) {
    StationTerms s;
    s.freqGHz = f;
    s.vertical = polarization == "V";
    s.gc = gc;
    s.freqTermDb = 20 * std::log10(f);
    s.gammaO = oxygenSpecific(f);
    s.rain = rainConstants(f, gc);
    s.clearAir = clearAirConstants(f, gc);
    // When left out, firstTerm stays default-constructed, yet evaluate still passes its address to
    // diffLoss, so that state must remain recognisable as unfilled.
    if (firstTermSurfaces) s.firstTerm = firstTermConstants(f, s.vertical, gc.earthRadiusPctKm);
    return s;
}

LossTerms all2001(const PathInput& path, const GeoClimate& gc, P2001Detail* detail) {
    return evaluate(path, gc, detail, nullptr);
}

LossTerms all2001With(const PathInput& path, const GeoClimate& gc, P2001Detail* detail, FadeDepthFn solver) {
    return evaluate(path, gc, detail, solver);
}

// path.stationTerms is not consulted here. g_ is initialised first because every step in the body
// reads it.
PathLossDistribution::PathLossDistribution(const PathInput& path, const GeoClimate& gc)
    : g_(pathGeometry(path.distances, path.heights, path.zones, path.freqGHz, path.txAntHeightM, path.rxAntHeightM,
                      path.polarization, gc.earthRadiusKm)) {
    // As evaluate() without station terms: everything here is the same at any p.
    const GasLoss gas = gasLoss(g_, gc, nullptr);
    gasDb_ = gas.oxygenDb + gas.vapourDb;
    vapourDb_ = gas.vapourDb;
    vapourRainDb_ = gas.vapourRainDb;
    const double dh = (g_.txAltM - g_.rxAltM) * 0.001;
    double dfs = std::sqrt(g_.pathKm * g_.pathKm + dh * dh);
    if (g_.degenerate && !(dfs >= 0.001)) dfs = 0.001;
    freeSpaceDb_ = 92.44 + 20 * std::log10(path.freqGHz) + 20 * std::log10(dfs);
    rainConstants_ = rainConstants(g_.freqGHz, gc);
    const RainState rain = rainPrelim(g_, gc, &rainConstants_);
    rainPossible_ = rain.rainPossible;
    // Together with rainPossible_ this is all that terms needs from the rain state for Fwvr.
    rainClassWeight_ = rainClassWeight(rain);
    fade_ = fadeModel(clearAirPrelim(g_, gc, nullptr), rain);
}

double PathLossDistribution::totalDb(const GeoClimate& gc) const { return terms(gc).totalDb; }

// Reads only pctExceeded, earthRadiusPctKm and curvaturePct from gc. Other map values in it are
// silently ignored in favour of those given to the constructor.
LossTerms PathLossDistribution::terms(const GeoClimate& gc) const {
    LossTerms t;
    if (!g_.degenerate)
        t.diffractionDb = diffLoss(g_, gc.earthRadiusPctKm, gc.curvaturePct, g_.txEffHeightM, g_.rxEffHeightM).ldDb;
    // Fwvr as a product of a part that varies with p and a fixed one: a share of 0.4 and a class
    // weight of 0.5 give 0.2, so 1 dB of extra vapour loss in rain adds 0.2 dB.
    t.rainVapourWeight = rainPossible_ ? rainVapourShare(rainConstants_, gc.pctExceeded) * rainClassWeight_ : 0;
    t.fadeDb = fadeDepth(fade_, gc.pctExceeded);
    t.freeSpaceDb = freeSpaceDb_;
    t.gasDb = gasDb_;
    t.vapourDb = vapourDb_;
    t.vapourRainDb = vapourRainDb_;
    // Keeps the grouping used in evaluate, since floating-point addition in another order can
    // change the last bits.
    t.totalDb = (vapourRainDb_ - vapourDb_) * t.rainVapourWeight + (freeSpaceDb_ + t.diffractionDb + t.fadeDb) + gasDb_;
    return t;
}

}  // namespace lks
