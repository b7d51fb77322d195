// ITU-R SG3 validation examples of P.2001 for the whole model: sub-models 2
// to 4 column by column and their combination into Lb, on both profiles
// (4430 cases). Sub-model 1 differs from the tables on purpose (92.44 in
// the free-space loss, λ = 0.299792458/f, a fade depth converged fully):
// Lb is checked with the tables' Lbm1 carried into the combination, and
// all ours within those differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "propagation/p2001_full.hpp"
#include "propagation/p2001_full_detail.hpp"
#include "test_data.hpp"
#include "validation_examples.hpp"

namespace {

using lks::testcsv::Table;

struct Case {
    const Table& table;
    std::size_t row;
    const lks::FullLoss& f;
    const lks::P2001FullDetail& x;
    double theirs(const char* column) const { return table.number(row, column); }
};

struct Check {
    const char* column;
    double tolerance;
    std::function<double(const Case&)> ours;
    bool scaled = false;  // the tolerance grows to 1e-14 of values beyond 1e8 dB (Lbm4 at 50 GHz)
    lks::validation::Largest largest;
};

// ω counts profile points (the tables weigh each point by its intervals): the
// long-wavelength correction Alf of D.5.2, proportional to ω, carries the
// difference into Aac and on (below 1e-5 dB on b2iseac at 30 MHz).
double alfCarry(const Case& c) {
    const double omega = c.x.subModel1.geometry.seaFraction;
    return omega > 0 ? c.x.anomalous.coupling.alfDb * (1 - c.theirs("Fsea") / omega) : 0;
}

// Sub-models 2 to 4 with the tables' own fades on the troposcatter segments
// (the tables stop their search on a 10/4096 dB grid) and their free-space
// constant 92.4 in the sporadic-E hops (ours 92.44).
double ourLbm2(const Case& c) { return c.f.Lbm2 - alfCarry(c); }
double ourLbm3(const Case& c) {
    const lks::SubModel3Prepared& s = c.x.troposcatter;
    const lks::SubModel3& m = c.x.troposcatterLoss;
    return lks::subModel3Loss(m.lbsDb, c.theirs("A2t"), c.theirs("A2r"), s.path.txCvKm, s.path.rxCvKm, s.pathKm,
                              m.txRainWeight, m.rxRainWeight, s.gas);
}
double ourLbm4(const Case& c) { return c.f.Lbm4 - 0.04; }

std::vector<Check> checks() {
    const double tight = 1e-6, fade = 0.005;
    return {
        // §3.8.5-3.8.7 and Attachment D
        {"Htea", tight, [](const Case& c) { return c.x.anomalous.heights.txEffM; }},
        {"Hrea", tight, [](const Case& c) { return c.x.anomalous.heights.rxEffM; }},
        {"Mses", tight, [](const Case& c) { return c.x.anomalous.heights.slopeMPerKm; }},
        {"Hm", tight, [](const Case& c) { return c.x.anomalous.heights.roughnessM; }},
        {"Dtm", tight, [](const Case& c) { return c.x.anomalous.zones.landKm; }},
        {"Dlm", tight, [](const Case& c) { return c.x.anomalous.zones.inlandKm; }},
        {"Dct", tight, [](const Case& c) { return c.x.anomalous.zones.txCoastKm; }},
        {"Dcr", tight, [](const Case& c) { return c.x.anomalous.zones.rxCoastKm; }},
        {"Aac", tight, [](const Case& c) { return c.x.anomalous.coupling.aacDb - alfCarry(c); }},
        {"Aad", tight, [](const Case& c) { return c.x.anomalous.angular.aadDb; }},
        {"dAat", tight, [](const Case& c) { return c.x.anomalousLoss.aatDb; }},
        {"Lba", tight, [](const Case& c) { return c.f.Lba - alfCarry(c); }},
        {"Lbm2", tight, ourLbm2},
        // Sub-models 3 and 4 as p2001Full hands them on (their columns one by
        // one: full_model_scatter_test.cpp)
        {"Lbs", tight, [](const Case& c) { return c.f.Lbs; }},
        {"Lbm3", fade, [](const Case& c) { return c.f.Lbm3; }},
        {"Lbm3", tight, ourLbm3},
        {"Lbm4", tight, ourLbm4, true},
        // §5 on the tables' own sub-model losses
        {"Lb", tight,
         [](const Case& c) {
             return lks::combineSubModels(lks::combineSurfaceAnomalous(c.theirs("Lbm1"), c.theirs("Lbm2")),
                                          c.theirs("Lbm3"), c.theirs("Lbm4"));
         }},
        // §5 on our sub-models 2 to 4 with the tables' sub-model 1
        {"Lb", tight,
         [](const Case& c) {
             return lks::combineSubModels(lks::combineSurfaceAnomalous(c.theirs("Lbm1"), ourLbm2(c)), ourLbm3(c),
                                          ourLbm4(c));
         }},
    };
}

// `lbDiff` receives the largest difference of our own Lb from the table's.
void runProfile(const std::string& name, const lks::FullModelMaps& maps, std::vector<Check>& cs, int& cases,
                lks::validation::Largest& lbDiff) {
    const lks::validation::Example ex = lks::validation::readExample(name);
    const lks::sample::Profile& prof = ex.profile;
    const Table& res = ex.results;
    ASSERT_EQ(res.rows.size(), lks::validation::kCasesPerExample);
    const double midLat = res.number(0, "Phimn"), midLon = res.number(0, "Phime");
    const lks::GeoMapValues mid = lks::readGeoMaps(midLat, midLon, lks::testdata::geoDataPath());
    for (std::size_t r = 0; r < res.rows.size(); ++r) {
        const lks::GeoClimate gc = lks::geoClimateFrom(res.number(r, "Tpc"), midLat, midLon, mid);
        lks::FullPathInput in;
        in.path = lks::PathInput{prof.d, prof.h, prof.zone, res.number(r, "GHz"), res.number(r, "Htg"),
                                 res.number(r, "Hrg"), res.number(r, "FlagVp") == 1 ? "V" : "H"};
        in.txLatDeg = res.number(r, "Phitn");
        in.txLonDeg = res.number(r, "Phite");
        in.rxLatDeg = res.number(r, "Phirn");
        in.rxLonDeg = res.number(r, "Phire");
        in.txGainDbi = res.number(r, "Grt");
        in.rxGainDbi = res.number(r, "Grx");
        lks::P2001FullDetail x;
        const lks::FullLoss f = lks::p2001Full(in, gc, maps, &x);
        const Case c{res, r, f, x};
        for (Check& k : cs) {
            const double theirs = c.theirs(k.column);
            double diff = std::abs(k.ours(c) - theirs);
            if (k.scaled && std::abs(theirs) > 1e8) diff *= 1e8 / std::abs(theirs);
            k.largest.note(diff, name, r);
        }
        lbDiff.note(std::abs(f.Lb - c.theirs("Lb")), name, r);
        ++cases;
    }
}

TEST(P2001FullValidation, EveryCaseOfBothProfilesAgrees) {
    LKS_REQUIRE_GEODATA();
    LKS_REQUIRE_VALIDATION();
    const lks::FullModelMaps maps = lks::loadFullModelMaps(lks::testdata::geoDataPath());
    std::vector<Check> cs = checks();
    int cases = 0;
    lks::validation::Largest lbDiff;
    runProfile("prof4", maps, cs, cases, lbDiff);
    runProfile("b2iseac", maps, cs, cases, lbDiff);
    EXPECT_EQ(cases, 4430);
    std::printf("%-10s %-12s %-14s %s\n", "column", "tolerance", "max |diff|", "worst case");
    for (const Check& c : cs) {
        std::printf("%-10s %-12g %-14.3g %s\n", c.column, c.tolerance, c.largest.diff, c.largest.at.c_str());
        EXPECT_LE(c.largest.diff, c.tolerance) << c.column << " at " << c.largest.at;
    }
    // Our own Lb carries sub-model 1's differences (0.04 dB of the free-space
    // constant, 0.015 dB of diffraction and fade depth), sub-model 3's fades
    // (0.005 dB) and sub-model 4's constant (0.04 dB): never more than the
    // largest of them.
    std::printf("Lb, all ours: max |diff| %.3g dB (%s)\n", lbDiff.diff, lbDiff.at.c_str());
    EXPECT_LE(lbDiff.diff, 0.055) << lbDiff.at;
}

}  // namespace
