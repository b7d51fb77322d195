// lks-calc radios and lks-calc link --radio as processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "cli_run.hpp"
#include "test_data.hpp"

namespace {

namespace fs = std::filesystem;
using lks::testcli::CalcRun;

// The single quotes let the shell pass a path with spaces as one argument. The path must not
// contain a single quote itself, since that would end the quoting early.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// A fresh folder per test holds the catalogues, the data files and the captured output. Tests
// build an argument string from dat(), storedDat() and geo(), run it through calc() and look at
// the exit status and the two texts that come back.
class RadioCli : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running at the same time apart, and
    // remove_all clears what an interrupted run with the same id left. Each CSV is written through
    // a temporary stream that closes at the end of its statement, so the text is on disk before
    // lks-calc is started.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("lks-radio-cli-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The preset's stations transmit at 42 and 50 GHz.
        std::ofstream(dir_ / "mine.csv") << "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
                                            "# a wide-band test radio\n"
                                            "Wide,40,52,28,QPSK,40,30,-84\n"
                                            "Wide,40,52,28,256QAM,170,18,-62\n"
                                            "Wide,40,52,28,16QAM,80,22,-77\n"
                                            "Wide,40,52,56,QPSK,80,30,-81\n";
        std::ofstream(dir_ / "bad.csv") << "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
                                           "Wide,40,52,28,QPSK,40,30,-84\n"
                                           "Wide,40,52,28,16QAM,fast,22,-77\n";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // The output passes through run.out and run.err in dir_, which are deleted once read, so
    // successive calls in a test can share the name.
    CalcRun calc(const std::string& args) { return lks::testcli::runCalcCaptured(args, (dir_ / "run").string()); }
    // The preset is written by the first call in a test and reused after that. The result is
    // already quoted for a command line, so code that opens the file itself must build the plain
    // path from dir_.
    std::string dat() {
        const fs::path d = dir_ / "mmv.dat";
        if (!fs::exists(d)) EXPECT_EQ(calc("preset ММВ -o " + quoted(d)).status, 0);
        return quoted(d);
    }
    // The preset's file with the radio lines `tail` after its 69 lines.
    std::string storedDat(const std::string& tail) {
        // Called only so that mmv.dat exists; its quoted result could not be opened as a file
        // name.
        dat();
        std::ifstream in(dir_ / "mmv.dat", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The counter gives each call its own file. Refusals needs this, because it builds its
        // whole table, with several stored radios, before the first command runs.
        const fs::path d = dir_ / ("stored" + std::to_string(++stored_) + ".dat");
        std::ofstream(d, std::ios::binary) << text << tail;
        return quoted(d);
    }
    int stored_ = 0;
    // The leading space lets the option be appended straight to the file argument.
    std::string geo() const { return " --geodata " + quoted(lks::testdata::geoDataDir()); }
    fs::path dir_;
};

TEST_F(RadioCli, ListsConfigurations) {
    const CalcRun all = calc("radios");
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_NE(all.out.find("{\"radio\":\"Generic 38 GHz\",\"minGHz\":37,\"maxGHz\":39.5,\"channelMHz\":56,\"modes\":["
                           "{\"mode\":\"QPSK\""),
              std::string::npos);
    // 18 GHz lies outside the 37–39.5 GHz band of "Generic 38 GHz", so the filter must drop that
    // entry while keeping the 18 GHz one.
    const CalcRun at18 = calc("radios --freq-ghz 18");
    EXPECT_NE(at18.out.find("Generic 18 GHz"), std::string::npos);
    EXPECT_EQ(at18.out.find("Generic 38 GHz"), std::string::npos);
    // The CSV gives the 28 MHz modes as QPSK, 256QAM, 16QAM. The output must have 16QAM (80
    // Mbit/s) directly after QPSK (40 Mbit/s), which shows the sorting. The 56 MHz QPSK line must
    // not slip in between, although its capacity is also 80.
    const CalcRun mine = calc("radios --catalogue " + quoted(dir_ / "mine.csv") + " --catalogue-only");
    ASSERT_EQ(mine.status, 0) << mine.err;
    EXPECT_EQ(mine.out.find("Generic"), std::string::npos);
    // Modes by capacity.
    EXPECT_NE(mine.out.find("\"mode\":\"QPSK\",\"capacityMbps\":40,\"txPowerDbm\":30,\"thresholdDbm\":-84},"
                            "{\"mode\":\"16QAM\",\"capacityMbps\":80"),
              std::string::npos)
        << mine.out;
    // Without --catalogue-only the file adds to the built-in radios instead of replacing them.
    const CalcRun both = calc("radios --catalogue " + quoted(dir_ / "mine.csv"));
    EXPECT_NE(both.out.find("Generic 6 GHz"), std::string::npos);
    EXPECT_NE(both.out.find("\"Wide\""), std::string::npos);
}

// Bad usage and bad input: exit 2 and one line naming the cause.
TEST_F(RadioCli, Refusals) {
    const std::string d = dat();
    const std::string mine = " --catalogue " + quoted(dir_ / "mine.csv");
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"radios --catalogue-only", "--catalogue-only needs --catalogue FILE"},
        {"radios --catalogue " + quoted(dir_ / "bad.csv"), "строка 3: столбец capacityMbps: «fast» не является числом"},
        {"radios --catalogue " + quoted(dir_ / "none.csv"), "none.csv"},
        {"link " + d + geo() + " --channel-mhz 28", "needs --radio NAME"},
        {"link " + d + geo() + " --catalogue " + quoted(dir_ / "mine.csv"), "need --radio NAME or a radio stored"},
        {"link " + d + geo() + " --radio Wide --no-radio", "exclude each other"},
        {"link " + storedDat("Nothing\r\n28\r\n") + geo(), "радио, выбранное для трассы: В каталоге радио нет конфигурации «Nothing»"},
        {"link " + storedDat("Wide\r\n0\r\n") + geo(), "строка 71: Ширина канала радио, МГц = 0"},
        {"heights " + d + geo() + " --criterion capacity", "needs --capacity-mbps X"},
        {"heights " + d + geo() + " --capacity-mbps 80", "goes with --criterion capacity"},
        {"heights " + d + geo() + " --radio Wide" + mine, "goes with --criterion capacity"},
        {"heights " + d + geo() + " --criterion capacity --capacity-mbps 80", "needs --radio NAME or a radio stored"},
        {"heights " + d + geo() + " --criterion capacity --capacity-mbps 171 --radio Wide --channel-mhz 28" + mine,
         "171 Мбит/с больше, чем у любого режима «Wide», 28 МГц (наибольшая 170 Мбит/с)"},
        {"heights " + d + geo() + " --criterion capacity --capacity-mbps 0 --radio Wide --channel-mhz 28" + mine,
         "допустимо положительное число"},
        {"heights " + storedDat("Nothing\r\n28\r\n") + geo() + " --criterion capacity --capacity-mbps 80",
         "радио, выбранное для трассы"},
        {"link " + d + geo() + " --radio Nothing", "нет конфигурации «Nothing»"},
        {"link " + d + geo() + " --radio Wide" + mine + " --channel-mhz 14", "нет конфигурации «Wide», 14 МГц"},
        {"link " + d + geo() + " --radio Wide" + mine, "несколько конфигураций (ширина канала 28, 56 МГц)"},
        {"link " + d + geo() + " --radio 'Generic 38 GHz' --channel-mhz 28",
         "«Generic 38 GHz», 28 МГц работает в диапазоне 37–39.5 ГГц, а частота направления 1→2 42 ГГц"},
        {"link " + d + geo() + " --radio Wide --catalogue " + quoted(dir_ / "bad.csv"), "строка 3"},
    };
    for (const auto& c : cases) {
        const CalcRun r = calc(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        // Exactly one newline means one complete line, so neither a usage text nor a second
        // message may follow.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// With a radio the JSON gains "modes" and nothing else changes.
TEST_F(RadioCli, LinkWithRadioAddsModesOnly) {
    LKS_REQUIRE_GEODATA();
    const std::string d = dat();
    // This run without a radio is the baseline that the run with a radio is compared to at the
    // end.
    const CalcRun plain = calc("link " + d + geo());
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("\"modes\""), std::string::npos);
    const CalcRun radio = calc("link " + d + geo() + " --radio Wide --channel-mhz 28 --catalogue " + quoted(dir_ / "mine.csv"));
    ASSERT_EQ(radio.status, 0) << radio.err;
    // The modes come out by rising capacity, not in file order. The power is not a plain copy of
    // the catalogue: QPSK has 30 dBm there and 22 is expected here, while 16QAM and 256QAM keep
    // their 22 and 18.
    const std::size_t at = radio.out.find(",\"modes\":{\"radio\":\"Wide\",\"channelMHz\":28,\"12\":{\"mode\":[\"QPSK\","
                                          "\"16QAM\",\"256QAM\"],\"capacityMbps\":[40,80,170],\"txPowerDbm\":[22,22,18],"
                                          "\"thresholdDbm\":[-84,-77,-62],\"availabilityPct\":[");
    // These two checks must stop the test, because substr with npos as its start would throw.
    ASSERT_NE(at, std::string::npos) << radio.out.substr(0, 400);
    // The search starts at `at`, so the key found is the one that follows the modes block.
    const std::size_t end = radio.out.find(",\"margin\":{", at);
    ASSERT_NE(end, std::string::npos);
    // Both positions point at the comma before a key. Cutting from one to the other therefore
    // removes the block with exactly one separator, and the rest must match the plain output byte
    // for byte.
    EXPECT_EQ(radio.out.substr(0, at) + radio.out.substr(end), plain.out);
    const std::string modes = radio.out.substr(at, end - at);
    for (const char* key : {"\"21\":{\"mode\":[", "\"availabilityLimited\":[", "\"timeInModePct\":[",
                            "\"unavailableMinutesPerYear\":", "\"meanCapacityMbps\":", "\"modeAtRequired\":",
                            "\"capacityAtRequiredMbps\":"})
        EXPECT_NE(modes.find(key), std::string::npos) << key << "\n" << modes;
}

// A radio stored with the link is used without --radio; --radio goes first
// and --no-radio leaves it out.
TEST_F(RadioCli, LinkUsesTheStoredRadio) {
    LKS_REQUIRE_GEODATA();
    const std::string mine = " --catalogue " + quoted(dir_ / "mine.csv");
    const std::string d = dat();
    // These two lines hold the radio's name and its channel width in MHz, with the CRLF endings of
    // the data file.
    const std::string stored = storedDat("Wide\r\n28\r\n");
    const CalcRun named = calc("link " + d + geo() + " --radio Wide --channel-mhz 28" + mine);
    ASSERT_EQ(named.status, 0) << named.err;
    // The catalogue is still passed, since the file stores only the name and width and not the
    // modes.
    const CalcRun fromFile = calc("link " + stored + geo() + mine);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, named.out);
    const CalcRun plain = calc("link " + d + geo());
    ASSERT_EQ(plain.status, 0) << plain.err;
    // No catalogue is given here: with --no-radio the run must succeed and equal that of the file
    // without a stored radio.
    const CalcRun without = calc("link " + stored + geo() + " --no-radio");
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out, plain.out);
    // The command line asks for 56 MHz against the stored 28, so the width in the output tells
    // which of the two was used.
    const CalcRun other = calc("link " + stored + geo() + " --radio Wide --channel-mhz 56" + mine);
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out.find("\"modes\":{\"radio\":\"Wide\",\"channelMHz\":56,"), std::string::npos);
}

