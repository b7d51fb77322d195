/*
 * Runs calculationRun over a flat synthetic grid and checks which results it hands out, in what
 * order, and what a stop or a refused input leaves untouched. Recorder's callbacks log each
 * delivered result for comparison with the expected sequence, and margins filled with a marker
 * value beforehand show whether a zone was written. Tests that reach the computing stages need the
 * geodata on disk and skip through LKS_REQUIRE_GEODATA; the tests of refused inputs pass a
 * directory that does not exist, because the refusal must come before any file is needed. The last
 * test covers runIndexed alone, for its one-call-per-index rule and its handling of exceptions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "link/parallel.hpp"
#include "link/run.hpp"
#include "link/test_analysis_fixture.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

// One tile N55E037, flat 150 m arable land.
HeightGrid flatGrid() {
    HeightGrid g;
    g.gridSouth = g.gridNorth = 55;
    g.gridWest = g.gridEast = 37;
    g.rowSpan = g.colSpan = 1200;
    // A span of 1200 steps has 1201 nodes a side, both edges included, so each array holds 1201 x
    // 1201 = 1442401 values.
    g.terrainHeight.assign(1201 * 1201, 150);
    g.landCover.assign(1201 * 1201, 11);
    // North, south, west, east. It differs from the area given in OnlyTheSecondZone, so that test
    // can tell which of the two the zone was laid out on.
    g.area = {55.62, 55.46, 37.35, 37.55};
    return g;
}

// The results the run delivers, in their order.
struct Recorder {
    std::vector<std::string> calls;
    // The callbacks capture this, so the Recorder must outlive the returned options and every run
    // that uses them. Entries are appended and not cleared: a second run with the same Recorder
    // continues the old log.
    RunOptions options(bool zone1, bool zone2) {
        RunOptions o;
        o.zone1 = zone1;
        o.zone2 = zone2;
        o.analysed = [this](const PathAnalysis&) { calls.push_back("analysed"); };
        o.margined = [this](const MarginSeries&) { calls.push_back("margined"); };
        o.zoneDone = [this](int s, const ZoneGrid&) { calls.push_back("zone" + std::to_string(s)); };
        return o;
    }
};

TEST(CalculationRun, WithoutZones) {
    LKS_REQUIRE_GEODATA();
    const HeightGrid g = flatGrid();
    InitialData id = fixture::link();
    id.obstacles.start[0] = 4;
    id.obstacles.end[0] = 5;
    id.obstacles.height[0] = 40;
    id.obstacles.kind[0] = 3;
    ZoneGrid zones;
    // 3.0 is a marker: a run without zones must leave the caller's margins as they were, which the
    // loop below checks node by node.
    std::fill(zones.zoneMargin1.begin(), zones.zoneMargin1.end(), 3.0);
    Recorder rec;
    const RunResult run = calculationRun(id, testdata::geoDataPath(), g, zones, rec.options(false, false));
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"analysed", "margined"}));
    EXPECT_TRUE(run.warnings.empty());
    EXPECT_FALSE(run.zonesPrepared);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(zones.zoneLat[0], 0);
    for (double m : zones.zoneMargin1) ASSERT_EQ(m, 3.0);
    // The link's own profile: azimuths (station 2 due north) and the user's obstacle.
    const LinkResults& r = run.analysis.results;
    EXPECT_NEAR(r.pathLengthKm, 10.0, 0.01);
    EXPECT_EQ(r.azimuthDeg[kDir12], 0);
    EXPECT_EQ(r.azimuthDeg[kDir21], 180);
    // The obstacle covers 4 to 5 km. With samples about 100 m apart, sample 45 lies near 4.5 km,
    // in its middle, and reads 150 m of terrain plus 40 m of obstacle, 190.
    EXPECT_EQ(run.profile.terrain[45], 190);
    EXPECT_GT(r.overlapPct[kDir12], 0);
    EXPECT_EQ(run.margin.m12.size(), run.profile.terrain.size());
    EXPECT_NEAR(run.geoClimate.midLat, 55.545, 1e-9);

    // Pressing "Рассчитать" again without changes gives the same results.
    const RunResult again = calculationRun(id, testdata::geoDataPath(), g, zones, rec.options(false, false));
    // A byte comparison also demands the same zero signs and NaN bits, which == on the fields
    // would not. It holds only while LinkResults owns no storage through pointers. r refers into
    // run, so run has to stay alive up to here.
    EXPECT_EQ(std::memcmp(&again.analysis.results, &r, sizeof r), 0);
    EXPECT_EQ(again.margin.m21, run.margin.m21);
}

TEST(CalculationRun, OnlyTheSecondZone) {
    LKS_REQUIRE_GEODATA();
    const HeightGrid g = flatGrid();
    ZoneGrid zones;
    std::fill(zones.zoneMargin1.begin(), zones.zoneMargin1.end(), 3.0);
    Recorder rec;
    RunOptions o = rec.options(false, true);
    o.zoneArea = VisibleArea{55.6, 55.5, 37.4, 37.5};
    std::vector<RunStage> stages;
    double last = 0;
    o.progress = [&](const RunProgress& p) {
        // Many reports of one stage collapse into one entry. A stage that came back after another
        // would be entered twice and break the comparison with the expected list.
        if (stages.empty() || stages.back() != p.stage) stages.push_back(p.stage);
        EXPECT_GE(p.fraction, last);  // one bar over the whole run
        EXPECT_LE(p.done, p.total);
        last = p.fraction;
        return true;
    };
    const RunResult run = calculationRun(fixture::link(), testdata::geoDataPath(), g, zones, o);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"analysed", "margined", "zone2"}));
    // The skipped first zone must not report at all, so zone1 is absent between margin and zone2.
    EXPECT_EQ(stages, (std::vector<RunStage>{RunStage::geoClimate, RunStage::analysis, RunStage::margin,
                                             RunStage::zone2}));
    // An exact 1.0 although one zone is skipped: the shares of the stages have to be worked out
    // from those that really run.
    EXPECT_EQ(last, 1.0);
    EXPECT_TRUE(run.zonesPrepared);
    EXPECT_FALSE(run.zoneComputed[0]);
    EXPECT_TRUE(run.zoneComputed[1]);
    EXPECT_EQ(zones.zoneLat[0], 55.6);  // the view's area, not the grid's
    EXPECT_EQ(zones.zoneLon[0], 37.4);
    for (double m : zones.zoneMargin1) ASSERT_EQ(m, 3.0);
    // Station 2 lies inside the view: the nodes around it are covered.
    int covered = 0;
    // zoneCovered yields true or false, which adds 1 or 0, so this counts the covered nodes.
    for (double m : zones.zoneMargin2) covered += zoneCovered(m);
    EXPECT_GT(covered, 100);
}

TEST(CalculationRun, StoppedZoneEndsTheRun) {
    LKS_REQUIRE_GEODATA();
    const HeightGrid g = flatGrid();
    ZoneGrid zones;
    // Marker for the interrupted zone: the nodes finished before the stop must not reach the
    // caller's grid, which keeps -4.0 throughout.
    std::fill(zones.zoneMargin2.begin(), zones.zoneMargin2.end(), -4.0);
    Recorder rec;
    RunOptions o = rec.options(true, true);
    o.threads = 1;
    // Returning false asks for the stop. Other stages go on regardless, and zone 2 goes on while
    // done is at most 9; the first report of 10 or more ends it, with the zone partly computed.
    o.progress = [](const RunProgress& p) { return p.stage != RunStage::zone2 || p.done < 10; };
    const RunResult run = calculationRun(fixture::link(), testdata::geoDataPath(), g, zones, o);
    EXPECT_TRUE(run.stopped);
    EXPECT_TRUE(run.zoneComputed[0]);
    EXPECT_FALSE(run.zoneComputed[1]);
    // Zone 1 was finished before the stop, so its delivery stands and is the last one; the
    // callback for zone 2 must not fire.
    EXPECT_EQ(rec.calls.back(), "zone1");
    for (double m : zones.zoneMargin2) ASSERT_EQ(m, -4.0);
}

// Stopping at any stage ends the run there; nothing after it is delivered.
TEST(CalculationRun, StopAtEveryStage) {
    LKS_REQUIRE_GEODATA();
    const HeightGrid g = flatGrid();
    // Each row lists what was delivered before its stage was refused. The refused stage's own
    // result is missing too: stopping in margin leaves "analysed" alone, without "margined".
    const struct {
        RunStage stage;
        std::vector<std::string> delivered;
    } cases[] = {
        {RunStage::geoClimate, {}},
        {RunStage::analysis, {}},
        {RunStage::margin, {"analysed"}},
        {RunStage::zone1, {"analysed", "margined"}},
        {RunStage::zone2, {"analysed", "margined", "zone1"}},
    };
    for (const auto& c : cases) {
        ZoneGrid zones;
        Recorder rec;
        RunOptions o = rec.options(true, true);
        o.threads = 1;
        // Refuses from the first report of the chosen stage on, so a stage that never reports
        // would run through and fail the expectation on stopped.
        o.progress = [&](const RunProgress& p) { return p.stage != c.stage; };
        const RunResult run = calculationRun(fixture::link(), testdata::geoDataPath(), g, zones, o);
        EXPECT_TRUE(run.stopped) << runStageName(c.stage);
        EXPECT_EQ(rec.calls, c.delivered) << runStageName(c.stage);
    }
}

// Coincident stations are refused before anything is computed (their
// margin came out as the best of any link); the profile and the zones keep
// their own handling of a point at the station.
TEST(CalculationRun, CoincidentStations) {
    const HeightGrid g = flatGrid();
    InitialData id = fixture::link();
    id.station[2].lat = id.station[1].lat;
    id.station[2].lon = id.station[1].lon;
    ZoneGrid zones;
    RunOptions o;
    // A zone is requested so that the zoneLatStep check at the end means something: without the
    // refusal the run would have had a grid to lay out.
    o.zone1 = true;
    o.zoneArea = VisibleArea{55.505, 55.495, 37.442, 37.458};
    try {
        (void)calculationRun(id, "/nonexistent/", g, zones, o);
        // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW
        // because the text of the message is compared as well.
        ADD_FAILURE() << "computed";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Станции стоят в 0 м друг от друга, ближе шага профиля 100 м: трассу между ними рассчитать нельзя.");
    }
    EXPECT_EQ(zones.zoneLatStep, 0);  // no zone laid out
}

// Every value the run uses is checked before anything is computed; one
// message names each value outside its range.
TEST(CalculationRun, InputsOutsideTheRangeTableStopTheRun) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        // A plain function pointer accepts only lambdas without captures, which is why the rows
        // call std::nan and numeric_limits themselves instead of using the locals above.
        void (*mutate)(InitialData&);
        // Searched for as a part of the message, so a row may leave out the range at its end.
        const char* expected;
    };
    const Case cases[] = {
        {[](InitialData& d) { d.station[1].freqGHz = 60; }, "Частота, ГГц (ст. 1) = 60: допустимо от 0.03 до 50"},
        {[](InitialData& d) { d.station[2].freqGHz = 0; }, "Частота, ГГц (ст. 2) = 0: допустимо от 0.03 до 50"},
        {[](InitialData& d) { d.station[1].freqGHz = std::nan(""); }, "Частота, ГГц (ст. 1) = NaN"},
        {[](InitialData& d) { d.station[1].lat = 1e300; }, "Широта (ст. 1) = 1E300: допустимо от -72 до 83"},
        {[](InitialData& d) { d.station[2].lat = 91; }, "Широта (ст. 2) = 91"},
        {[](InitialData& d) { d.station[2].lon = 180; }, "Долгота (ст. 2) = 180: допустимо от -180 до 180 (не включая)"},
        {[](InitialData& d) { d.availabilityPct = 101; }, "Доступн., % времени = 101: допустимо от 0.001 до 99.999"},
        {[](InitialData& d) { d.availabilityPct = -5; }, "Доступн., % времени = -5"},
        {[](InitialData& d) { d.station[1].antHeightM = 0; }, "Высота ант., м (ст. 1) = 0: допустимо от 0 (не включая) до 8000"},
        {[](InitialData& d) { d.station[2].antHeightM = -5; }, "Высота ант., м (ст. 2) = -5"},
        {[](InitialData& d) { d.station[1].txPowerDbm = std::nan(""); }, "Мощн. ПРД, дБм (ст. 1) = NaN: допустимо от 0 до 70"},
        {[](InitialData& d) { d.station[2].antGainDbi = 1e308; }, "Эфф. КУ ант., дБи (ст. 2) = 1E308"},
        {[](InitialData& d) { d.station[1].sensitivityDbm = -std::numeric_limits<double>::infinity(); },
         "Реал. чувств., дБм (ст. 1) = -Inf: допустимо от -150 до -50"},
        {[](InitialData& d) {
             // Start and end must differ, or the row counts as unused and its height is not
             // checked. Index 2 appears as obstacle 3 in the message, which numbers from one.
             d.obstacles.start[2] = 1;
             d.obstacles.end[2] = 2;
             d.obstacles.height[2] = std::nan("");
         },
         "Препятствие 3, высота, м = NaN"},
        {[](InitialData& d) {
             d.obstacles.start[0] = 1;
             d.obstacles.end[0] = 2;
             d.obstacles.height[0] = 1e308;
         },
         "Препятствие 1, высота, м = 1E308: допустимо от -10000 до 10000"},
        {[](InitialData& d) {
             // Each longitude is within its own range; only the pair is refused, because the link
             // between them crosses the 180° meridian.
             d.station[1].lon = 179.95;
             d.station[2].lon = -179.95;
         },
         "Область пересекает меридиан 180°: загрузка рельефа невозможна."},
    };
    HeightGrid g = flatGrid();
    for (const Case& c : cases) {
        // A fresh link for each case, so that one bad value does not carry over into the next
        // message.
        InitialData id = fixture::link();
        c.mutate(id);
        ZoneGrid zones;
        Recorder rec;
        try {
            (void)calculationRun(id, "/nonexistent/", g, zones, rec.options(true, true));
            ADD_FAILURE() << "accepted: " << c.expected;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
        EXPECT_TRUE(rec.calls.empty()) << c.expected;  // nothing drawn, nothing computed
    }

    // Several values: one message naming each; the spare slot and an unused
    // obstacle row are not checked.
    InitialData id = fixture::link();
    id.station[1].freqGHz = nan;
    id.station[2].antHeightM = -inf;
    id.station[0].freqGHz = 1e9;
    id.obstacles.height[5] = 1e308;  // start = end = 0: no effect
    try {
        checkRunInputs(id);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        // The whole text is compared: a complaint about station[0] or obstacle row 5 would
        // lengthen it and fail the test.
        EXPECT_STREQ(e.what(),
                     "Частота, ГГц (ст. 1) = NaN: допустимо от 0.03 до 50; "
                     "Высота ант., м (ст. 2) = -Inf: допустимо от 0 (не включая) до 8000");
    }
    EXPECT_NO_THROW(checkRunInputs(fixture::link()));

    // A profile alone needs only the coordinates and the obstacles.
    InitialData coords = fixture::link();
    // A frequency of 0 stops a full run, as the table above shows, but must pass here.
    coords.station[1].freqGHz = 0;
    EXPECT_NO_THROW(checkProfileInputs(coords));
    coords.station[2].lon = std::nan("");
    EXPECT_THROW(checkProfileInputs(coords), Error);
}

TEST(RunIndexed, EveryTaskOnceAndErrorsRethrown) {
    for (unsigned threads : {1u, 2u, 4u}) {
        // One counter per index: a skipped task leaves 0 and a repeated one gives 2. They are
        // atomic so that a task wrongly given to two threads is still counted correctly.
        std::vector<std::atomic<int>> runs(1000);
        ParallelOptions o;
        o.threads = threads;
        EXPECT_TRUE(runIndexed(runs.size(), [&](std::size_t k) { ++runs[k]; }, o));
        for (auto& r : runs) ASSERT_EQ(r.load(), 1);
        // The exception has to be carried from the worker to the calling thread; one that escaped
        // a std::thread would terminate the process.
        EXPECT_THROW(runIndexed(
                         1000, [](std::size_t k) { if (k == 37) throw std::runtime_error("node 37"); }, o),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace lks
