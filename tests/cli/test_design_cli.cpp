// lks-calc link's achieved availability and margin curve, and lks-calc heights,
// as processes on real terrain: what they print holds when fed back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cli_run.hpp"
#include "common/numbers.hpp"
#include "link/real_links.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;
using lks::reallinks::RealLink;

// The numbers after "key": in the JSON text (one number or an array).
std::vector<double> numbers(const std::string& json, const std::string& key) {
    // The quotes belong to the search, so "availabilityPct" does not match inside
    // "achievedAvailabilityPct", nor "marginDb" inside "marginDb12". The first match in the text
    // is the one read.
    const auto at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    // Steps over the key, its two quotes and the colon, hence the 3.
    std::size_t i = at + key.size() + 3;
    const bool array = json[i] == '[';
    if (array) ++i;
    std::vector<double> v;
    while (i < json.size()) {
        char* end = nullptr;
        const double x = std::strtod(json.c_str() + i, &end);
        // strtod consumed nothing, so what stands here is not a number: an empty array or a word
        // ends the list, and callers see it as a wrong size.
        if (end == json.c_str() + i) break;
        v.push_back(x);
        i = static_cast<std::size_t>(end - json.c_str());
        if (!array || json[i] != ',') break;
        ++i;
    }
    return v;
}

// An initial-data file of the real link, with `changes` (line → value) on top.
class DatFile {
public:
    // Holds a reference to the link, so the link must outlive this object. The tag and the process
    // id keep the paths of different tests and processes apart.
    DatFile(const RealLink& l, const std::string& tag)
        : path_(fs::temp_directory_path() / ("lks-design-" + tag + "-" + std::to_string(::getpid()) + ".dat")),
          link_(l) {}
    ~DatFile() { fs::remove(path_); }

    // Rewrites the whole file from the preset, so changes passed to an earlier call do not carry
    // over. Returns the quoted path and the --geodata option, ready to follow a command's name.
    std::string write(const std::map<int, double>& changes = {}) {
        const std::string preset = "preset ММВ -o '" + path_.string() + "'";
        // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_EQ(lks::testcli::runCalc(preset).status, 0);
        std::ifstream in(path_, std::ios::binary);
        std::vector<std::string> lines;
        // getline drops the \n but keeps the \r, so untouched lines go back with the ending they
        // had; replaced lines get their \r added by hand.
        for (std::string s; std::getline(in, s);) lines.push_back(s);
        in.close();
        std::map<int, double> v = {{3, link_.lat1},     {4, link_.lon1},  {5, link_.lat2},    {6, link_.lon2},
                                   {7, link_.freq1},    {8, link_.freq2}, {9, 20},            {10, 20},
                                   {11, link_.h1},      {12, link_.h2},   {13, link_.gainDbi}, {14, link_.gainDbi},
                                   {15, -78},           {16, -78},        {18, link_.availabilityPct}};
        // Applied after the link's own values, so a change to the same line wins.
        for (const auto& [line, value] : changes) v[line] = value;
        // Line n is element n - 1. at() throws if the preset wrote fewer lines than expected.
        for (const auto& [line, value] : v) lines.at(static_cast<std::size_t>(line - 1)) = lks::formatDatNumber(value) + "\r";
        lines.at(1) = "10\r";  // map zoom
        lines.at(18) = std::string(link_.polarization) + "\r";
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        for (const auto& s : lines) out << s << "\n";
        return "'" + path_.string() + "' --geodata '" + lks::testdata::geoDataDir().string() + "'";
    }

private:
    fs::path path_;
    const RealLink& link_;
};

// linkResults.marginDb of lks-calc link's JSON: 1→2, 2→1.
std::pair<double, double> linkMargins(const std::string& json) {
    // Looks for the nested object, not the flat marginDb12 and marginDb21. Without it both margins
    // are NaN, which fails the callers' comparisons instead of passing as 0 dB.
    const auto key = json.find("\"marginDb\":{\"12\":");
    if (key == std::string::npos) return {NAN, NAN};
    const auto second = json.find("\"21\":", key);
    // 17 is the length of "marginDb":{"12": and 5 that of "21": with their quotes, so both reads
    // start right at the number.
    return {std::strtod(json.c_str() + key + 17, nullptr), std::strtod(json.c_str() + second + 5, nullptr)};
}

// Line numbers as in DatFile::write, counted from 1.
constexpr int kAvailabilityLine = 18, kHeight1Line = 11, kHeight2Line = 12;

class DesignCli : public ::testing::TestWithParam<RealLink> {};

