// lks-calc link as a process: JSON, report files, GeoJSON, bad usage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

// A status of -1 means there was no exit code: popen failed or the process did not exit normally.
struct Result {
    int status = -1;
    std::string out;
};

// The command goes through the shell and args is inserted as it stands, so callers must quote
// paths themselves. Only standard output is kept; error messages are dropped.
Result run(const std::string& args) {
    Result r;
    const std::string cmd = std::string("'") + LKS_CALC_EXE + "' " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the process and returns a wait status, not the exit code, which has to be
    // extracted with the macros.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Single quotes keep spaces and other shell characters literal; the path itself must not contain a
// single quote.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Advances by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 1)) ++n;
    return n;
}

TEST(LinkCommand, PresetWithBothZonesAndReport) {
    LKS_REQUIRE_GEODATA();
    // The spaces in the name are needed: they exercise the quoting of arguments here and the %20
    // in the picture links below.
    const fs::path dir = fs::temp_directory_path() / "lks link cli test";
    // A failed ASSERT returns before the cleanup at the end, so files of an earlier run may still
    // be here and would satisfy the exists checks.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path dat = dir / "mmv.dat";
    ASSERT_EQ(run("preset ММВ -o " + quoted(dat)).status, 0) << "lks-calc preset";

    const Result r = run("link " + quoted(dat) + " --geodata " + quoted(lks::testdata::geoDataDir()) +
                         " --zones 12 --report " + quoted(dir / "r") + " --zones-geojson " + quoted(dir / "z.json"));
    ASSERT_EQ(r.status, 0);
    for (const char* key : {"\"area\":{\"visibleNorth\":", "\"geoClimate\":{\"pctLimited\":", "\"profile\":{\"lengthKm\":",
                            "\"linkResults\":{\"pathLengthKm\":", "\"azimuthDeg\":{\"12\":", "\"rssiDbm\":{\"12\":",
                            "\"margin\":{\"x\":[", "\"m21\":[", "\"zones\":{\"zoneLat\":[", "\"zoneMargin1\":[[",
                            "\"zoneMargin2\":[["})
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
    EXPECT_EQ(r.out.find("null"), std::string::npos);
    for (const char* f : {"r-0.jpg", "r-1.jpg", "r-2.jpg", "r.htm", "z.json"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
    // Binary mode hands over the line ends unconverted, so the CRLF pairs can be counted.
    std::ifstream html(dir / "r.htm", std::ios::binary);
    std::stringstream ss;
    ss << html.rdbuf();
    EXPECT_EQ(count(ss.str(), "\r\n"), 40u);
    // Picture links quoted, absolute and percent-encoded.
    EXPECT_NE(ss.str().find("/lks%20link%20cli%20test/r-0.jpg\"><h5></h5>\r\n"), std::string::npos);
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(ss.str().rfind("<h3>", 0), 0u);
    std::ifstream geo(dir / "z.json");
    std::stringstream gs;
    gs << geo.rdbuf();
    EXPECT_EQ(gs.str().rfind("{\"type\":\"FeatureCollection\",\"features\":[", 0), 0u);
    fs::remove_all(dir);

    // Only the zone of station 2.
    const fs::path dat2 = fs::temp_directory_path() / "lks-link-cli-mmv.dat";
    ASSERT_EQ(run("preset ММВ -o " + quoted(dat2)).status, 0);
    const Result z2 = run("link " + quoted(dat2) + " --geodata " + quoted(lks::testdata::geoDataDir()) + " --zones 2");
    EXPECT_EQ(z2.status, 0);
    // A zone that was not requested must be left out of the JSON altogether, not written as an
    // empty array.
    EXPECT_EQ(z2.out.find("zoneMargin1"), std::string::npos);
    EXPECT_NE(z2.out.find("zoneMargin2"), std::string::npos);
    const Result none = run("link " + quoted(dat2) + " --geodata " + quoted(lks::testdata::geoDataDir()));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out.find("\"zones\""), std::string::npos);
    fs::remove(dat2);
}

// Status 2 covers a missing argument, an unreadable input file and bad option values alike, while
// asking for help counts as success.
TEST(LinkCommand, BadUsage) {
    EXPECT_EQ(run("link").status, 2);
    EXPECT_EQ(run("link /nonexistent.dat --geodata /tmp").status, 2);
    EXPECT_EQ(run("link x.dat --geodata /tmp --zones 3").status, 2);
    EXPECT_EQ(run("link x.dat --geodata /tmp --area 1,2,3").status, 2);
    EXPECT_EQ(run("link --help").status, 0);
}

}  // namespace
