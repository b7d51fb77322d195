// lks-calc link as a process: JSON, report files, GeoJSON, bad usage.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <algorithm>
#include <iterator>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_run.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;

using Result = lks::testcli::CalcResult;
// stderr is dropped here, so this suits checks of the status and JSON; runFull keeps the messages.
Result run(const std::string& args) { return lks::testcli::runCalc(args); }

// stdout and stderr apart; `env` ("LKS_X=1") set for the run.
using Full = lks::testcli::CalcRun;

// `env` is placed before the program on the shell's command line, so it may be an assignment or a
// whole command such as "env -u NAME". The scratch name depends only on the process id, which is
// enough because the calls run one after another.
Full runFull(const std::string& args, const std::string& env = "") {
    const fs::path scratch = fs::temp_directory_path() / ("lks-link-run-" + std::to_string(::getpid()));
    return lks::testcli::runCalcCaptured(args, scratch.string(), 0, env);
}

// The initial-data file of a preset with line `line` (1-based) replaced.
void writeDat(const fs::path& dat, int line, const std::string& text) {
    // ASSERT_EQ needs a function returning void, and on failure it leaves only writeDat, not the
    // test that called it. The preset is written anew on each call, so changes from earlier calls
    // do not pile up.
    ASSERT_EQ(std::system(("'" + std::string(LKS_CALC_EXE) + "' preset ММВ -o '" + dat.string() + "'").c_str()), 0);
    std::ifstream in(dat, std::ios::binary);
    std::vector<std::string> lines;
    // getline cuts at the line feed only, so each line keeps its carriage return. The replacement
    // therefore gets a "\r" of its own below, and the file stays CRLF throughout.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    // `line` counts from 1 and the vector from 0; at() throws if the preset has fewer lines.
    lines.at(static_cast<std::size_t>(line - 1)) = text + "\r";
    std::ofstream out(dat, std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\n";
}

// A file that cannot be opened reads as an empty string, with no error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 1)) ++n;
    return n;
}

TEST(LinkCommand, PresetWithBothZonesAndReport) {
    LKS_REQUIRE_GEODATA();
    // The spaces in the folder name are deliberate. They test the quoting of the arguments and the
    // %20 in the picture links checked below.
    const fs::path dir = fs::temp_directory_path() / "lks link cli test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path dat = dir / "mmv.dat";
    ASSERT_EQ(run("preset ММВ -o " + quoted(dat)).status, 0) << "lks-calc preset";

    // The value 12 means both stations' zones, not a number twelve. The report argument is a
    // prefix: "r" becomes r-0.jpg to r-3.jpg and r.htm.
    const Result r = run("link " + quoted(dat) + " --geodata " + quoted(lks::testdata::geoDataDir()) +
                         " --zones 12 --report " + quoted(dir / "r") + " --zones-geojson " + quoted(dir / "z.json"));
    ASSERT_EQ(r.status, 0);
    for (const char* key : {"\"area\":{\"visibleNorth\":", "\"geoClimate\":{\"pctLimited\":", "\"profile\":{\"lengthKm\":",
                            "\"linkResults\":{\"pathLengthKm\":", "\"azimuthDeg\":{\"12\":", "\"rssiDbm\":{\"12\":",
                            "\"margin\":{\"x\":[", "\"m21\":[", "\"zones\":{\"zoneLat\":[", "\"zoneMargin1\":[[",
                            "\"zoneMargin2\":[["})
        EXPECT_NE(r.out.find(key), std::string::npos) << key;
    // A null would mean that some result had no finite value, which a run ending with 0 must not
    // print.
    EXPECT_EQ(r.out.find("null"), std::string::npos);
    for (const char* f : {"r-0.jpg", "r-1.jpg", "r-2.jpg", "r-3.jpg", "r.htm", "z.json"})
        EXPECT_TRUE(fs::exists(dir / f)) << f;
    std::ifstream html(dir / "r.htm", std::ios::binary);
    std::stringstream ss;
    ss << html.rdbuf();
    EXPECT_EQ(count(ss.str(), "\r\n"), 42u);  // 40, the achieved availability and its chart
    // Picture links quoted, absolute and percent-encoded.
    EXPECT_NE(ss.str().find("/lks%20link%20cli%20test/r-0.jpg\"><h5></h5>\r\n"), std::string::npos);
    // rfind with position 0 can match only at the start, so this tests that the page begins with
    // the heading.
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
    EXPECT_EQ(z2.out.find("zoneMargin1"), std::string::npos);
    EXPECT_NE(z2.out.find("zoneMargin2"), std::string::npos);
    // Without --zones the whole object is left out, rather than written empty.
    const Result none = run("link " + quoted(dat2) + " --geodata " + quoted(lks::testdata::geoDataDir()));
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out.find("\"zones\""), std::string::npos);
    fs::remove(dat2);
}

