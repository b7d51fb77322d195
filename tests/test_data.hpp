// Where the tests find the real data: LKS_SHARED (default ../shared beside the
// project) and LKS_GEODATA (default <shared>/GeoData).
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace lks::testdata {

// Finds the data folders through environment variables with built-in defaults, and lets a test
// skip itself when a folder is absent. An empty variable counts as unset. geoDataDir falls back on
// sharedDir, so LKS_SHARED alone also moves the default GeoData folder. The three checks test for
// one subfolder each, and the macros turn a failed check into a skip. The macros use GTEST_SKIP,
// so a file that expands them needs gtest included.
inline std::filesystem::path sharedDir() {
    if (const char* e = std::getenv("LKS_SHARED"); e && *e) return e;
    return LKS_DEFAULT_SHARED;
}

// LKS_GEODATA wins over LKS_SHARED: with both set, the maps and tiles come from the first and the
// validation tables from the second.
inline std::filesystem::path geoDataDir() {
    if (const char* e = std::getenv("LKS_GEODATA"); e && *e) return e;
    return sharedDir() / "GeoData";
}

// geoDataPath as the program keeps it: the folder followed by its separator.
inline std::string geoDataPath() { return geoDataDir().string() + "/"; }

// A missing path gives false rather than an exception, so the macros below can skip.
inline bool haveGeoData() { return std::filesystem::is_directory(geoDataDir() / "ITU"); }
inline bool haveSrtm() { return std::filesystem::is_directory(geoDataDir() / "SRTM3"); }
inline bool haveValidation() { return std::filesystem::is_directory(sharedDir() / "p2001-validation"); }

}  // namespace lks::testdata

// Skip the current test with a clear message when the data is absent.
#define LKS_REQUIRE_GEODATA()                                                                  \
    do {                                                                                       \
        if (!lks::testdata::haveGeoData())                                                     \
            GTEST_SKIP() << "ITU maps not found under " << lks::testdata::geoDataDir()         \
                         << " (set LKS_GEODATA)";                                              \
    } while (0)
// GTEST_SKIP returns from the function it stands in, so this belongs in a test body, before the
// first use of the tiles.
#define LKS_REQUIRE_SRTM()                                                                     \
    do {                                                                                       \
        if (!lks::testdata::haveSrtm())                                                        \
            GTEST_SKIP() << "SRTM3 tiles not found under " << lks::testdata::geoDataDir()      \
                         << " (set LKS_GEODATA)";                                              \
    } while (0)
#define LKS_REQUIRE_VALIDATION()                                                               \
    do {                                                                                       \
        if (!lks::testdata::haveValidation())                                                  \
            GTEST_SKIP() << "P.2001 validation tables not found under "                        \
                         << lks::testdata::sharedDir() << " (set LKS_SHARED)";                 \
    } while (0)
