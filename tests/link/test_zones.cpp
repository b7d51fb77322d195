/*
 * Tests the coverage-zone grid from preparation to export. The tests fill a ZoneGrid through
 * prepareZoneGrid, which has to run first because coverageZone reads its node coordinates, then
 * check the margins that coverageZone stores for station 1 or 2. They pin exact doubles, equal
 * results for one and two threads, and untouched margins after a stopped or failed run. The last
 * test hands hand-set margins to zonesGeoJson and compares the text. Terrain comes from one
 * synthetic tile, so no map files are read here.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "link/analysis.hpp"
#include "link/test_analysis_fixture.hpp"
#include "link/zones.hpp"

namespace lks {
namespace {

// One tile N55E037: terrain rising eastwards from 120 m, arable land, a lake
// in the south-west corner.
HeightGrid syntheticGrid() {
    HeightGrid g;
    g.gridSouth = g.gridNorth = 55;
    g.gridWest = g.gridEast = 37;
    g.rowSpan = g.colSpan = 1200;
    const std::size_t side = 1201;
    g.terrainHeight.resize(side * side);
    g.landCover.resize(side * side);
    for (std::size_t r = 0; r < side; ++r) {
        for (std::size_t c = 0; c < side; ++c) {
            // Integer division lifts the ground 1 m every 10 columns, and the remainder adds a
            // repeatable ripple of 0 to 10 m. Heights run from 120 to 250 m, well inside int16.
            g.terrainHeight[r * side + c] = static_cast<std::int16_t>(120 + c / 10 + (r * 7 + c * 3) % 11);
            g.landCover[r * side + c] = (r < 200 && c < 200) ? 0 : 11;
        }
    }
    // The order is north, south, west, east. The area stays inside the tile and clear of the lake,
    // which ends near 55.17 N, 37.17 E.
    g.area = {55.62, 55.38, 37.3, 37.7};
    return g;
}

TEST(ZoneGrid, NodesAccumulateOneSixtyFourthSteps) {
    ZoneGrid z;
    const VisibleArea a{55.7, 55.3, 37.1, 37.9};
    prepareZoneGrid(z, a);
    // 0.015625 is 1/64, a power of two, so the scaling adds no rounding and exact comparison is
    // fair. The steps here are about 0.00625° and 0.0125°.
    EXPECT_EQ(z.zoneLatStep, (55.7 - 55.3) * 0.015625);
    EXPECT_EQ(z.zoneLonStep, (37.9 - 37.1) * 0.015625);
    EXPECT_EQ(z.zoneLat[0], 55.7);
    EXPECT_EQ(z.zoneLon[0], 37.1);
    double lat = 55.7, lon = 37.1;
    for (int i = 1; i < kZoneNodes; ++i) {
        lat -= z.zoneLatStep;
        lon += z.zoneLonStep;
        EXPECT_EQ(z.zoneLat[i], lat) << i;  // step by step, not i·step
        EXPECT_EQ(z.zoneLon[i], lon) << i;
    }
    // After 64 rounded steps the last node may miss the border by a few units in the last place,
    // hence a tolerance here only.
    EXPECT_NEAR(z.zoneLat[64], 55.3, 1e-12);
    EXPECT_NEAR(z.zoneLon[64], 37.9, 1e-12);
}

TEST(CoverageZone, NodesWithinOneKilometreGetTenDb) {
    const HeightGrid g = syntheticGrid();
    InitialData id = fixture::link();
    ZoneGrid z;
    // ±0.004° of latitude and ±0.007° of longitude around station 1: every node within 700 m.
    prepareZoneGrid(z, {id.station[1].lat + 0.004, id.station[1].lat - 0.004, id.station[1].lon - 0.007,
                        id.station[1].lon + 0.007});
    id.station[1].freqGHz = 0;  // a model run would not give a finite margin
    ASSERT_TRUE(coverageZone(1, g, id, fixture::geoClimate(), z));
    for (double m : z.zoneMargin1) EXPECT_EQ(m, kZoneNearMarginDb);
    for (double m : z.zoneMargin2) EXPECT_EQ(m, 0);
}

TEST(CoverageZone, BudgetOfTheTransmittingStation) {
    InitialData id;
    id.station[1].txPowerDbm = 30;
    id.station[1].antGainDbi = 20;
    id.station[2].antGainDbi = 25;
    id.station[2].sensitivityDbm = -90;
    // 30 + 20 + 25 - (-90) = 165: transmitter power, both antenna gains, less the receiver's
    // sensitivity.
    EXPECT_EQ(potentialDb(id, kDir12), 165);
    EXPECT_TRUE(zoneCovered(165 - 160.0));
    EXPECT_FALSE(zoneCovered(0.0));
    EXPECT_FALSE(zoneCovered(-0.0));
}

TEST(CoverageZone, ParallelEqualsSerialAndStations) {
    const HeightGrid g = syntheticGrid();
    const InitialData id = fixture::link();
    ZoneGrid serial, parallel;
    prepareZoneGrid(serial, g.area);
    prepareZoneGrid(parallel, g.area);
    ZoneOptions one, two;
    one.threads = 1;
    two.threads = 2;
    ASSERT_TRUE(coverageZone(2, g, id, fixture::geoClimate(), serial, one));
    ASSERT_TRUE(coverageZone(2, g, id, fixture::geoClimate(), parallel, two));
    // A byte comparison is stricter than ==, as it also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(serial.zoneMargin2.data(), parallel.zoneMargin2.data(),
                          serial.zoneMargin2.size() * sizeof(double)), 0);
    // Each node on its own: the same margin as a single evaluation.
    for (int k : {0, 1000, 2112, 4224}) {
        // Nodes are stored row by row, 65 to a row: 1000 is row 15, column 25, and 2112 is the
        // centre, row 32, column 32.
        const int i = k / kZoneNodes, j = k % kZoneNodes;
        EXPECT_EQ(serial.zoneMargin2[k],
                  zoneNodeMargin(2, g, id, fixture::geoClimate(), serial.zoneLat[i], serial.zoneLon[j]));
    }
    // Zone 1 untouched; margins fall with distance from station 2.
    for (double m : serial.zoneMargin1) EXPECT_EQ(m, 0);
    int covered = 0;
    for (double m : serial.zoneMargin2) covered += zoneCovered(m);
    EXPECT_GT(covered, 0);
}

TEST(CoverageZone, StoppedZoneKeepsPreviousMargins) {
    const HeightGrid g = syntheticGrid();
    const InitialData id = fixture::link();
    ZoneGrid z;
    prepareZoneGrid(z, g.area);
    // 7.5 is a marker that differs from the initial 0, so a partly written or cleared zone would
    // show.
    std::fill(z.zoneMargin1.begin(), z.zoneMargin1.end(), 7.5);
    {
        // Stopped half-way through a serial run.
        ZoneOptions o;
        o.threads = 1;
        o.progress = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 4225u);
            // Returning true continues the run; the first report above 100 nodes ends it.
            return done <= 100;
        };
        EXPECT_FALSE(coverageZone(1, g, id, fixture::geoClimate(), z, o));
        for (double m : z.zoneMargin1) ASSERT_EQ(m, 7.5);
    }
    for (unsigned threads : {1u, 2u}) {
        ZoneOptions refuse;
        refuse.threads = threads;
        refuse.progress = [](std::size_t, std::size_t) { return false; };
        EXPECT_FALSE(coverageZone(1, g, id, fixture::geoClimate(), z, refuse));
        for (double m : z.zoneMargin1) ASSERT_EQ(m, 7.5);
    }
    // A progress callback that throws while the workers run: the exception
    // reaches the caller after the workers have stopped.
    for (unsigned threads : {1u, 2u}) {
        ZoneOptions failing;
        failing.threads = threads;
        failing.progress = [](std::size_t done, std::size_t) {
            // The report with done = 0 is let through, so the exception comes only once nodes have
            // been worked out.
            if (done > 0) throw std::runtime_error("progress display closed");
            return true;
        };
        EXPECT_THROW(coverageZone(1, g, id, fixture::geoClimate(), z, failing), std::runtime_error);
        for (double m : z.zoneMargin1) ASSERT_EQ(m, 7.5);
    }
}

TEST(ZonesGeoJson, CoveredNodesOnly) {
    ZoneGrid z;
    // One-degree sides give steps of exactly 1/64°, so the coordinates in the expected text are
    // exact decimals.
    prepareZoneGrid(z, {56, 55, 37, 38});
    z.zoneMargin1[0] = 5;      // node (0, 0)
    z.zoneMargin1[1] = 0;      // exactly 0: not covered
    z.zoneMargin2[66] = 12.5;  // node (1, 1)
    z.zoneMargin2[67] = -3;
    const std::string both = zonesGeoJson(z, true, true);
    EXPECT_EQ(both,
              "{\"type\":\"FeatureCollection\",\"features\":["
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[37,56]},"
              "\"properties\":{\"station\":1,\"marginDb\":5}},"
              "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[37.015625,55.984375]},"
              "\"properties\":{\"station\":2,\"marginDb\":12.5}}]}");
    EXPECT_EQ(zonesGeoJson(z, false, true).find("\"station\":1"), std::string::npos);
}

}  // namespace
}  // namespace lks
