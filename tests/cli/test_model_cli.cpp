// --model 1|full in every lks-calc command that computes losses: the default
// changes no byte, the full model is said in the JSON and the results file,
// and a missing map of the full model stops only the full model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli_run.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;
using lks::testcli::CalcRun;

// Quotes a path for the shell, so that spaces do not split it into several arguments.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Binary mode keeps \r\n, which the comparisons and the splitting into lines depend on. A file
// that does not exist reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Gives each test a fresh directory with the inputs of all the commands. The results and the
// captured output go there too, so removing it cleans up everything.
class ModelOption : public ::testing::Test {
protected:
    void SetUp() override {
        LKS_REQUIRE_GEODATA();
        dir = fs::temp_directory_path() / ("lks-model-cli-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left. The directory must exist
        // before the first run(), which captures output in it.
        fs::remove_all(dir);
        fs::create_directories(dir);
        dat = dir / "mmv.dat";
        ASSERT_EQ(run("preset ММВ -o " + q(dat)).status, 0);
        links = dir / "links.csv";
        std::ofstream(links, std::ios::binary)
            << "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
               "availability,polarization,season\n"
               "a,55.5,37.5,55.6,37.7,7.5,7.7,20,20,30,30,38,38,-78,-78,99.99,V,0\n"
               "b,55.5,37.5,55.52,37.52,18,18.3,20,20,20,20,40,40,-75,-75,99.9,H,1\n";
        profile = dir / "profile.csv";
        std::ofstream(profile, std::ios::binary) << "distance_km,height_m,zone\n0,120,4\n10,20,4\n20,0,1\n30,0,1\n";
        // Starts with a space because it is appended directly to other arguments.
        geo = " --geodata " + q(lks::testdata::geoDataDir());
    }
    // remove_all deletes symbolic links without following them, so the real maps linked by the
    // missing-map test stay in place.
    void TearDown() override { fs::remove_all(dir); }

    CalcRun run(const std::string& args) { return lks::testcli::runCalcCaptured(args, (dir / "calc").string()); }

    // The five commands, their computing part.
    std::vector<std::string> commands() const {
        // The order matters: tests take `link` as the first and `loss` as the last. The strings
        // are built from the current `geo`, so a test that changes it must do so before calling
        // this. More options can be appended to each.
        return {"link " + q(dat) + geo + " --zones 1",
                "heights " + q(dat) + geo,
                "coverage " + q(dat) + " --station 1 -o " + q(dir / "c.tif") + " --radius-km 3 --resolution-arcsec 30" + geo,
                "batch " + q(links) + " -o " + q(dir / "r.csv") + geo,
                "loss " + q(profile) +
                    " --freq 7.5 --htx 30 --hrx 30 --pol V --availability 99.99 --tx 55.5,37.5 --rx 55.7,37.6" + geo};
    }

    fs::path dir, dat, links, profile;
    std::string geo;
};

// The time a coverage took is not part of its result.
std::string withoutSeconds(const std::string& json) {
    // Only the key and its number are cut, so the rest of the output is still compared byte for
    // byte.
    return std::regex_replace(json, std::regex("\"computeSeconds\":[-0-9.e]+"), "");
}

TEST_F(ModelOption, ModelOneIsTheDefaultToTheByte) {
    for (const std::string& c : commands()) {
        const CalcRun plain = run(c);
        ASSERT_EQ(plain.status, 0) << c << "\n" << plain.err;
        // Read before the second run, which overwrites the file when the command is `batch`.
        // Before `batch` has run, both reads give an empty string.
        const std::string resultsFile = readFile(dir / "r.csv");
        const CalcRun one = run(c + " --model 1");
        ASSERT_EQ(one.status, 0) << c;
        EXPECT_EQ(withoutSeconds(one.out), withoutSeconds(plain.out)) << c;
        EXPECT_EQ(one.err, plain.err) << c;
        EXPECT_EQ(readFile(dir / "r.csv"), resultsFile) << c;
        EXPECT_EQ(plain.out.find("\"model\""), std::string::npos) << c;
        EXPECT_EQ(plain.out.find("fullModel"), std::string::npos) << c;
    }
    // The last `batch` run had --model 1 written out, so even naming the default must not add the
    // column.
    EXPECT_EQ(readFile(dir / "r.csv").find(",model"), std::string::npos);
}

TEST_F(ModelOption, FullIsTakenEverywhereAndSaid) {
    const std::vector<std::string> cs = commands();
    // Stops before the last command: `loss` reports the full model in another form and is checked
    // further down.
    for (std::size_t k = 0; k + 1 < cs.size(); ++k) {
        const CalcRun r = run(cs[k] + " --model full");
        ASSERT_EQ(r.status, 0) << cs[k] << "\n" << r.err;
        // `batch` says its model in the results file, checked below, not at the start of its
        // output.
        if (cs[k].rfind("batch", 0) == 0) continue;
        EXPECT_EQ(r.out.rfind("{\"model\":\"full\",", 0), 0u) << cs[k];
    }
    // The results file: a column model, full in every row, just before batchInput; its shards merge.
    const std::string csv = readFile(dir / "r.csv");
    std::vector<std::string> lines;
    // Collects the text before each \r\n. An unfinished last line would be dropped, and the count
    // of three would then fail.
    for (std::size_t a = 0, b; (b = csv.find("\r\n", a)) != std::string::npos; a = b + 2) lines.push_back(csv.substr(a, b - a));
    ASSERT_EQ(lines.size(), 3u);  // header, two rows
    EXPECT_TRUE(lines[0].ends_with(",error,model,batchInput")) << lines[0];
    // `full` must be followed directly by the batchInput value, which begins with fnv1a-, so the
    // column's place is checked in the rows as well as in the header.
    EXPECT_NE(lines[1].find(",full,fnv1a-"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",full,fnv1a-"), std::string::npos) << lines[2];
    // The first character of the shard names its file: 0/2 goes to p0.csv and 1/2 to p1.csv.
    for (const char* shard : {"0/2", "1/2"})
        ASSERT_EQ(run("batch " + q(links) + " -o " + q(dir / (std::string("p") + shard[0] + ".csv")) + geo +
                      " --model full --shard " + shard)
                      .status,
                  0);
    // The merge gets neither --model nor --geodata, so the model column has to come from the
    // shards themselves.
    ASSERT_EQ(run("batch --merge " + q(dir / "p0.csv") + " " + q(dir / "p1.csv") + " -o " + q(dir / "m.csv")).status, 0);
    EXPECT_EQ(readFile(dir / "m.csv"), csv);

    // loss: the full model's nine figures beside sub-model 1's terms.
    const CalcRun loss = run(cs.back() + " --model full");
    ASSERT_EQ(loss.status, 0) << loss.err;
    for (const char* key : {"\"fullModel\":{\"Lb\":", "\"Lbm1\":", "\"Lbm2\":", "\"Lbm3\":", "\"Lbm4\":", "\"Lba\":",
                            "\"Lbs\":", "\"Lbes1\":", "\"Lbes2\":"})
        EXPECT_NE(loss.out.find(key), std::string::npos) << key;
    // `loss` still begins with its usual terms; the fullModel object is what shows the model here.
    EXPECT_EQ(loss.out.rfind("{\"totalDb\":", 0), 0u);

    // Without the terminals the full model has no path; an unknown model.
    const std::string noEnds = "loss " + q(profile) +
                               " --freq 7.5 --htx 30 --hrx 30 --pol V --availability 99.99 --lat 55.6 --lon 37.55" + geo;
    const CalcRun bad = run(noEnds + " --model full");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "lks-calc: loss: --model full needs --tx LAT,LON and --rx LAT,LON\n");
    // The same arguments work without the full model, so the refusal above is due to the missing
    // terminals alone.
    EXPECT_EQ(run(noEnds).status, 0);
    EXPECT_EQ(run(cs[0] + " --model 2").status, 2);
}

