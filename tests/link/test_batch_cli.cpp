// lks-calc batch and coverage as processes over a small made-up GeoData
// folder: rows equal to lks-calc link, refused rows, shards, exit status 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "cli_run.hpp"
#include "link/geodata_fixture.hpp"

namespace {

namespace fs = std::filesystem;

using Result = lks::testcli::CalcResult;
Result run(const std::string& args) { return lks::testcli::runCalc(args); }

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

// Fields of one CSV line (no quoted commas in these tests except the error).
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::stringstream ss(text);
    std::string l;
    while (std::getline(ss, l)) v.push_back(l);
    return v;
}

// The number after "key": in the JSON of lks-calc link, within the object
// `linkResults`; for per-direction values key is e.g. "marginDb" and dir "12".
double jsonNumber(const std::string& json, const std::string& key, const std::string& dir = "") {
    const std::size_t base = json.find("\"linkResults\"");
    std::size_t at = json.find("\"" + key + "\":", base);
    if (at == std::string::npos) return NAN;
    at += key.size() + 3;
    if (!dir.empty()) at = json.find("\"" + dir + "\":", at) + dir.size() + 3;
    return std::stod(json.substr(at, 40));
}

class BatchCli : public ::testing::Test {
protected:
    void SetUp() override {
        lks::testgeo::writeItuMaps(geo);
        lks::testgeo::writeTiles(geo);
        work = geo.root() / "work dir";
        fs::create_directories(work);
        for (const char* p : {"МВ", "СМВ"})
            ASSERT_EQ(run(std::string("preset ") + p + " -o " + q(work / (std::string(p) + ".dat"))).status, 0);
        // A link over the made-up tiles, as a file and as columns.
        ASSERT_EQ(run("preset ДМВ -o " + q(work / "t.dat")).status, 0);
        csv = work / "links.csv";
        writeFile(csv,
                  "name,dat,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
                  "availability,polarization,season,zoom\r\n"
                  "mv,МВ.dat,,,,,,,,,,,,,,,,,,\r\n"
                  "tiles,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\r\n"
                  "too high,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,100.5,V,0,10\r\n"
                  "smv,СМВ.dat,,,,,,,,,,,,,,,,,,\r\n"
                  "tiles winter,,55.45,37.7,55.62,38.2,15,15,20,20,25,25,40,40,-80,-80,99.9,H,1,\r\n");
    }
    // An initial-data file of the preset ДМВ with lines 2 to 19 replaced:
    // zoom, lat1, lon1, lat2, lon2, then per field station 1 and 2, season,
    // availability, polarization; no obstacles.
    void writeDat(const fs::path& path, const std::vector<double>& v, const std::string& pol) {
        auto text = lines(readFile(work / "t.dat"));
        ASSERT_EQ(text.size(), 69u);
        for (std::size_t k = 0; k < v.size(); ++k) text[1 + k] = lks::formatDatNumber(v[k]) + "\r";
        text[1] = std::to_string(static_cast<int>(v[0])) + "\r";   // zoom and season are integers
        text[16] = std::to_string(static_cast<int>(v[15])) + "\r";
        text[18] = pol + "\r";
        for (int k = 19; k < 59; ++k) text[k] = lks::formatDatNumber(0) + "\r";
        std::string joined;
        for (const auto& l : text) joined += l + "\n";
        writeFile(path, joined);
    }
    std::string batch(const std::string& extra) {
        return "batch " + q(csv) + " --geodata " + q(geo.root()) + " " + extra;
    }
    lks::testtiles::GeoDataDir geo;
    fs::path work, csv;
};