// heights --criterion capacity takes the radio stored in the file as it
// takes --radio.
TEST_F(RadioCli, HeightsByCapacityWithTheStoredRadio) {
    LKS_REQUIRE_GEODATA();
    const std::string mine = " --catalogue " + quoted(dir_ / "mine.csv");
    // 80 Mbit/s is exactly the capacity of 16QAM at 28 MHz, and QPSK gives only 40. That is why
    // the successful branch below expects 16QAM as the mode, and why a mode that just equals the
    // request must count as enough.
    const std::string search = geo() + " --criterion capacity --capacity-mbps 80 --vary 1 --step-m 5 --max-m 60" + mine;
    const CalcRun named = calc("heights " + dat() + search + " --radio Wide --channel-mhz 28");
    const CalcRun stored = calc("heights " + storedDat("Wide\r\n28\r\n") + search);
    // The status is compared with the other run and not with 0, because what matters is that both
    // ways of naming the radio give the same result.
    EXPECT_EQ(stored.status, named.status);
    EXPECT_EQ(stored.out, named.out);
    // Either outcome is accepted. On success the JSON must name the criterion, radio and mode;
    // otherwise stderr must name the capacity that was asked for.
    if (named.status == 0)
        for (const char* key : {"\"criterion\":\"capacity\"", "\"radio\":\"Wide\"", "\"capacityMode12\":\"16QAM\"",
                                "\"requiredMarginDb21\":"})
            EXPECT_NE(named.out.find(key), std::string::npos) << key << "\n" << named.out;
    else
        EXPECT_NE(named.err.find("пропускной способности не меньше 80 Мбит/с"), std::string::npos) << named.err;
}

}  // namespace