// Values outside the input ranges and paths past 1000 km are refused before
// anything is loaded: one line on stderr, nothing on stdout.
TEST(LinkCommand, BadInputsAreRefusedBeforeTheRun) {
    const fs::path dat = fs::temp_directory_path() / ("lks-link-bad-" + std::to_string(::getpid()) + ".dat");
    // `line` is the line of the data file to replace. Messages show the number as parsed and
    // formatted again, so "1e300" comes back as "1E300" and "Nan" as "NaN". With station 1 at 179°
    // W and station 2 near 37° E, the short way is about 144° across the 180° meridian, against
    // 216° the other way. That path is also longer than 1000 km, so the meridian message has to
    // win.
    const struct { int line; const char* text; const char* message; } cases[] = {
        {7, "60", "Частота, ГГц (ст. 1) = 60: допустимо от 0.03 до 50"},
        {3, "1e300", "Широта (ст. 1) = 1E300"},
        {18, "Nan", "Доступн., % времени = NaN"},
        {11, "-5", "Высота ант., м (ст. 1) = -5"},
        {5, "-60", "км больше 1000 км"},  // about 12 700 km
        {4, "-179", "Область пересекает меридиан 180°: загрузка рельефа невозможна."},  // the short way, westwards
    };
    for (const auto& c : cases) {
        writeDat(dat, c.line, c.text);
        // The geodata folder does not exist. If the program tried to load it before checking the
        // values, the message would be a different one.
        const Full r = runFull("link '" + dat.string() + "' --geodata /nonexistent");
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Station 2 where station 1 stands (lines 3–4 are station 1's position, 5–6 station 2's).
    writeDat(dat, 5, "0");
    std::ifstream in(dat, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    in.close();
    lines.at(4) = lines.at(2);
    lines.at(5) = lines.at(3);
    // Opening truncates the file, which is harmless because its lines are already in memory. The
    // temporary stream closes at the end of the statement, before lks-calc reads the file.
    std::ofstream(dat, std::ios::binary | std::ios::trunc) << [&] {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        return t;
    }();
    const Full same = runFull("link '" + dat.string() + "' --geodata /nonexistent");
    EXPECT_EQ(same.status, 2);
    EXPECT_TRUE(same.out.empty());
    EXPECT_NE(same.err.find("Станции стоят в 0 м друг от друга, ближе шага профиля 100 м"), std::string::npos) << same.err;
    fs::remove(dat);
}

// Output files are checked before the calculation; a failure never leaves a
// result on stdout nor touches what is there.
TEST(LinkCommand, OutputFilesCheckedFirstAndExistingFilesKept) {
    LKS_REQUIRE_GEODATA();
    const fs::path dir = fs::temp_directory_path() / ("lks-link-out-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // A folder stands where the report page should go, so r.htm cannot be written even though the
    // pictures could be.
    fs::create_directories(dir / "r.htm");
    const fs::path dat = dir / "mmv.dat";
    ASSERT_EQ(run("preset ММВ -o " + quoted(dat)).status, 0);
    const std::string link = "link " + quoted(dat) + " --geodata " + quoted(lks::testdata::geoDataDir());

    std::ofstream(dir / "r-1.jpg") << "old picture";
    std::ofstream(dir / "z.json") << "old zones";
    // One bad target must stop the whole run: the old picture and zones keep their text, and
    // r-0.jpg, which has nothing in its way, must not appear either.
    const Full folder = runFull(link + " --report " + quoted(dir / "r") + " --zones-geojson " + quoted(dir / "z.json"));
    EXPECT_EQ(folder.status, 2);
    EXPECT_TRUE(folder.out.empty());
    EXPECT_NE(folder.err.find("r.htm"), std::string::npos) << folder.err;
    EXPECT_EQ(readFile(dir / "r-1.jpg"), "old picture");
    EXPECT_EQ(readFile(dir / "z.json"), "old zones");
    EXPECT_FALSE(fs::exists(dir / "r-0.jpg"));

    const Full empty = runFull(link + " --report ''");
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.out.empty());
    // The standard library's exception text contains "filesystem", so this makes sure the empty
    // prefix gets a message of the program's own.
    EXPECT_EQ(empty.err.find("filesystem"), std::string::npos) << empty.err;

    // Opening a pipe for writing blocks until someone reads it, so without an early refusal this
    // run would hang. The pipe must also still be a pipe afterwards, not replaced by an ordinary
    // file.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const Full fifo = runFull(link + " --zones 1 --zones-geojson " + quoted(dir / "pipe"));
    EXPECT_EQ(fifo.status, 2);
    EXPECT_TRUE(fifo.out.empty());
    EXPECT_TRUE(fs::is_fifo(dir / "pipe"));

    const Full noFolder = runFull(link + " --zones-geojson " + quoted(dir / "no" / "z.json"));
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_TRUE(noFolder.out.empty());

    // A good report: Qt's diagnostics stay off stderr.
    fs::remove(dir / "r.htm");
    // Qt prints a warning when XDG_RUNTIME_DIR is unset. Removing the variable provokes that
    // warning wherever the test runs.
    const Full good = runFull(link + " --report " + quoted(dir / "r"), "env -u XDG_RUNTIME_DIR");
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.err.find("XDG_RUNTIME_DIR"), std::string::npos) << good.err;
    EXPECT_NE(readFile(dir / "r-1.jpg"), "old picture");
    EXPECT_EQ(dir.string().find(".tmp"), std::string::npos);
    // Neither the refused runs above nor the good one may leave temporary files in the folder.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    fs::remove_all(dir);
}

// A path leaving the loaded area takes the edge's terrain: the run's warning
// line and the count of such samples.
TEST(LinkCommand, SamplesOutsideTheLoadedAreaAreReported) {
    LKS_REQUIRE_GEODATA();
    const fs::path dat = fs::temp_directory_path() / ("lks-link-edge-" + std::to_string(::getpid()) + ".dat");
    ASSERT_EQ(run("preset ММВ -o " + quoted(dat)).status, 0);
    const std::string link = "link " + quoted(dat) + " --geodata " + quoted(lks::testdata::geoDataDir());
    // Station 2 (36.998 E) lies west of the tiles of this area (from 37 E).
    const Full r = runFull(link + " --area 54.85,54.9,37.0,37.05");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("lks-calc: warning: Трасса выходит за пределы загруженной области"), std::string::npos)
        << r.err;
    // This check alone would also pass if the key were absent, so the next one requires the key to
    // be there.
    EXPECT_EQ(r.out.find("\"samplesOutsideArea\":0"), std::string::npos);
    EXPECT_NE(r.out.find("\"samplesOutsideArea\":"), std::string::npos);
    const Full inside = runFull(link);
    ASSERT_EQ(inside.status, 0);
    // The closing brace pins the whole number, so the count is exactly 0.
    EXPECT_NE(inside.out.find("\"samplesOutsideArea\":0}"), std::string::npos);
    EXPECT_EQ(inside.err.find("за пределы загруженной области"), std::string::npos) << inside.err;
    fs::remove(dat);
}

