/*
 * Checks the built-in presets against an independent table of decimal texts. Each preset is
 * applied to fresh initial data and written to disk, and the bytes must equal a file assembled
 * from the table row. A second test starts from data with non-default values and checks which of
 * them a preset keeps, which it resets, and that an unknown name is refused.
 */
#include <gtest/gtest.h>

#include "common/numbers.hpp"
#include "files/initial_data_file.hpp"
#include "files/presets.hpp"
#include "files_test_util.hpp"

using namespace lks;

namespace {

// The preset table of the menu "Типовые ИД", as decimal texts.
struct Column {
    const char* name;
    const char *lat1, *lon1, *lat2, *lon2;
    const char* season;
    const char *f1, *f2, *power, *h1, *h2, *gain, *sens, *avail, *pol, *zoom, *name1, *name2;
};
// Rows stand in preset index order, since the loop below uses one counter for both; a new preset
// needs its row at the same position.
const Column kTable[] = {
    {"МВ", "54.927142", "36.614685", "55.1002", "35.930487", "0", "0.152", "0.205", "33", "30", "30", "8", "-97",
     "99.5", "V", "9", "МВ1", "МВ2"},
    {"ДМВ", "54.8572", "37.03161", "55.163144", "37.165442", "0", "0.35", "0.52", "40", "12", "10", "7", "-95",
     "99.5", "H", "10", "ДМВ1", "ДМВ2"},
    {"СМВ", "54.8572", "37.03161", "54.8662", "37.292258", "1", "5.25", "6.4", "30", "12", "30", "15", "-85", "99.5",
     "H", "11", "СМВ1", "СМВ2"},
    {"ММВ", "54.8572", "37.03161", "54.879859", "36.998348", "0", "42", "50", "22", "19", "40", "40", "-65", "99.9",
     "V", "13", "ММВ1", "ММВ2"},
};

// Parsing and reformatting puts table texts into the file's number format. The parse result is
// dereferenced unchecked, so every text passed here must be a valid number.
std::string num(const char* decimal) { return formatDatNumber(*parseStrict(decimal)) + "\r\n"; }

// The 69 lines a preset applied to zero-valued initial data must give.
std::string expectedFile(const Column& c) {
    std::string zero = num("0");
    std::string s = std::string("\r\n") + c.zoom + "\r\n";  // empty mapProvider
    s += num(c.lat1) + num(c.lon1) + num(c.lat2) + num(c.lon2);
    // Power, gain and sensitivity have one table value each, written twice in a row, while
    // frequencies and heights have two separate values.
    s += num(c.f1) + num(c.f2) + num(c.power) + num(c.power) + num(c.h1) + num(c.h2);
    s += num(c.gain) + num(c.gain) + num(c.sens) + num(c.sens);
    s += std::string(c.season) + "\r\n" + num(c.avail) + c.pol + "\r\n";
    // These 48 zeros follow 19 lines and precede the 2 names: 19 + 48 + 2 = 69.
    for (int i = 0; i < 40 + 8; ++i) s += zero;  // obstacles, bandwidth, base, spare slot, spare value
    s += std::string(c.name1) + "\r\n" + c.name2 + "\r\n";
    return s;
}

}  // namespace

TEST(Presets, WrittenFilesAreTheTableInWriterFormat) {
    test::TempDir dir;
    for (int i = 0; i < kPresetCount; ++i) {
        const Column& c = kTable[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presetIndex(c.name), i);
        InitialData d;
        ASSERT_TRUE(applyPreset(d, c.name));
        auto path = dir.path() / "preset.dat";
        writeInitialDataFile(path, d);
        std::string bytes = test::readBytes(path);
        EXPECT_EQ(bytes, expectedFile(c));
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), kInitialDataLines);
    }
}

TEST(Presets, KeepFieldsOutsideTheTableAndClearObstacles) {
    InitialData d;
    d.mapProvider = "Google Satellite";
    d.bandwidthMHz = 3.5;
    d.signalBase = 2;
    d.station[0].antGainDbi = 4;
    d.spareValue = -1;
    // Non-zero beforehand, so the zeros expected below can only come from the preset.
    d.obstacles.height[3] = 20;
    d.obstacles.kind[3] = 1;
    ASSERT_TRUE(applyPreset(d, "ДМВ"));
    EXPECT_EQ(d.mapProvider, "Google Satellite");
    EXPECT_EQ(d.bandwidthMHz, 3.5);
    EXPECT_EQ(d.signalBase, 2);
    EXPECT_EQ(d.station[0].antGainDbi, 4);
    EXPECT_EQ(d.spareValue, -1);
    EXPECT_EQ(d.obstacles.height[3], 0);
    EXPECT_EQ(d.obstacles.kind[3], 0);

    // Copied after the successful preset, so the refused name is compared with ДМВ data, not with
    // defaults.
    InitialData before = d;
    EXPECT_FALSE(applyPreset(d, "КВ"));
    EXPECT_EQ(d.stationName[1], before.stationName[1]);
    EXPECT_FALSE(presetIndex("мв"));
}