// The achieved availability written back into the file gives 0 dB in its
// direction; each point of the margin curve is the run at that availability.
TEST_P(DesignCli, LinkAvailabilityFedBack) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    DatFile dat(l, "link");
    const auto r = lks::testcli::runCalc("link " + dat.write());
    ASSERT_EQ(r.status, 0);
    const std::vector<double> achieved = numbers(r.out, "achievedAvailabilityPct");
    const std::vector<double> outage = numbers(r.out, "outageMinutesPerYear");
    ASSERT_EQ(achieved.size(), 2u);
    ASSERT_EQ(outage.size(), 2u);
    EXPECT_NE(r.out.find("\"achievedAvailabilityLimited\":[false,false]"), std::string::npos);
    for (int dir = 0; dir < 2; ++dir) {
        // 525960 is the minutes in a year of 365.25 days: 365.25 · 24 · 60. An availability of
        // 99.99 % thus means 52.596 minutes of outage.
        EXPECT_NEAR(outage[dir], (100 - achieved[dir]) / 100 * 525960, 1e-6);
        // The file has one availability for both directions, so each direction's value needs its
        // own run, and only that direction's margin is expected to be zero.
        const auto fed = lks::testcli::runCalc("link " + dat.write({{kAvailabilityLine, achieved[dir]}}));
        ASSERT_EQ(fed.status, 0);
        const auto [m12, m21] = linkMargins(fed.out);
        const double margin = dir == 0 ? m12 : m21;
        EXPECT_NEAR(margin, 0.0, 0.01) << l.name << " direction " << dir;
    }

    const std::vector<double> pct = numbers(r.out, "availabilityPct");
    const std::vector<double> m12 = numbers(r.out, "marginDb12");
    const std::vector<double> m21 = numbers(r.out, "marginDb21");
    // The curve's grid is compared exactly, and the indices used below rely on its order.
    ASSERT_EQ(pct, (std::vector<double>{50, 80, 90, 95, 99, 99.5, 99.9, 99.95, 99.99, 99.995, 99.999}));
    ASSERT_EQ(m12.size(), 11u);
    ASSERT_EQ(m21.size(), 11u);
    // Indices 0, 4, 6 and 10 stand for 50, 99, 99.9 and 99.999 %, which includes both ends of the
    // curve.
    for (std::size_t k : {0u, 4u, 6u, 10u}) {
        const auto at = lks::testcli::runCalc("link " + dat.write({{kAvailabilityLine, pct[k]}}));
        ASSERT_EQ(at.status, 0);
        const auto [a12, a21] = linkMargins(at.out);
        EXPECT_NEAR(m12[k], a12, 1e-6) << pct[k];
        EXPECT_NEAR(m21[k], a21, 1e-6) << pct[k];
    }
}

// The heights printed meet the criterion in lks-calc link; one grid step
// lower does not.
TEST_P(DesignCli, HeightsFedBack) {
    const RealLink& l = GetParam();
    LKS_REQUIRE_REAL_LINK(l);
    DatFile dat(l, "heights");
    // Puts two heights into the file and returns the margins `link` gives for them. It overwrites
    // `dat`, so `heights` must get a fresh dat.write() to start from the link's own heights.
    const auto margins = [&](double h1, double h2) {
        const auto r = lks::testcli::runCalc("link " + dat.write({{kHeight1Line, h1}, {kHeight2Line, h2}}));
        EXPECT_EQ(r.status, 0);
        return linkMargins(r.out);
    };
    // marginDb and step repeat what the options ask for. Where an option is left out, they hold
    // the value the command is expected to use by default: 0 dB and 1 m.
    struct Case {
        const char* options;
        bool vary1, vary2;
        double marginDb, step;
    };
    int found = 0;
    for (const Case c : {Case{"--vary 1", true, false, 0, 1}, Case{"--vary 2 --margin-db 1", false, true, 1, 1},
                         Case{"--vary both --step-m 2 --max-m 80", true, true, 0, 2}}) {
        const auto r = lks::testcli::runCalc("heights " + dat.write() + " " + c.options);
        // A refusal is allowed for a single case, but the count in `found` makes the test fail if
        // no case gives heights.
        if (r.status == 2) continue;  // nothing up to the maximum on this link
        ASSERT_EQ(r.status, 0) << c.options;
        ++found;
        EXPECT_NE(r.out.find("\"criterion\":\"margin\""), std::string::npos);
        const std::vector<double> h = numbers(r.out, "heightsM");
        ASSERT_EQ(h.size(), 2u);
        EXPECT_GT(numbers(r.out, "evaluations").at(0), 0);
        EXPECT_EQ(numbers(r.out, "clearancePctF1").size(), 1u);
        const auto [m12, m21] = margins(h[0], h[1]);
        EXPECT_GE(m12, c.marginDb) << c.options;
        EXPECT_GE(m21, c.marginDb) << c.options;
        // Compared exactly: for the same heights, `heights` must print the very number that `link`
        // prints.
        EXPECT_EQ(numbers(r.out, "marginDb12").at(0), m12);
        EXPECT_EQ(numbers(r.out, "marginDb21").at(0), m21);
        // A height that is not varied must come back just as the file has it.
        if (!c.vary1) EXPECT_EQ(h[0], l.h1);
        if (!c.vary2) EXPECT_EQ(h[1], l.h2);
        // The criterion needs both directions, so one direction below the margin is enough to fail
        // it.
        const auto fails = [&](double h1, double h2) {
            const auto [a, b] = margins(h1, h2);
            return a < c.marginDb || b < c.marginDb;
        };
        // One height is lowered while the other stays, so each is shown to be as low as it can go
        // by itself. With a height no greater than the step, the lower one would be zero or
        // negative, so the check is left out.
        if (c.vary1 && h[0] > c.step) EXPECT_TRUE(fails(h[0] - c.step, h[1])) << c.options;
        if (c.vary2 && h[1] > c.step) EXPECT_TRUE(fails(h[0], h[1] - c.step)) << c.options;
    }
    EXPECT_GT(found, 0) << l.name << ": no case found heights";
}

