// Sub-models 3 (troposcatter) and 4 (sporadic-E) of P.2001, their great-circle
// points and maps: the ITU-R SG3 validation examples case by case, and the
// edge cases the examples do not reach.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/error.hpp"
#include "propagation/full_maps.hpp"
#include "propagation/great_circle.hpp"
#include "propagation/path_geometry.hpp"
#include "propagation/sporadic_e.hpp"
#include "propagation/troposcatter.hpp"
#include "test_data.hpp"
#include "validation_examples.hpp"

namespace {

using lks::testcsv::Table;

// Everything the checks may read for one table row. It holds references only, so it must not
// outlive the row loop of runProfile. It is filled by position there, so the order of the fields
// matters.
struct Case {
    const Table& res;
    std::size_t row;
    const lks::GreatCirclePath& gcp;
    const lks::SubModel3Prepared& s3;
    const lks::SubModel3& m3;
    const lks::SubModel4Prepared& s4;
    const lks::SubModel4& m4;
};

// One compared quantity: the table column, the permitted difference and the way to get our value
// from a Case. The largest difference seen is kept in the object itself, so the list has to be
// passed by reference for it to build up over both profiles.
struct Check {
    const char* column;
    double tolerance;
    std::function<double(const Case&)> ours;
    lks::validation::Largest largest;
};

// Lbes1, Lbes2 and GAM1/2 reach 1e10 dB at 50 GHz: there 1e-6 is below one
// unit in the last place, so the tolerance grows with the value (1e-14 of it).
double allowed(double tolerance, double theirs) { return std::max(tolerance, 1e-14 * std::fabs(theirs)); }

// The tables' sporadic-E free-space loss uses 92.4, ours the program's 92.44:
// the loss of each mode, and so their combination, is 0.04 dB higher. The
// fades A2t, A2r come from a full search, the tables' from halvings that stop
// on a 10/4096 dB grid: they are checked within 0.005 dB, and Lbm3 again with
// the tables' own fades to 1e-6.
std::vector<Check> checks() {
    // The halving grid of 10/4096 dB is about 0.0024 dB, so 0.005 dB allows roughly two of its
    // steps. Quantities that do not pass through a fade search keep the tight limit.
    const double tight = 1e-6, fade = 0.005;
    return {
        {"Dgc", tight, [](const Case& c) { return c.gcp.pathKm; }},
        {"Bt2rDeg", tight, [](const Case& c) { return c.gcp.bearingDeg; }},
        {"Thetae", tight, [](const Case& c) { return c.s3.path.pathAngleRad; }},
        {"Thetatpos", tight, [](const Case& c) { return c.s3.path.txElevPosMrad; }},
        {"Thetarpos", tight, [](const Case& c) { return c.s3.path.rxElevPosMrad; }},
        {"Dtcv", tight, [](const Case& c) { return c.s3.path.txCvKm; }},
        {"Drcv", tight, [](const Case& c) { return c.s3.path.rxCvKm; }},
        {"Phicvn", tight, [](const Case& c) { return c.s3.path.commonVolume.latDeg; }},
        {"Phicve", tight, [](const Case& c) { return c.s3.path.commonVolume.lonDeg; }},
        {"Hcv", tight, [](const Case& c) { return c.s3.path.commonVolumeHeightM; }},
        {"Phitcvn", tight, [](const Case& c) { return c.s3.path.txSegmentMid.latDeg; }},
        {"Phitcve", tight, [](const Case& c) { return c.s3.path.txSegmentMid.lonDeg; }},
        {"Phircvn", tight, [](const Case& c) { return c.s3.path.rxSegmentMid.latDeg; }},
        {"Phircve", tight, [](const Case& c) { return c.s3.path.rxSegmentMid.lonDeg; }},
        {"Ztropo", 0, [](const Case& c) { return c.s3.scatter.zone; }},
        {"Thetas", tight, [](const Case& c) { return c.s3.scatter.scatterAngleMrad; }},
        {"Lbs", tight, [](const Case& c) { return c.m3.lbsDb; }},
        {"WvSurtx", tight, [](const Case& c) { return c.s3.gas.txVapourGm3; }},
        {"WvSurrx", tight, [](const Case& c) { return c.s3.gas.rxVapourGm3; }},
        {"Aotcv", tight, [](const Case& c) { return c.s3.gas.tx.oxygenDb; }},
        {"Awtcv", tight, [](const Case& c) { return c.s3.gas.tx.vapourDb; }},
        {"Awrtcv", tight, [](const Case& c) { return c.s3.gas.tx.vapourRainDb; }},
        {"Aorcv", tight, [](const Case& c) { return c.s3.gas.rx.oxygenDb; }},
        {"Awrcv", tight, [](const Case& c) { return c.s3.gas.rx.vapourDb; }},
        {"Awrrcv", tight, [](const Case& c) { return c.s3.gas.rx.vapourRainDb; }},
        {"Aos", tight, [](const Case& c) { return c.s3.gas.oxygenDb; }},
        {"Aws", tight, [](const Case& c) { return c.s3.gas.vapourDb; }},
        {"Awrs", tight, [](const Case& c) { return c.s3.gas.vapourRainDb; }},
        {"Ags", tight, [](const Case& c) { return c.s3.gas.oxygenDb + c.s3.gas.vapourDb; }},
        {"Fwvrxt", tight, [](const Case& c) { return c.m3.txRainWeight; }},
        {"Fwvrrx", tight, [](const Case& c) { return c.m3.rxRainWeight; }},
        {"A2t", fade, [](const Case& c) { return c.m3.txFadeDb; }},
        {"A2r", fade, [](const Case& c) { return c.m3.rxFadeDb; }},
        {"A2", fade, [](const Case& c) { return c.m3.fadeDb; }},
        {"Lbm3", fade, [](const Case& c) { return c.m3.lbm3Db; }},
        {"Lbm3", tight,
         [](const Case& c) {
             // Only the two fades come from the table; the basic loss, rain weights and gas terms
             // are ours. This separates the combination formula from the fade search: an error in
             // it shows at 1e-6 dB instead of hiding within the 0.005 dB of the check above.
             const lks::SubModel3Prepared& s = c.s3;
             return lks::subModel3Loss(c.m3.lbsDb, c.res.number(c.row, "A2t"), c.res.number(c.row, "A2r"),
                                       s.path.txCvKm, s.path.rxCvKm, s.pathKm, c.m3.txRainWeight, c.m3.rxRainWeight,
                                       s.gas);
         }},
        {"Phi1qn", tight, [](const Case& c) { return c.s4.quarter1.latDeg; }},
        {"Phi1qe", tight, [](const Case& c) { return c.s4.quarter1.lonDeg; }},
        {"Phi3qn", tight, [](const Case& c) { return c.s4.quarter3.latDeg; }},
        {"Phi3qe", tight, [](const Case& c) { return c.s4.quarter3.lonDeg; }},
        {"Foes1", tight, [](const Case& c) { return c.m4.foEs1; }},
        {"Foes2", tight, [](const Case& c) { return c.m4.foEs2; }},
        {"GAM1", tight, [](const Case& c) { return c.m4.gamma1; }},
        {"GAM2", tight, [](const Case& c) { return c.m4.gamma2; }},
        {"Lp1t", tight, [](const Case& c) { return c.s4.one.txLossDb; }},
        {"Lp1r", tight, [](const Case& c) { return c.s4.one.rxLossDb; }},
        {"Lp2t", tight, [](const Case& c) { return c.s4.two.txLossDb; }},
        {"Lp2r", tight, [](const Case& c) { return c.s4.two.rxLossDb; }},
        {"Lbes1", tight, [](const Case& c) { return c.m4.lbes1Db - 0.04; }},
        {"Lbes2", tight, [](const Case& c) { return c.m4.lbes2Db - 0.04; }},
        {"Lbm4", tight, [](const Case& c) { return c.m4.lbm4Db - 0.04; }},
    };
}

const lks::FullModelMaps& realMaps() {
    // Loaded on the first call and shared by both profiles. If loading throws, the static stays
    // uninitialised and the next call tries again. The returned reference is good until the
    // program ends.
    static const lks::FullModelMaps maps = lks::loadFullModelMaps(lks::testdata::geoDataPath());
    return maps;
}

// What does not depend on p is prepared once a frequency, from the first
// row of it, and then serves every time percentage of that frequency.
void runProfile(const std::string& name, std::vector<Check>& cs, int& cases) {
    const lks::validation::Example ex = lks::validation::readExample(name);
    const lks::sample::Profile& prof = ex.profile;
    const Table& res = ex.results;
    // A failed ASSERT leaves only this function, not the test that called it. The caller then goes
    // on to the next profile, and its count of cases comes out short.
    ASSERT_EQ(res.rows.size(), lks::validation::kCasesPerExample);
    const lks::FullModelMaps& maps = realMaps();

    // The positions are read from row 0 and used for the whole table, which relies on every row
    // describing the same pair of terminals. Only frequency, percentage, antenna heights and gains
    // are read again further down.
    const double midLat = res.number(0, "Phimn"), midLon = res.number(0, "Phime");
    const lks::GeoMapValues mid = maps.subModel1.at(midLat, midLon);
    const lks::GreatCirclePath gcp = lks::greatCirclePath({res.number(0, "Phitn"), res.number(0, "Phite")},
                                                          {res.number(0, "Phirn"), res.number(0, "Phire")});
    // The mid-point of Attachment H is the one the run's maps are read at.
    const lks::GeoPoint half = lks::greatCirclePoint(gcp, 0.5 * prof.d.back());
    // Two independent routes to the mid-point are compared: the table's coordinates, and half of
    // the profile's last distance laid off along the great circle. A mismatch would mean that the
    // climate is read at another place than the run's.
    EXPECT_NEAR(half.latDeg, midLat, 1e-9);
    EXPECT_NEAR(half.lonDeg, midLon, 1e-9);

    // Column numbers are looked up once, before the row loop; col[k] belongs to cs[k], so both
    // must keep the same order.
    std::vector<int> col;
    for (const Check& c : cs) col.push_back(res.column(c.column));
    // The key is the frequency as a double, compared exactly. This works because equal table
    // entries are read as equal numbers. Insertions into a std::map do not move existing entries,
    // so references into an entry stay good.
    std::map<double, std::pair<lks::SubModel3Prepared, lks::SubModel4Prepared>> prepared;
    for (std::size_t r = 0; r < res.rows.size(); ++r) {
        // The climate depends on the time percentage and is therefore built for every row, unlike
        // the prepared parts.
        const lks::GeoClimate gc = lks::geoClimateFrom(res.number(r, "Tpc"), midLat, midLon, mid);
        const double f = res.number(r, "GHz");
        auto it = prepared.find(f);
        if (it == prepared.end()) {
            // Heights and gains are taken from the first row of this frequency, so they have to be
            // the same in its other rows. The recomputation further down uses each row's own
            // values and would expose a difference.
            const lks::PathGeometry g = lks::pathGeometry(prof.d, prof.h, prof.zone, f, res.number(r, "Htg"),
                                                          res.number(r, "Hrg"), "V", gc.earthRadiusKm);
            const double gains = res.number(r, "Grt") + res.number(r, "Grx");
            const double freeSpace = res.number(r, "Lbfs") + 0.04;  // sub-model 1's, with the program's constant
            it = prepared
                     .emplace(f, std::make_pair(
                                     lks::prepareSubModel3(g, gc, gcp, gains, freeSpace, maps.subModel1, maps.tropoClim),
                                     lks::prepareSubModel4(g, gc.earthRadiusKm, gcp, {midLat, midLon}, maps.foEs)))
                     .first;
        }
        // Sub-model 3 takes the whole climate of the row, since it needs rain data as well as
        // percentages; sub-model 4 needs only the limited percentage.
        const lks::SubModel3 m3 = lks::subModel3At(it->second.first, gc);
        const lks::SubModel4 m4 = lks::subModel4At(it->second.second, gc.pctLimited);
        // Prepared at this very percentage, the same doubles.
        {
            // Everything is prepared again with this row's climate. Should a value that depends on
            // the percentage slip into a prepare function, the cached one would carry the first
            // row's percentage into the others, and the exact comparison would fail.
            const lks::PathGeometry g = lks::pathGeometry(prof.d, prof.h, prof.zone, f, res.number(r, "Htg"),
                                                          res.number(r, "Hrg"), "V", gc.earthRadiusKm);
            const lks::SubModel3 own3 = lks::subModel3At(
                lks::prepareSubModel3(g, gc, gcp, res.number(r, "Grt") + res.number(r, "Grx"),
                                      it->second.first.freeSpaceDb, maps.subModel1, maps.tropoClim),
                gc);
            const lks::SubModel4 own4 = lks::subModel4At(
                lks::prepareSubModel4(g, gc.earthRadiusKm, gcp, {midLat, midLon}, maps.foEs), gc.pctLimited);
            EXPECT_EQ(own3.lbm3Db, m3.lbm3Db) << name << " row " << r + 2;
            EXPECT_EQ(own4.lbm4Db, m4.lbm4Db) << name << " row " << r + 2;
        }
        const Case c{res, r, gcp, it->second.first, m3, it->second.second, m4};
        for (std::size_t k = 0; k < cs.size(); ++k) {
            const double theirs = res.number(r, col[k]);
            // The test below is written as a negated <= so that a NaN on either side fails instead
            // of passing. With a tolerance of 1e-6, a table value of 150 dB is held to 1e-6, while
            // one of 1e10 dB is allowed 1e-4.
            const double diff = std::fabs(cs[k].ours(c) - theirs);
            if (!(diff <= allowed(cs[k].tolerance, theirs)))
                ADD_FAILURE() << name << " row " << r + 2 << " " << cs[k].column << ": ours " << cs[k].ours(c)
                              << ", table " << theirs;
            // Noted after the check and whether or not it passed, so the printed maximum includes
            // failures.
            cs[k].largest.note(diff, name, r);
        }
        ++cases;
    }
}

TEST(FullModelScatterValidation, EveryCaseOfBothProfiles) {
    LKS_REQUIRE_GEODATA();
    LKS_REQUIRE_VALIDATION();
    // One list serves both runs, which makes each printed maximum the larger of the two profiles.
    std::vector<Check> cs = checks();
    int cases = 0;
    runProfile("prof4", cs, cases);
    runProfile("b2iseac", cs, cases);
    // 2 profiles of 2215 rows each. This also catches a profile that ended early.
    EXPECT_EQ(cases, 4430);
    for (const Check& c : cs)
        std::printf("  %-10s max |diff| %.3g (%s)\n", c.column, c.largest.diff, c.largest.at.c_str());
}

// ---- edge cases --------------------------------------------------------------

// The zone grid with every cell numbered row · 720 + column, to see which
// cell a position takes.
lks::TropoClimGrid numberedCells() {
    lks::TropoClimGrid g;
    g.zones.resize(360 * 720);
    // With each cell holding its own index, the zone returned by at() tells directly which row and
    // column were chosen.
    for (std::size_t i = 0; i < g.zones.size(); ++i) g.zones[i] = static_cast<int>(i);
    return g;
}

TEST(TropoClimGrid, NearestCellWithTiesToTheNorthAndWestAndLongitudesWrapped) {
    const lks::TropoClimGrid g = numberedCells();
    struct Case {
        double lat, lon;
        int row, col;
    };
    // Cells are half a degree wide and counted from 90 N, 180 W. For 55.76 N, (90 - 55.76) / 0.5 =
    // 68.48 gives row 68; for 37.62 E, (37.62 + 180) / 0.5 = 435.24 gives column 435. Latitude 10
    // lies on the border of rows 159 and 160 and takes the northern one; 190° is the same as -170°
    // and takes column 19, the western one. 540° takes column 0 as -180° does, while 180° itself
    // keeps column 719.
    for (const Case& c : {
             Case{89.75, -179.75, 0, 0}, Case{90, -180, 0, 0}, Case{-90, 180, 359, 719},
             Case{0, 0, 179, 359},           // on the corner of four cells: the north-west one
             Case{0.26, 0.24, 179, 360}, Case{-0.26, -0.24, 180, 359},
             Case{55.76, 37.62, 68, 435},    // 55.75 N, 37.75 E
             Case{10, 190, 159, 19}, Case{10, -170, 159, 19}, Case{10.1, 540, 159, 0},
         }) {
        EXPECT_EQ(g.at(c.lat, c.lon), c.row * 720 + c.col) << c.lat << " " << c.lon;
    }
    EXPECT_EQ(g.at(NAN, 10), 0);
    EXPECT_EQ(lks::TropoClimGrid{}.at(10, 10), 0);  // no map: sea
}

TEST(Troposcatter, ClimateZoneOverTheSeaFromTheTerminals) {
    struct Case {
        // A non-zero zone at the common volume decides alone: 3 stays 3 whatever the terminals
        // have. With 0 there, terminals 5 and 2 give 2, a single terminal on land gives its own
        // zone, and two at sea leave 0.
        int cv, tx, rx, zone;
    };
    for (const Case& c : {Case{3, 1, 5, 3}, Case{0, 5, 2, 2}, Case{0, 4, 0, 4}, Case{0, 0, 6, 6}, Case{0, 0, 0, 0}})
        EXPECT_EQ(lks::troposcatterZone(c.cv, c.tx, c.rx), c.zone) << c.cv << c.tx << c.rx;
}

// One segment with rain: P0 = 2 %, classes as the climate gives them.
lks::SegmentRain rainySegment(double pathKm) {
    // The altitudes of 100 and 1500 m lie below the 3 km isotherm. Only the length varies between
    // callers.
    lks::GeoClimate gc;
    gc.rainPr6 = 3;
    gc.rainMt = 400;
    gc.rainBeta = 0.2;
    gc.isotherm0Km = 3;
    gc.pctExceeded = 1;
    lks::PathGeometry seg;
    seg.freqGHz = 20;
    seg.vertical = true;
    seg.pathKm = pathKm;
    seg.loAltM = 100;
    seg.hiAltM = 1500;
    lks::SegmentRain r;
    // The order is fixed: rainPrelim reads the constants, and both the class weight and the curve
    // are derived from the state it returns.
    r.constants = lks::rainConstants(seg.freqGHz, gc);
    r.state = lks::rainPrelim(seg, gc, &r.constants);
    r.classWeight = lks::rainClassWeight(r.state);
    r.curve = lks::rainCurve(r.state);
    return r;
}

TEST(Troposcatter, SegmentFadeIsTheRootOfTheRainDistributionOrZero) {
    const lks::SegmentRain rain = rainySegment(40);
    ASSERT_TRUE(rain.state.rainPossible);
    // rainProbPct is a percentage, so dividing by 100 makes it a factor. Times the exceedance at 0
    // dB it gives the largest time percentage for which a positive fade exists.
    const double weight = rain.state.rainProbPct / 100;
    const double atZero = weight * lks::rainExceedance(rain.curve, 0);
    // Above the percentage any fade is exceeded, and on a segment without
    // rain, there is no fade (the clear-air part of B.5 is a step at 0 dB).
    EXPECT_EQ(lks::troposcatterFadeDepth(rain, atZero * 1.01), 0);
    EXPECT_EQ(lks::troposcatterFadeDepth(lks::SegmentRain{}, 0.001), 0);
    // All these percentages lie below atZero, so a positive root must exist. The first is just
    // under the limit, where the fade is small; the last asks for a deep one.
    for (double q : {atZero * 0.9, 0.01, 0.001, 1e-5}) {
        const double A = lks::troposcatterFadeDepth(rain, q);
        EXPECT_GT(A, 0) << q;
        // The root is put back into the distribution instead of being compared with a stored fade.
        // The tolerance is relative to q, as q spans several powers of ten.
        EXPECT_NEAR(weight * lks::rainExceedance(rain.curve, A), q, 1e-6 * q) << q;
    }
    // A segment of no length (common volume above a terminal) still fades by a finite amount.
    EXPECT_TRUE(std::isfinite(lks::troposcatterFadeDepth(rainySegment(0), 0.001)));
}

TEST(SporadicE, ModesCombinedOnlyWithin20dB) {
    // The gap is 20.5 dB, so the smaller loss comes back unchanged, to the last bit. The next line
    // swaps the order of the modes.
    EXPECT_EQ(lks::sporadicELoss(150, 170.5), 150);
    EXPECT_EQ(lks::sporadicELoss(180.5, 160), 160);
    // Powers add: two equal modes lower the loss by 3.01 dB, to 146.99. With a 19 dB gap the
    // weaker mode still takes off 0.054 dB, which shows that it has not been dropped.
    EXPECT_NEAR(lks::sporadicELoss(150, 150), 150 - 10 * std::log10(2.0), 1e-12);
    EXPECT_NEAR(lks::sporadicELoss(150, 169), 150 - 10 * std::log10(1 + std::pow(10.0, -1.9)), 1e-12);
}

TEST(SporadicE, FoEsBetweenTheTwoMapsAroundP) {
    const std::array<double, 4> v = {8, 6, 4, 2};  // at 0.1, 1, 10, 50 %
    EXPECT_DOUBLE_EQ(lks::foEsAt(v, 0.1), 8);
    EXPECT_DOUBLE_EQ(lks::foEsAt(v, 1), 6);
    EXPECT_DOUBLE_EQ(lks::foEsAt(v, 10), 4);
    EXPECT_DOUBLE_EQ(lks::foEsAt(v, 50), 2);
    // Interpolation runs along log p. The square root of 10 is halfway between 1 and 10 on that
    // scale, giving (6 + 4) / 2 = 5; a linear scale would give about 5.52.
    EXPECT_NEAR(lks::foEsAt(v, std::sqrt(10.0)), 5, 1e-12);
    // One decade below 0.1 % adds the same 2 as the decade from 1 down to 0.1, so 8 becomes 10.
    EXPECT_NEAR(lks::foEsAt(v, 0.01), 10, 1e-12);  // below 0.1 %: the line of the first two, extended
}

TEST(GreatCircle, PointsAcrossThe180thMeridianAndAtNoDistance) {
    const lks::GreatCirclePath p = lks::greatCirclePath({10, 179}, {10, -179});
    // The great circle bends towards the pole, so it starts about 0.17° north of due east; the
    // tolerance leaves room for that.
    EXPECT_NEAR(p.bearingDeg, 90, 0.2);
    const lks::GeoPoint mid = lks::greatCirclePoint(p, 0.5 * p.pathKm);
    // 180 and -180 are the same meridian, and either sign is accepted.
    EXPECT_NEAR(std::fabs(mid.lonDeg), 180, 1e-9);
    // Three quarters of the way is 179 + 1.5 = 180.5, which has to be returned as -179.5.
    EXPECT_NEAR(lks::greatCirclePoint(p, 0.75 * p.pathKm).lonDeg, -179.5, 1e-3);
    EXPECT_NEAR(lks::greatCirclePoint(p, 0.25 * p.pathKm).lonDeg, 179.5, 1e-3);
    // Between coincident points no bearing is defined, so only the length and the returned
    // position are checked.
    const lks::GreatCirclePath none = lks::greatCirclePath({55, 37}, {55, 37});
    EXPECT_EQ(none.pathKm, 0);
    const lks::GeoPoint same = lks::greatCirclePoint(none, 0);
    EXPECT_DOUBLE_EQ(same.latDeg, 55);
    EXPECT_DOUBLE_EQ(same.lonDeg, 37);
}

// A path of no length (coincident stations) gives finite losses, the
// troposcatter floored at free space.
TEST(FullModelScatter, PathOfNoLengthGivesFiniteLosses) {
    lks::PathGeometry g;
    g.freqGHz = 2;
    g.degenerate = true;
    g.txAltM = g.rxAltM = g.hiAltM = g.loAltM = 130;
    lks::GeoClimate gc;
    gc.pctLimited = 50;
    gc.pctExceeded = 50;
    gc.earthRadiusKm = 8500;
    lks::FullModelMaps maps;
    // 1.5° spacing gives 120 by 240 intervals, hence 121 by 241 nodes. Constant values make the
    // result independent of the position read. The climate-zone map stays empty and reads as sea.
    for (auto& grid : maps.subModel1.grids) grid = {1.5, 120, 240, std::vector<double>(121 * 241, 1.0)};
    for (auto& grid : maps.foEs) grid = {1.5, 120, 240, std::vector<double>(121 * 241, 3.0)};
    const lks::GreatCirclePath gcp = lks::greatCirclePath({55, 37}, {55, 37});
    const lks::SubModel3 m3 = lks::subModel3At(lks::prepareSubModel3(g, gc, gcp, 0, 60, maps.subModel1, maps.tropoClim), gc);
    // Gains of 0 and a free-space loss of 60 dB are passed in, so the floor is exactly 60.
    EXPECT_EQ(m3.lbsDb, 60);
    EXPECT_TRUE(std::isfinite(m3.lbm3Db)) << m3.lbm3Db;
    const lks::SubModel4 m4 = lks::subModel4At(lks::prepareSubModel4(g, gc.earthRadiusKm, gcp, {55, 37}, maps.foEs), 50);
    EXPECT_TRUE(std::isfinite(m4.lbm4Db)) << m4.lbm4Db;
    // Two huge losses within 20 dB of each other are still combined.
    EXPECT_NEAR(lks::sporadicELoss(1e7, 1e7 + 10), 1e7 - 10 * std::log10(1.1), 1e-6);
}

// ---- maps ----------------------------------------------------------------------

struct MapFolder {
    // The folder belongs to this object: the constructor creates it and the destructor deletes it
    // with its contents. Do not copy the object, since the first copy destroyed would remove the
    // folder for both.
    std::filesystem::path root;
    MapFolder() {
        // The process number keeps parallel test processes apart, and the counter keeps apart
        // folders that exist together in one process, as dir and broken do below.
        static int made = 0;
        root = std::filesystem::temp_directory_path() /
               ("lks-full-maps-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        // The subfolder must exist before the first write, because std::ofstream creates files but
        // not directories.
        std::filesystem::create_directories(root / "ITU");
        for (const lks::GridSpec& g : lks::kGeoMapFiles) {
            // Both edges are included, hence the + 1: 1.5° spacing gives 121 rows of 241 values.
            // Rounding guards against a quotient that falls just short of a whole number.
            const long rows = std::lround(180 / g.spacingDeg) + 1, cols = std::lround(360 / g.spacingDeg) + 1;
            write(g.fileName, grid(rows * cols, "1.5"));
        }
        for (const lks::GridSpec& g : lks::kSporadicEMapFiles) write(g.fileName, grid(121 * 241, "4.25"));
        write(lks::kTropoClimFile, grid(360 * 720, "3"));
    }
    ~MapFolder() { std::filesystem::remove_all(root); }
    static std::string grid(long n, const std::string& value) {
        std::string t;
        // Lines break after 241 values whatever map is written. The zone map, 720 columns wide, is
        // therefore not laid out one row to a line and must still load.
        for (long i = 0; i < n; ++i) t += value + (i % 241 == 240 ? "\n" : " ");
        return t;
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file. An existing file is replaced.
    void write(const std::string& name, const std::string& text) const { std::ofstream(root / name) << text; }
    std::string path() const { return root.string() + "/"; }
};

TEST(FullModelMaps, AllFourteenReadAndTheFirstMissingOrBadFileNamed) {
    MapFolder dir;
    const lks::FullModelMaps maps = lks::loadFullModelMaps(dir.path());
    EXPECT_EQ(maps.tropoClim.at(55.75, 37.6), 3);
    // Index 2 is the 10 % map, the third of 0.1, 1, 10 and 50 %.
    EXPECT_DOUBLE_EQ(maps.foEs[2].at(-33, 151), 4.25);
    EXPECT_DOUBLE_EQ(maps.subModel1.at(10, 20).dNMedian, 1.5);

    struct Case {
        const char* file;
        std::string text;  // empty: the file removed
        const char* says;
    };
    // One value fewer plus the 7 keeps the count at 259200, so the value itself has to be what is
    // rejected. halfZone keeps the count in the same way, with its bad value in first place.
    const std::string badZone = MapFolder::grid(360 * 720 - 1, "2") + " 7";
    const std::string halfZone = "2.5 " + MapFolder::grid(360 * 720 - 1, "2");
    // 100 values where 121 * 241 = 29161 are needed; each is valid, so only the length is wrong.
    const std::string shortFoEs = MapFolder::grid(100, "4");
    for (const Case& c : {Case{"ITU/FoEs10.txt", "", "FoEs10.txt"}, Case{"ITU/TropoClim.txt", "", "TropoClim.txt"},
                          Case{"ITU/TropoClim.txt", badZone, "«7»"}, Case{"ITU/TropoClim.txt", halfZone, "«2.5»"},
                          Case{"ITU/FoEs0.1.txt", shortFoEs, "FoEs0.1.txt неполный"}}) {
        // A new complete folder for each case leaves exactly one file wrong, so the error can be
        // tied to it.
        MapFolder broken;
        if (std::string(c.text).empty()) std::filesystem::remove(broken.root / c.file);
        else broken.write(c.file, c.text);
        try {
            lks::loadFullModelMaps(broken.path());
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << c.file;
        } catch (const lks::Error& e) {
            // The message must contain the detail expected for the case and the file with its
            // subfolder, all on a single line.
            const std::string what = e.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_NE(what.find(c.file), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
    // The zone check of the importer says the same of a text.
    EXPECT_THROW(lks::checkTropoClimText(badZone, "TropoClim.txt"), lks::Error);
    // 6 is accepted while the 7 above is refused, which fixes the upper end of the zone numbers.
    EXPECT_NO_THROW(lks::checkTropoClimText(MapFolder::grid(360 * 720, "6"), "TropoClim.txt"));
}

}  // namespace
