// lks-calc show / preset, run as a separate process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <limits>

#include "files/batch_csv.hpp"
#include "files/initial_data_file.hpp"
#include "files/presets.hpp"
#include "cli_run.hpp"
#include "files_test_util.hpp"

using lks::test::TempDir;

namespace {

using CalcRun = lks::testcli::CalcResult;

// The arguments say where stderr goes.
CalcRun runCalc(const std::string& args) { return lks::testcli::runCalc(args, lks::testcli::Stderr::asGiven); }

}  // namespace

TEST(CliFiles, PresetThenShow) {
    TempDir dir;
    auto dat = (dir.path() / "smv.dat").string();
    ASSERT_EQ(runCalc("preset СМВ -o '" + dat + "'").status, 0);
    lks::InitialData d;
    lks::applyPreset(d, 2);
    EXPECT_EQ(lks::test::readBytes(dat), lks::formatInitialData(d));

    CalcRun r = runCalc("show '" + dat + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\"mapZoom\":11"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"station\":[{\"lat\":0,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"lat\":54.8662,\"lon\":37.292258,\"freqGHz\":6.4,\"txPowerDbm\":30,\"antHeightM\":30,"
                         "\"antGainDbi\":15,\"sensitivityDbm\":-85}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"season\":1,\"availabilityPct\":99.5,\"polarization\":\"H\",\"obstacles\":{\"start\":[0,"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"stationName\":[\"СМВ1\",\"СМВ2\"]}"), std::string::npos) << r.out;

    // A radio stored with the link follows the names.
    d.radio = lks::RadioChoice{"Generic 6 GHz", 14};
    lks::test::writeBytes(dir.path() / "radio.dat", lks::formatInitialData(d));
    const CalcRun radio = runCalc("show '" + (dir.path() / "radio.dat").string() + "'");
    EXPECT_EQ(radio.status, 0);
    EXPECT_NE(radio.out.find("\"stationName\":[\"СМВ1\",\"СМВ2\"],\"radio\":{\"radio\":\"Generic 6 GHz\",\"channelMHz\":14}}"),
              std::string::npos)
        << radio.out;
}

