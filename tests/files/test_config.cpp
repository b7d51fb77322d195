#include <gtest/gtest.h>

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

TEST(Config, GeoDataCfgIsTheWholeFirstLine) {
    TempDir dir;
    auto cfg = dir.path() / kGeoDataConfigFileName;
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
