// ITU-R SG3 validation examples of P.2001 (two profiles, 4430 cases):
// every sub-model-1 value we compute, compared case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "propagation/p2001.hpp"
#include "propagation/p2001_detail.hpp"
#include "test_data.hpp"
#include "validation_examples.hpp"

namespace {

using lks::testcsv::Table;

// What one row of the tables is checked against. The references point at locals of the row loop in
// runProfile, so a Case must not outlive its iteration; dNPct is held by value because
// geoClimateFrom hands it back through a pointer, apart from the climate itself.
struct Case {
    const lks::GeoClimate& gc;
    double dNPct;
    const lks::LossTerms& t;
    const lks::P2001Detail& x;
};

// One table column and how to get our value for it. The defaults let an entry in checks() stop
// after the lambda; an entry that adds true is compared relatively. The member largest gathers the
// worst case over both profiles, so the same vector has to go through both runs.
struct Check {
    const char* column;
    double tolerance;
    std::function<double(const Case&)> ours;
    bool relative = false;  // compare |ours - theirs| / |theirs|
    lks::validation::Largest largest;
};

// Our intended differences: 92.44 in the free-space loss (the tables 92.4),
// λ = 0.299792458/f and the truncated exponents of A.3 in the diffraction,
// and a fade depth converged fully (the tables stop on a 10/4096 dB grid).
std::vector<Check> checks() {
    // Allows for rounding in the printed tables and in the arithmetic, nothing more; columns with
    // an intended difference carry their own wider tolerance.
    const double tight = 1e-6;
    // Flags, counts and indices have tolerance 0 and must match exactly. The horizon indices count
    // from 0 here and from 1 in the tables, so index 0 is compared as 1. Lbfs and Lbm1 take off
    // 0.04 dB, which is 92.44 - 92.4, before comparing. The 0.015 of Lbm1 is the 0.005 allowed for
    // the diffraction plus the 0.01 allowed for the fade depth.
    return {
        {"Tpcp", tight, [](const Case& c) { return c.gc.pctLimited; }},
        {"Tpcq", tight, [](const Case& c) { return c.gc.pctExceeded; }},
        {"Nd1kmp", tight, [](const Case& c) { return c.dNPct; }},
        {"Nd65m1", tight, [](const Case& c) { return c.gc.dNdz01; }},
        {"Wvsur", tight, [](const Case& c) { return c.gc.surfVapourGm3; }},
        {"Reff50", tight, [](const Case& c) { return c.gc.earthRadiusKm; }},
        {"Reffp", tight, [](const Case& c) { return c.gc.earthRadiusPctKm; }},
        {"Cp", tight, [](const Case& c) { return c.gc.curvaturePct; }},
        {"D", tight, [](const Case& c) { return c.x.geometry.pathKm; }},
        {"N", 0, [](const Case& c) { return c.x.geometry.n; }},
        {"Hmid", tight, [](const Case& c) { return c.x.geometry.midGroundM; }},
        {"Fsea", tight, [](const Case& c) { return c.x.geometry.seaFraction; }},
        {"Hts", tight, [](const Case& c) { return c.x.geometry.txAltM; }},
        {"Hrs", tight, [](const Case& c) { return c.x.geometry.rxAltM; }},
        {"Hhi", tight, [](const Case& c) { return c.x.geometry.hiAltM; }},
        {"Hlo", tight, [](const Case& c) { return c.x.geometry.loAltM; }},
        {"Sp", tight, [](const Case& c) { return c.x.geometry.inclination; }},
        {"FlagLos50", 0, [](const Case& c) { return c.x.geometry.losPath ? 1 : 0; }},
        {"Nlt", 0, [](const Case& c) { return c.x.geometry.txHorizonIdx + 1; }},
        {"Nlr", 0, [](const Case& c) { return c.x.geometry.rxHorizonIdx + 1; }},
        {"Dlt", tight, [](const Case& c) { return c.x.geometry.txHorizonKm; }},
        {"Dlr", tight, [](const Case& c) { return c.x.geometry.rxHorizonKm; }},
        {"Thetat", tight, [](const Case& c) { return c.x.geometry.txElevMrad; }},
        {"Thetar", tight, [](const Case& c) { return c.x.geometry.rxElevMrad; }},
        {"Hstip", tight, [](const Case& c) { return c.x.geometry.smoothTxM; }},
        {"Hsrip", tight, [](const Case& c) { return c.x.geometry.smoothRxM; }},
        {"Hstipa", tight, [](const Case& c) { return c.x.geometry.smoothObsTxM; }},
        {"Hsripa", tight, [](const Case& c) { return c.x.geometry.smoothObsRxM; }},
        {"Htep", tight, [](const Case& c) { return c.x.geometry.txEffHeightM; }},
        {"Hrep", tight, [](const Case& c) { return c.x.geometry.rxEffHeightM; }},
        {"Lbfs", tight, [](const Case& c) { return c.t.freeSpaceDb - 0.04; }},
        {"Ld", 0.005, [](const Case& c) { return c.t.diffractionDb; }},
        {"Ldba", 0.005, [](const Case& c) { return c.x.lbullaDb; }},
        {"Ldbka", 0.005, [](const Case& c) { return c.x.diffraction.lucaDb; }},
        {"FlagLospa", 0, [](const Case& c) { return c.x.diffraction.losActual ? 1 : 0; }},
        {"Ldbs", 0.005, [](const Case& c) { return c.x.lbullsDb; }},
        {"Ldbks", 0.005, [](const Case& c) { return c.x.diffraction.lucsDb; }},
        {"FlagLosps", 0, [](const Case& c) { return c.x.diffraction.losSmooth ? 1 : 0; }},
        {"dLdsph", 0.005, [](const Case& c) { return c.x.ldsphDb; }},
        {"Gamo", tight, [](const Case& c) { return c.x.gas.gammaO; }},
        {"Gamw", tight, [](const Case& c) { return c.x.gas.gammaW; }},
        {"Gamwr", tight, [](const Case& c) { return c.x.gas.gammaWR; }},
        {"Aosur", tight, [](const Case& c) { return c.x.gas.oxygenDb; }},
        {"Awsur", tight, [](const Case& c) { return c.t.vapourDb; }},
        {"Awrsur", tight, [](const Case& c) { return c.t.vapourRainDb; }},
        {"Agsur", tight, [](const Case& c) { return c.t.gasDb; }},
        {"Fwvr", tight, [](const Case& c) { return c.t.rainVapourWeight; }},
        {"Qoca", 1e-9, [](const Case& c) { return c.x.q0caPct; }, true},
        {"A1", 0.01, [](const Case& c) { return c.t.fadeDb; }},
        // Lbm1 carries both the diffraction and the fade-depth differences.
        {"Lbm1", 0.015, [](const Case& c) { return c.t.totalDb - 0.04; }},
    };
}

// Wraps the slow search in the plain two-argument form that all2001With is given below.
double bisection(const lks::FadeModel& fm, double q) { return lks::fadeDepthBisection(fm, q); }

// Every case is also computed with the halvings of Attachment I in place of
// the fast search: `searchDiff` receives the largest difference of Lbm1.
void runProfile(const std::string& name, std::vector<Check>& cs, int& cases, double& searchDiff) {
    // Kept by value for the whole function, since prof and res refer into it.
    const lks::validation::Example ex = lks::validation::readExample(name);
    const lks::sample::Profile& prof = ex.profile;
    const Table& res = ex.results;
    // Stops before row 0 is read from an empty or partial table. A failed ASSERT leaves only this
    // function, not the test; the total of 4430 in the caller then falls short by the 2215 cases
    // of this example and fails as well.
    ASSERT_EQ(res.rows.size(), lks::validation::kCasesPerExample);

    // The tables read the maps at the great-circle mid-point of the path.
    const double midLat = res.number(0, "Phimn"), midLon = res.number(0, "Phime");
    // Read once, with the mid-point of row 0, and reused for every row: the profile, and with it
    // the path, is the same throughout an example.
    const lks::GeoMapValues maps = lks::readGeoMaps(midLat, midLon, lks::testdata::geoDataPath());
    // The map holds the median with the opposite sign to the table column. A mismatch here points
    // to the maps or the mid-point rather than to the model.
    EXPECT_NEAR(-maps.dNMedian, res.number(0, "Nd1km50"), 1e-9);

    // Column names are looked up once, in the order of cs, so col[k] belongs to cs[k] in the loop
    // below; neither vector may be reordered between the two.
    std::vector<int> col;
    for (const Check& c : cs) col.push_back(res.column(c.column));
    const int cGHz = res.column("GHz"), cHtg = res.column("Htg"), cHrg = res.column("Hrg"),
              cTpc = res.column("Tpc"), cVp = res.column("FlagVp");

    // Each row varies frequency, antenna heights, time percentage and polarization over the same
    // terrain, so climate and input are rebuilt every time.
    for (std::size_t r = 0; r < res.rows.size(); ++r) {
        double dNPct = 0;
        const lks::GeoClimate gc = lks::geoClimateFrom(res.number(r, cTpc), midLat, midLon, maps, &dNPct);
        lks::PathInput in{prof.d, prof.h, prof.zone, res.number(r, cGHz), res.number(r, cHtg), res.number(r, cHrg),
                          res.number(r, cVp) == 1 ? "V" : "H"};
        lks::P2001Detail x;
        const lks::LossTerms t = lks::all2001(in, gc, &x);
        // Same input and climate as the line before; only the search for the fade depth differs,
        // so any gap in the total comes from the search. The details are not wanted here, hence
        // the null pointer.
        const lks::LossTerms halved = lks::all2001With(in, gc, nullptr, bisection);
        searchDiff = std::max(searchDiff, std::abs(t.totalDb - halved.totalDb));
        // std::max keeps its first argument when the second is NaN, so a NaN in only one of the
        // two totals would go unnoticed above; it is turned into an infinite difference. If both
        // are NaN the searches agree, and the Lbm1 check catches the NaN instead.
        if (std::isnan(t.totalDb) != std::isnan(halved.totalDb)) searchDiff = INFINITY;
        const Case c{gc, dNPct, t, x};
        for (std::size_t k = 0; k < cs.size(); ++k) {
            const double theirs = res.number(r, col[k]);
            double diff = std::abs(cs[k].ours(c) - theirs);
            // A table value of 0 gives infinity, or NaN for 0/0, which note() also records as
            // infinite, so such a row fails rather than passing silently.
            if (cs[k].relative) diff /= std::abs(theirs);
            cs[k].largest.note(diff, name, r);
        }
        // Counted only after every column of the row has been compared.
        ++cases;
    }
}

// Both runs add to the same checks and the same searchDiff, so the report and the limits are
// applied once, after the second profile, to the worst case of the two.
TEST(P2001Validation, EveryCaseOfBothProfilesAgrees) {
    LKS_REQUIRE_GEODATA();
    LKS_REQUIRE_VALIDATION();
    std::vector<Check> cs = checks();
    int cases = 0;
    double searchDiff = 0;
    runProfile("prof4", cs, cases, searchDiff);
    runProfile("b2iseac", cs, cases, searchDiff);
    EXPECT_EQ(cases, 4430);
    std::printf("Lbm1 with the fast search against the halvings: max |diff| %.3g dB\n", searchDiff);
    // Far tighter than the 0.01 dB allowed for A1: both searches are ours and should land on the
    // same depth, while the tables stop on a coarser grid.
    EXPECT_LE(searchDiff, 1e-9);
    std::printf("%-10s %-12s %-14s %s\n", "column", "tolerance", "max |diff|", "worst case");
    for (const Check& c : cs) {
        // Printed for passing columns too, so a drift that is still within tolerance can be seen.
        std::printf("%-10s %-12g %-14.3g %s%s\n", c.column, c.tolerance, c.largest.diff, c.largest.at.c_str(),
                    c.relative ? " (relative)" : "");
        // EXPECT rather than ASSERT: a column out of tolerance does not hide the ones after it.
        EXPECT_LE(c.largest.diff, c.tolerance) << c.column << " at " << c.largest.at;
    }
}

}  // namespace