// The link's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Real, DesignCli, ::testing::ValuesIn(lks::reallinks::links()),
                         [](const ::testing::TestParamInfo<RealLink>& i) { return std::string(i.param.name); });

// Nothing up to the maximum, and bad options: exit 2, one line on stderr,
// nothing on stdout.
TEST(HeightsCommand, RefusalsAreOneLine) {
    const RealLink& l = lks::reallinks::links()[2];
    LKS_REQUIRE_REAL_LINK(l);
    DatFile dat(l, "refusals");
    const std::string args = dat.write();
    struct Case {
        const char* options;
        const char* message;
    };
    // For the grid that is too large, 100 m in steps of 0.05 m gives 2000 heights per antenna, and
    // 2000 · 2000 = 4000000 pairs.
    for (const Case c : {Case{"--max-m 5", "ни одна высота антенн до 5 м"},
                         Case{"--criterion clearance --clearance-pct 900 --max-m 20", "просвета не меньше 900 %"},
                         Case{"--vary 3", "--vary must be 1, 2 or both"},
                         Case{"--criterion fresnel", "--criterion must be margin, capacity or clearance"},
                         Case{"--step-m 0", "шаг высоты 0 м"},
                         Case{"--max-m 9000", "наибольшая высота 9000 м"},
                         Case{"--k-factor 4/0", "--k-factor"},
                         Case{"--k-factor 0", "Коэффициент k = 0: допустимо от 0.1 до 100"},
                         Case{"--k-factor -1", "Коэффициент k = -1: допустимо от 0.1 до 100"},
                         Case{"--k-factor 1e-300", "Коэффициент k = 1E-300: допустимо от 0.1 до 100"},
                         Case{"--criterion clearance --k-factor 0", "Коэффициент k = 0: допустимо от 0.1 до 100"},
                         Case{"--step-m 0.05 --max-m 100", "сетка высот слишком велика: 4000000 пар высот"},
                         Case{"--margin-db x", "--margin-db"}}) {
        const auto r = lks::testcli::runCalcCaptured("heights " + args + " " + c.options,
                                                     (fs::temp_directory_path() / ("lks-design-" + std::to_string(::getpid()))).string());
        EXPECT_EQ(r.status, 2) << c.options;
        EXPECT_TRUE(r.out.empty()) << c.options;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Takes the text from the last "lks-calc:" to the end, so other lines may come before the
        // refusal. The refusal itself must be a single line, ended by its newline.
        const std::string last = r.err.substr(r.err.rfind("lks-calc:"));
        EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << r.err;
    }
    // --k-factor as a fraction and as a number give the same answer.
    const auto frac = lks::testcli::runCalc("heights " + args + " --criterion clearance --k-factor 4/3");
    // 1.3333333333333333 reads back as the same double as 4.0/3, so the two outputs can be
    // compared byte for byte.
    const auto num = lks::testcli::runCalc("heights " + args + " --criterion clearance --k-factor 1.3333333333333333");
    EXPECT_EQ(frac.status, 0);
    EXPECT_EQ(frac.out, num.out);
    EXPECT_NE(frac.out.find("\"criterion\":\"clearance\""), std::string::npos);
}

}  // namespace