TEST_F(ModelOption, MissingMapStopsOnlyTheFullModel) {
    // GeoData of links to the real folders, ITU without FoEs50.txt.
    const fs::path g = dir / "GeoData";
    // ITU has to be a real directory here: a link to the whole folder would bring FoEs50.txt back.
    fs::create_directories(g / "ITU");
    for (const auto& e : fs::directory_iterator(lks::testdata::geoDataDir()))
        if (e.path().filename() != "ITU") fs::create_symlink(e.path(), g / e.path().filename());
    for (const auto& e : fs::directory_iterator(lks::testdata::geoDataDir() / "ITU"))
        if (e.path().filename() != "FoEs50.txt") fs::create_symlink(e.path(), g / "ITU" / e.path().filename());
    // Set before commands(), which copies it into the strings.
    geo = " --geodata " + q(g);
    const std::vector<std::string> cs = commands();
    for (const std::string& c : cs) {
        const CalcRun full = run(c + " --model full");
        EXPECT_EQ(full.status, 2) << c;
        EXPECT_EQ(full.out, "") << c;
        EXPECT_NE(full.err.find("ITU/FoEs50.txt"), std::string::npos) << c << ": " << full.err;
        // The first newline is also the last character, so the message is exactly one line.
        EXPECT_EQ(full.err.find('\n'), full.err.size() - 1) << c << ": " << full.err;
        // The same command on the same incomplete maps succeeds with the default model, so the
        // file is required by the full model only.
        EXPECT_EQ(run(c).status, 0) << c;
    }
}

}  // namespace
