/*
 * Checks the two configuration files: one holding link data in the initial-data layout, the other
 * a single folder line. The file tests each work in their own temporary directory: they write a
 * data instance or raw bytes, read them back, and compare values, bytes or the error raised.
 * Reading the folder and completing it are tested apart: readGeoDataConfig returns the line as it
 * stands, while geoDataFolder appends the separator.
 */
#include <gtest/gtest.h>

#include <limits>

#include "files/config.hpp"
#include "files/initial_data_file.hpp"
#include "files/presets.hpp"
#include "files_test_util.hpp"

using namespace lks;
using lks::test::TempDir;

TEST(Config, LksCfgHasTheInitialDataLayout) {
    TempDir dir;
    InitialData d;
    applyPreset(d, 2);
    d.mapProvider = "Virtual Earth Bing";
    auto cfg = dir.path() / kConfigFileName;
    writeConfigFile(cfg, d);
    EXPECT_EQ(test::readBytes(cfg), formatInitialData(d));
    InitialData back;
    readConfigFile(cfg, back);
    EXPECT_EQ(back.mapProvider, "Virtual Earth Bing");
    EXPECT_EQ(back.station[2].lon, 37.292258);
    EXPECT_THROW(readConfigFile(dir.path() / "none.cfg", back), FileOpenError);
}

// lks.cfg is read by the initial-data reader: a value no field can take is
// refused by name and the file is left as it is.
TEST(Config, LksCfgRefusesValuesNoFieldCanTake) {
    TempDir dir;
    const auto cfg = dir.path() / kConfigFileName;
    const struct {
        // A lambda without captures converts to this plain function pointer, so each case carries
        // its own change to the preset.
        void (*spoil)(InitialData&);
        const char* message;
    } cases[] = {
        {[](InitialData& d) { d.station[2].lat = std::numeric_limits<double>::quiet_NaN(); }, "Широта (ст. 2) = NaN"},
        {[](InitialData& d) { d.station[1].lat = 1e300; }, "Широта (ст. 1) = 1E300"},
        {[](InitialData& d) { d.availabilityPct = 100; }, "Доступн., % времени = 100"},
        {[](InitialData& d) { d.obstacles.end[3] = -std::numeric_limits<double>::infinity(); },
         "Препятствие 4, конец, км = -Inf"},
    };
    for (const auto& c : cases) {
        InitialData d;
        applyPreset(d, 1);
        // One value is spoiled after the preset has filled the rest, so the refusal can come from
        // that value alone. The writer must let it through, since the error is expected on
        // reading.
        c.spoil(d);
        writeConfigFile(cfg, d);
        const std::string before = test::readBytes(cfg);
        InitialData back;
        try {
            readConfigFile(cfg, back);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const RefusedValueError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(kConfigFileName), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::readBytes(cfg), before);
    }
}

TEST(Config, GeoDataCfgIsTheWholeFirstLine) {
    TempDir dir;
    auto cfg = dir.path() / kGeoDataConfigFileName;
    // Ctrl-Z (0x1A) ends the text, so only "/data/G" is left of that line. Its literal is split
    // because the hex escape would otherwise take in the "e" that follows.
    const struct { std::string bytes; std::string path; } cases[] = {
        {"C:\\LKS\\GeoData\\\r\n", "C:\\LKS\\GeoData\\"},
        {"/data/GeoData/ \r\nsecond line\r\n", "/data/GeoData/ "},  // no trimming
        {"  /data/GeoData/\n", "  /data/GeoData/"},
        {"/data/GeoData/", "/data/GeoData/"},
        {"/data/G\x1a" "eoData/\r\n", "/data/G"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        test::writeBytes(cfg, c.bytes);
        EXPECT_EQ(readGeoDataConfig(cfg), c.path);
    }
    writeGeoDataConfig(cfg, "/data/Гео Data/ ");
    EXPECT_EQ(test::readBytes(cfg), "/data/Гео Data/ \r\n");
    EXPECT_THROW(readGeoDataConfig(dir.path() / "missing.cfg"), FileOpenError);
}

// The folder's data paths are formed by appending: a line without the final
// separator gets one; a blank at its end stays, so that folder is not found.
TEST(Config, GeoDataFolderEndsWithItsSeparator) {
    const struct {
        const char *line, *folder;
    } cases[] = {{"/data/GeoData", "/data/GeoData/"}, {"/data/GeoData/", "/data/GeoData/"},
                 {"GeoData", "GeoData/"}, {"/data/GeoData ", "/data/GeoData /"}, {"", ""}};
    // An empty line stays empty: a separator added to it would name the root folder.
    for (const auto& c : cases) EXPECT_EQ(geoDataFolder(c.line), c.folder) << c.line;
}