TEST_F(BatchCli, RowsEqualLinkAndShardsMergeToTheWhole) {
    const fs::path all = work / "all.csv";
    ASSERT_EQ(run(batch("-o " + q(all) + " --jobs 2")).status, 0);
    const auto rows = lines(readFile(all));
    ASSERT_EQ(rows.size(), 6u);
    const auto header = fields(rows[0]);
    EXPECT_EQ(header.back(), "error");
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;

    // The refused row carries its message; the others have none.
    const auto refused = fields(rows[3]);
    EXPECT_EQ(refused[col["name"]], "too high");
    EXPECT_NE(refused.back().find("100.5"), std::string::npos) << refused.back();
    EXPECT_EQ(refused[col["marginDb12"]], "");
    for (int r : {1, 2, 4, 5}) EXPECT_EQ(fields(rows[r]).back(), "") << rows[r];

    // The file rows and the column rows equal lks-calc link of the same link;
    // the column rows are given to lks-calc link as initial-data files with their values.
    writeDat(work / "tiles.dat", {10, 55.52, 37.61, 55.6, 37.95, 8, 8.2, 27, 27, 30, 35, 38, 38, -85, -86, 0, 99.99}, "V");
    writeDat(work / "winter.dat", {10, 55.45, 37.7, 55.62, 38.2, 15, 15, 20, 20, 25, 25, 40, 40, -80, -80, 1, 99.9}, "H");
    struct Case {
        int row;
        fs::path dat;
    };
    const Case cases[] = {{1, work / "МВ.dat"}, {4, work / "СМВ.dat"}, {2, work / "tiles.dat"}, {5, work / "winter.dat"}};
    for (const Case& c : cases) {
        const Result link = run("link " + q(c.dat) + " --geodata " + q(geo.root()));
        ASSERT_EQ(link.status, 0) << link.out;
        const auto f = fields(rows[c.row]);
        SCOPED_TRACE(c.row);
        for (const char* key : {"pathLengthKm", "elevationDeg", "potential12", "potential21"})
            EXPECT_EQ(std::stod(f[col[key]]), jsonNumber(link.out, key)) << key;
        for (const char* key : {"azimuthDeg", "overlapPct", "overlapDistKm", "freeSpaceLossDb", "diffractionLossDb",
                                "diffractionWithVegDb", "vegetationLossDb", "fadingDb", "atmosphereDb", "totalLossDb",
                                "marginDb", "rssiDbm"})
            for (const char* dir : {"12", "21"})
                EXPECT_EQ(std::stod(f[col[std::string(key) + dir]]), jsonNumber(link.out, key, dir)) << key << dir;
    }

    // Two shards and three shards, concatenated and ordered by row, are the whole.
    for (int n : {2, 3}) {
        std::vector<std::string> merged;
        for (int i = 0; i < n; ++i) {
            const fs::path part = work / ("part" + std::to_string(i) + ".csv");
            ASSERT_EQ(run(batch("-o " + q(part) + " --shard " + std::to_string(i) + "/" + std::to_string(n))).status, 0);
            const auto p = lines(readFile(part));
            ASSERT_EQ(p[0], rows[0]);
            merged.insert(merged.end(), p.begin() + 1, p.end());
        }
        std::sort(merged.begin(), merged.end(),
                  [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
        EXPECT_EQ(merged, std::vector<std::string>(rows.begin() + 1, rows.end())) << n;
    }
}

TEST_F(BatchCli, BadInputExitsWithStatus2AndWritesNothing) {
    const fs::path out = work / "out.csv";
    writeFile(work / "bad.csv", "name,lat1\nx,1\n");
    const std::string cases[] = {
        batch("-o " + q(out) + " --shard 2/2"),
        batch("-o " + q(out) + " --shard 1"),
        batch("-o " + q(out) + " --jobs 0"),
        batch("-o " + q(work / "no" / "out.csv")),
        batch(""),
        "batch " + q(work / "missing.csv") + " --geodata " + q(geo.root()) + " -o " + q(out),
        "batch " + q(work / "bad.csv") + " --geodata " + q(geo.root()) + " -o " + q(out),
        "batch " + q(csv) + " --geodata " + q(work) + " -o " + q(out),  // no ITU maps there
    };
    for (const auto& c : cases) EXPECT_EQ(run(c).status, 2) << c;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BatchCli, CoverageWritesGeoTiffAndKmzOrRefuses) {
    // Station 1 of a link over the made-up tiles.
    const fs::path dat = work / "МВ.dat";
    const fs::path tif = work / "c.tif", kmz = work / "c.kmz";
    // Move the preset's station 1 onto the tiles by rewriting its lines 3 and 4.
    auto text = lines(readFile(dat));
    ASSERT_GE(text.size(), 6u);
    text[2] = lks::formatDatNumber(55.55) + "\r";
    text[3] = lks::formatDatNumber(37.7) + "\r";
    std::string joined;
    for (const auto& l : text) joined += l + "\n";
    writeFile(work / "c.dat", joined);
    const std::string base = "coverage " + q(work / "c.dat") + " --geodata " + q(geo.root());
    const Result ok = run(base + " --station 1 --radius-km 2 --resolution-arcsec 6 -o " + q(tif) + " --kmz " + q(kmz));
    ASSERT_EQ(ok.status, 0);
    EXPECT_NE(ok.out.find("\"pixelsInCircle\":"), std::string::npos);
    EXPECT_TRUE(fs::file_size(tif) > 100);
    EXPECT_TRUE(fs::file_size(kmz) > 100);
    const std::string cases[] = {
        base + " --station 3 -o " + q(tif),
        base + " -o " + q(tif),
        base + " --station 1",
        base + " --station 1 --radius-km 0 -o " + q(tif),
        base + " --station 1 --radius-km 1000 -o " + q(tif),
        base + " --station 1 --resolution-arcsec 0 -o " + q(tif),
        base + " --station 1 -o " + q(work / "no" / "c.tif"),
        "coverage " + q(work / "missing.dat") + " --geodata " + q(geo.root()) + " --station 1 -o " + q(tif),
        "coverage " + q(work / "c.dat") + " --geodata " + q(work) + " --station 1 -o " + q(tif),
    };
    const auto before = readFile(tif);
    for (const auto& c : cases) EXPECT_EQ(run(c).status, 2) << c;
    EXPECT_EQ(readFile(tif), before);
}

}  // namespace