// Map values that drive the model out of its range never give exit 0 with
// null in the output.
TEST(LinkCommand, NonFiniteResultsAreAnError) {
    LKS_REQUIRE_GEODATA();
    const fs::path geo = fs::temp_directory_path() / ("lks-link-maps-" + std::to_string(::getpid()));
    fs::remove_all(geo);
    fs::create_directories(geo / "ITU");
    // The other maps are linked instead of copied. DN_Median.txt must not be linked, because
    // writing through the link would overwrite the real map.
    for (const auto& e : fs::directory_iterator(lks::testdata::geoDataDir() / "ITU"))
        if (e.path().filename() != "DN_Median.txt") fs::create_symlink(e.path(), geo / "ITU" / e.path().filename());
    {
        // The file gets 121 × 241 = 29161 numbers. Each is finite, so it reads as a valid number,
        // but it lies so near the limit of a double (about 1.8e308) that further arithmetic can
        // overflow. The inner block closes the stream before the run.
        std::ofstream map(geo / "ITU" / "DN_Median.txt");
        for (int i = 0; i < 121 * 241; ++i) map << "-1e308 ";
    }
    const fs::path dat = geo / "mmv.dat";
    ASSERT_EQ(run("preset ММВ -o " + quoted(dat)).status, 0);
    const Full r = runFull("link " + quoted(dat) + " --geodata " + quoted(geo) + " --zones-geojson " + quoted(geo / "z.json"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty()) << r.out.substr(0, 200);
    EXPECT_NE(r.err.find("нечисловых"), std::string::npos) << r.err;
    // The zones file must be absent as well: a failed calculation leaves no partial result.
    EXPECT_FALSE(fs::exists(geo / "z.json"));
    // remove_all deletes the links themselves and does not follow them, so the real maps stay.
    fs::remove_all(geo);
}

// Only the exit status is checked here, as run() drops stderr. Asking for help is no error and
// gives 0, while a missing file argument gives 2.
TEST(LinkCommand, BadUsage) {
    EXPECT_EQ(run("link").status, 2);
    EXPECT_EQ(run("link /nonexistent.dat --geodata /tmp").status, 2);
    EXPECT_EQ(run("link x.dat --geodata /tmp --zones 3").status, 2);
    EXPECT_EQ(run("link x.dat --geodata /tmp --area 1,2,3").status, 2);
    EXPECT_EQ(run("link --help").status, 0);
}

}  // namespace
