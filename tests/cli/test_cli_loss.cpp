// lks-calc loss: bad profile files are refused with the line named.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_run.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

// These options are all accepted, so when a test keeps them and changes the CSV, a refusal must
// come from the profile.
const char* const kGoodOptions = "--freq 10 --htx 30 --hrx 30 --pol V --availability 99.99 --lat 55.75 --lon 37.6";

using CalcRun = lks::testcli::CalcResult;

// Runs `loss` on the text given as a profile file. Binary mode keeps the \r\n of a case as
// written, and stderr is merged into `out` so that callers can search the messages there.
CalcRun runLoss(const std::string& csv, const std::string& options = kGoodOptions) {
    const fs::path file = fs::temp_directory_path() / ("lks_loss_" + std::to_string(::getpid()) + ".csv");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the process opens it.
    std::ofstream(file, std::ios::binary) << csv;
    const auto r = lks::testcli::runCalc("loss " + file.string() + " " + options + " --geodata " +
                                             lks::testdata::geoDataPath(),
                                         lks::testcli::Stderr::merge);
    fs::remove(file);
    return r;
}

TEST(CliLoss, BadProfilesNameTheLine) {
    struct { const char* csv; const char* message; } cases[] = {
        {"d,h,z\n0,0,4\n", "line 1"},
        {"distance_km,height_m,zone\n0,0,4\n1,abc,4\n2,0,4\n", "line 3"},
        {"distance_km,height_m,zone\n0,0,4\n1,0,4\n", "line 3"},
        {"distance_km,height_m,zone\r\n0,0,4\r\n2,0,4\r\n1,0,4\r\n", "line 4"},
    };
    for (const auto& c : cases) {
        const CalcRun r = runLoss(c.csv);
        EXPECT_EQ(r.status, 2) << c.csv;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

// Values outside the ranges of the input fields never reach the model.
TEST(CliLoss, ValuesOutsideTheirRangesAreRefused) {
    const std::string good = "distance_km,height_m,zone\n0,0,4\n1,0,4\n2,0,4\n";
    const struct { const char* csv; const char* message; } csvCases[] = {
        {"distance_km,height_m,zone\n-1,0,4\n1,0,4\n2,0,4\n", "line 2"},
        {"distance_km,height_m,zone\n0,0,4\n1,0,4\n1e308,0,4\n", "line 4"},
        {"distance_km,height_m,zone\n0,0,4\n1,0,4\n1000.5,0,4\n", "line 4"},
        {"distance_km,height_m,zone\n0,0,4\n1,1e308,4\n2,0,4\n", "line 3"},
    };
    for (const auto& c : csvCases) {
        const CalcRun r = runLoss(c.csv);
        EXPECT_EQ(r.status, 2) << c.csv;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    const std::string base = " --pol V --lat 55.75 --lon 37.6";
    // One value is wrong in each set and the rest are good, so the status can be put down to that
    // value. An availability of exactly 100 is refused too.
    for (const std::string opts : {"--freq 0 --htx 30 --hrx 30 --availability 50", "--freq 60 --htx 30 --hrx 30 --availability 50",
                                   "--freq 0.02 --htx 30 --hrx 30 --availability 50", "--freq 10 --htx -5 --hrx 30 --availability 50",
                                   "--freq 10 --htx 30 --hrx 0 --availability 50", "--freq 10 --htx 30 --hrx 8001 --availability 50",
                                   "--freq 10 --htx 30 --hrx 30 --availability 101", "--freq 10 --htx 30 --hrx 30 --availability -5",
                                   "--freq 10 --htx 30 --hrx 30 --availability 100"}) {
        const CalcRun r = runLoss(good, opts + base);
        EXPECT_EQ(r.status, 2) << opts;
        EXPECT_EQ(r.out.find("null"), std::string::npos) << opts;
    }
    // Longitude needs a run of its own, because `base` already fixes a good one.
    const CalcRun lon = runLoss(good, "--freq 10 --htx 30 --hrx 30 --availability 50 --pol V --lat 55 --lon 200");
    EXPECT_EQ(lon.status, 2) << lon.out;
}

TEST(CliLoss, RealMapsGiveTheLossTerms) {
    LKS_REQUIRE_GEODATA();
    std::string csv = "distance_km,height_m,zone\n";
    // 501 points, 0 to 50 km in steps of 0.1 km, all at height 0.
    for (int i = 0; i <= 500; ++i) csv += std::to_string(i * 0.1) + ",0,4\n";
    const CalcRun r = runLoss(csv);
    ASSERT_EQ(r.status, 0) << r.out;
    // Free-space loss at 10 GHz over 50 km: 92.44 + 20·log10(10) + 20·log10(50) = 92.44 + 20 +
    // 33.9794 = 146.4194 dB. The search matches leading digits, so further decimals may follow.
    for (const char* key : {"\"totalDb\":", "\"freeSpaceDb\":146.4194", "\"geoClimate\":", "\"Q0ca\":", "\"Lbulls\":"})
        EXPECT_NE(r.out.find(key), std::string::npos) << key << " in " << r.out;
}

}  // namespace
