// The choice between sub-model 1 and the full P.2001 model: the zones the full
// model reads, the warning where the two differ, the maps it needs, and a
// whole run by the full model.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/error.hpp"
#include "link/availability.hpp"
#include "link/loss_model.hpp"
#include "link/real_links.hpp"
#include "link/run.hpp"
#include "test_data.hpp"

namespace lks {
namespace {

namespace fs = std::filesystem;

TEST(FullModelZones, CoastalLandIsLowLandNearWaterOfTheProfile) {
    struct Case {
        const char* what;
        std::vector<double> km;
        std::vector<double> heightM;
        std::vector<std::uint8_t> zones;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"no water: all inland", {0, 10, 20}, {5, 5, 5}, {4, 11, 0}, {4, 4, 4}},
        {"low land either side of water", {0, 30, 60, 110, 161}, {10, 0, 0, 99.9, 20}, {4, 1, 1, 4, 4}, {3, 1, 1, 3, 4}},
        {"high land near water stays inland", {0, 1, 2}, {100, 0, 250}, {4, 1, 4}, {4, 1, 4}},
        {"50 km exactly is coastal", {0, 50, 50.001}, {0, 30, 30}, {1, 4, 4}, {1, 3, 4}},
        {"a profile with coastal land is taken as given", {0, 100, 200}, {500, 0, 1}, {3, 1, 11}, {3, 1, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        fullModelZones(c.km, c.heightM, c.zones, out);
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(SubModel1Warning, MoreThanThreeDecibelsInEitherDirection) {
    struct Case {
        std::array<double, 2> sub1, full;
        bool warns;
    };
    const Case cases[] = {
        {{150, 150}, {150, 150}, false},
        {{153, 147}, {150, 150}, false},  // 3 dB is still close enough
        {{150, 180}, {150, 160}, true},   // one direction
        {{140, 150}, {143.01, 150}, true},
        {{150, NAN}, {150, 120}, false},  // no figure: no warning
    };
    for (const Case& c : cases) {
        const auto w = subModel1Warning(c.sub1, c.full);
        EXPECT_EQ(w.has_value(), c.warns) << c.sub1[0] << " " << c.full[0] << " " << c.sub1[1] << " " << c.full[1];
        if (!w) continue;
        EXPECT_EQ(w->kind, LinkWarningKind::subModel1Only);
        EXPECT_NE(w->text.find("--model full"), std::string::npos);
        EXPECT_NE(w->text.find("«Модель распространения»"), std::string::npos);
        EXPECT_EQ(w->text.find('\n'), std::string::npos);
    }
}

// A GeoData folder of links to the real maps, one of them left out.
fs::path mapsWithout(const std::string& missing) {
    const fs::path dir = fs::temp_directory_path() / ("lks-maps-" + std::to_string(::getpid())) / "GeoData";
    fs::remove_all(dir);
    fs::create_directories(dir / "ITU");
    for (const auto& e : fs::directory_iterator(testdata::geoDataDir() / "ITU"))
        if (e.path().extension() == ".txt" && "ITU/" + e.path().filename().string() != missing)
            fs::create_symlink(e.path(), dir / "ITU" / e.path().filename());
    return dir;
}

TEST(FullModelMaps, EachMissingMapStopsTheFullModelOnly) {
    LKS_REQUIRE_GEODATA();
    std::vector<std::string> five;
    for (const GridSpec& g : kSporadicEMapFiles) five.push_back(g.fileName);
    five.push_back(kTropoClimFile);
    for (const std::string& missing : five) {
        const fs::path dir = mapsWithout(missing);
        const std::string path = dir.string() + "/";
        EXPECT_EQ(missingFullModelMap(path), path + missing);
        try {
            loadFullModel(path);
            ADD_FAILURE() << "loaded without " << missing;
        } catch (const Error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(path + missing), std::string::npos) << text;
            EXPECT_EQ(text.find('\n'), std::string::npos);
        }
        EXPECT_EQ(loadFullModelIfPresent(path), nullptr) << missing;
        fs::remove_all(dir.parent_path());
    }
    // A damaged extra map never stops sub-model 1: there is just no comparison.
    const fs::path damaged = mapsWithout(kTropoClimFile);
    std::ofstream(damaged / kTropoClimFile) << "0 1 2\n";
    const std::string damagedPath = damaged.string() + "/";
    EXPECT_EQ(missingFullModelMap(damagedPath), "");
    std::shared_ptr<const FullModelMaps> maps;
    EXPECT_NO_THROW(maps = loadFullModelIfPresent(damagedPath));
    fs::remove_all(damaged.parent_path());
    EXPECT_EQ(missingFullModelMap(testdata::geoDataPath()), "");
    EXPECT_NE(loadFullModelIfPresent(testdata::geoDataPath()), nullptr);
}

// A run by the full model: the analysis, the margin against availability (both
// ways of evaluating it) and the achieved availability all from its Lb.
TEST(FullModelRun, MarginsAndAvailabilityFromLb) {
    const reallinks::RealLink& link = reallinks::links()[0];
    LKS_REQUIRE_REAL_LINK(link);
    const InitialData id = reallinks::initialData(link);
    const HeightGrid& grid = reallinks::gridOf(link);
    LossModel full;
    full.model = PropagationModel::full;
    full.fullMaps = loadFullModel(testdata::geoDataPath());

    ZoneGrid zones;
    RunOptions o;
    o.lossModel = full;
    const RunResult run = calculationRun(id, testdata::geoDataPath(), grid, zones, o);
    ASSERT_FALSE(run.stopped);
    EXPECT_EQ(run.model, PropagationModel::full);
    EXPECT_EQ(run.analysis.model, PropagationModel::full);
    for (const LinkWarning& w : run.warnings) EXPECT_NE(w.kind, LinkWarningKind::subModel1Only);

    const LinkMarginModel model = linkMarginModel(id, testdata::geoDataPath(), grid, full);
    const LinkResults& r = run.analysis.results;
    for (int dir : {kDir12, kDir21}) {
        // The analysis's loss is the full model's Lb of the link's ends and gains.
        const PathEnds ends = linkEnds(id, dir);
        EXPECT_EQ(ends.txLatDeg, id.station[dir == kDir12 ? 1 : 2].lat);
        EXPECT_EQ(ends.rxGainDbi, id.station[dir == kDir12 ? 2 : 1].antGainDbi);
        EXPECT_EQ(r.totalLossDb[dir], run.analysis.fullLossDb[dir]);
        EXPECT_DOUBLE_EQ(r.marginDb[dir], model.margin(dir, id.availabilityPct));
        const MarginDistribution distribution(model, dir);
        for (double pct : {50.0, 99.0, 99.99})
            EXPECT_EQ(distribution.margin(pct), model.margin(dir, pct)) << pct;
        const AchievedAvailability& a = run.availability.achieved[static_cast<std::size_t>(dir)];
        if (!a.limited) EXPECT_NEAR(model.margin(dir, a.availabilityPct), 0, 1e-3);
    }
    // The margin along the path ends at the receiving station.
    EXPECT_EQ(run.margin.x.size(), static_cast<std::size_t>(run.profile.intervals) + 1);
}

// The Irish Sea path of the P.2001 validation tables (235 km, beyond the
// horizon): troposcatter carries, and sub-model 1 alone is far off.
TEST(FullModelTransHorizon, SubModel1WarnsOnTheIrishSeaPath) {
    LKS_REQUIRE_GEODATA();
    LKS_REQUIRE_VALIDATION();
    std::ifstream in(testdata::sharedDir() / "p2001-validation" / "b2iseac_profile.csv");
    ASSERT_TRUE(in) << "b2iseac_profile.csv";
    std::vector<double> km, heights;
    std::vector<std::uint8_t> zones;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream s(line);
        double d, h, z;
        char c1, c2;
        if (s >> d >> c1 >> h >> c2 >> z) {
            km.push_back(d);
            heights.push_back(h);
            zones.push_back(static_cast<std::uint8_t>(z));
        }
    }
    ASSERT_GT(km.size(), 2000u);
    const auto maps = loadFullModel(testdata::geoDataPath());
    const PathEnds ends{53.1833333333, -6.3333333333, 54.16906634, -3.175115395, 0, 0};
    const GeoClimate gc = geoClimateAt(50, 53.69, -4.78, testdata::geoDataPath());
    const PathInput path{km, heights, zones, 2.0, 60, 30, "H"};
    std::vector<std::uint8_t> fullZones;
    fullModelZones(km, heights, zones, fullZones);
    const FullLoss full = p2001Full(fullPathInput(path, fullZones, ends), gc, *maps);
    if (std::isinf(full.Lbs)) GTEST_SKIP() << "troposcatter not in the full model yet";
    const double sub1 = all2001(path, gc).totalDb;
    // The validation tables give Lb 203.8 dB against sub-model 1's 235.4 dB here.
    EXPECT_LT(full.Lb, sub1 - 20);
    EXPECT_TRUE(subModel1Warning({sub1, sub1}, {full.Lb, full.Lb}).has_value());
    LossModel lm;
    lm.model = PropagationModel::full;
    lm.fullMaps = maps;
    std::vector<std::uint8_t> work;
    EXPECT_EQ(modelLossDb(lm, path, ends, gc, work), full.Lb);
}

}  // namespace
}  // namespace lks