TEST(CliFiles, BadInputExitsWithStatus2) {
    TempDir dir;
    auto bad = dir.path() / "bad.dat";
    lks::test::writeBytes(bad, "OpenStreetMap Standard\r\n9\r\n55.1\r\nabc\r\n");
    CalcRun r = runCalc("show '" + bad.string() + "' 2>&1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("bad.dat"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("строка 4"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

    EXPECT_EQ(runCalc("show '" + (dir.path() / "missing.dat").string() + "' 2>/dev/null").status, 2);
    EXPECT_EQ(runCalc("show --verbose x.dat 2>/dev/null").status, 2);
    EXPECT_EQ(runCalc("preset КВ -o x.dat 2>/dev/null").status, 2);
    EXPECT_EQ(runCalc("preset МВ 2>/dev/null").status, 2);  // no -o
    EXPECT_EQ(runCalc("show --help").status, 0);
}

// Hostile files: a device is never replaced nor read to its end, names in
// another code page still give valid JSON.
TEST(CliFiles, DevicesFifosAndForeignBytes) {
    TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(runCalc("preset МВ -o '" + fifo.string() + "' 2>/dev/null").status, 2);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    const CalcRun zero = runCalc("show /dev/zero 2>&1");
    EXPECT_EQ(zero.status, 2);
    EXPECT_NE(zero.out.find("/dev/zero"), std::string::npos) << zero.out;

    lks::InitialData d;
    lks::applyPreset(d, 0);
    d.stationName[1] = "\xCF\xF0\xE8\xEC\xE5\xF0";  // "Пример" in cp1251
    const auto dat = dir.path() / "cp1251.dat";
    lks::writeInitialDataFile(dat, d);
    const CalcRun show = runCalc("show '" + dat.string() + "'");
    ASSERT_EQ(show.status, 0);
    EXPECT_NE(show.out.find("\"stationName\":[\"\xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find('\xCF'), std::string::npos);

    // Non-finite values of a file are refused by their fields' names, in one line.
    d.stationName[1] = "A";
    d.availabilityPct = std::numeric_limits<double>::quiet_NaN();
    d.station[1].lat = -std::numeric_limits<double>::infinity();
    lks::writeInitialDataFile(dat, d);
    const CalcRun nan = runCalc("show '" + dat.string() + "' 2>&1");
    EXPECT_EQ(nan.status, 2);
    EXPECT_NE(nan.out.find("строка 3: Широта (ст. 1) = -Inf: допустимо от -72 до 83; "
                           "строка 18: Доступн., % времени = NaN: допустимо от 0.001 до 99.999\n"),
              std::string::npos)
        << nan.out;
    EXPECT_EQ(std::count(nan.out.begin(), nan.out.end(), '\n'), 1) << nan.out;

    // The map view's centre: latitudes ±90, longitudes ±180.
    for (const char* bad : {"--lat 91 --lon 0", "--lat 1e300 --lon 0", "--lat 0 --lon 181", "--lat 0 --lon -1e308"})
        EXPECT_EQ(runCalc(std::string("area --zoom 10 ") + bad + " 2>/dev/null").status, 2) << bad;
    EXPECT_EQ(runCalc("area --zoom 10 --lat 90 --lon -180").status, 0);
}

// batch --help explains every column of the results file: each name (a
// pair key12, key21 written key12/21) at the start of a line of its own.
TEST(CliFiles, BatchHelpListsEveryResultsColumn) {
    const CalcRun help = runCalc("batch --help");
    ASSERT_EQ(help.status, 0);
    const std::string header = lks::batchResultsHeader(true, true);  // with the radio columns and batchInput
    const std::vector<std::string> columns = lks::splitCsvRecord(header.substr(0, header.size() - 2));
    for (std::size_t k = 0; k < columns.size(); ++k) {
        std::string listed = columns[k];
        const bool pair = listed.size() > 2 && listed.substr(listed.size() - 2) == "12" && k + 1 < columns.size() &&
                          columns[k + 1] == listed.substr(0, listed.size() - 2) + "21";
        if (pair) {
            listed += "/21";
            ++k;
        }
        EXPECT_NE(help.out.find("\n  " + listed + " "), std::string::npos) << listed;
    }
}

// A stored zoom outside the map's levels opens: `show` prints it as stored,
// and a command that takes the file's map view warns that it clamps it.
TEST(CliFiles, ZoomOutsideTheLevelsOpensAndIsClamped) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "GeoData");
    const struct {
        int zoom;
        const char* warning;  // empty: none
    } cases[] = {
        {-3, "lks-calc: warning: Масштаб карты = -3: допустимо от 1 до 19, карта показана в масштабе 1.\n"},
        {0, "lks-calc: warning: Масштаб карты = 0: допустимо от 1 до 19, карта показана в масштабе 1.\n"},
        {23, "lks-calc: warning: Масштаб карты = 23: допустимо от 1 до 19, карта показана в масштабе 19.\n"},
        {19, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        lks::InitialData d;
        lks::applyPreset(d, 2);
        d.mapZoom = c.zoom;
        const auto dat = (dir.path() / "z.dat").string();
        lks::writeInitialDataFile(dat, d);
        const CalcRun shown = runCalc("show '" + dat + "' 2>&1");
        EXPECT_EQ(shown.status, 0) << shown.out;
        EXPECT_NE(shown.out.find("\"mapZoom\":" + std::to_string(c.zoom) + ","), std::string::npos) << shown.out;
        // stderr only: the profile over the view (no tiles: sea level, or an area too large)
        const CalcRun terrain = runCalc("profile '" + dat + "' --geodata '" + (dir.path() / "GeoData").string() +
                                        "' 2>&1 >/dev/null");
        EXPECT_EQ(terrain.out.rfind(c.warning, 0), 0u) << terrain.out;
        EXPECT_EQ(terrain.out.find("Масштаб карты", std::string(c.warning).size()), std::string::npos) << terrain.out;
        if (c.zoom == 19) EXPECT_EQ(terrain.status, 0) << terrain.out;
    }
}
