#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "link/link_checks.hpp"
#include "link/test_analysis_fixture.hpp"
#include "terrain/hgt_map.hpp"

namespace lks {
namespace {

// What the terrain loader says of an area across the 180th meridian.
std::string loaderMessage() {
    try {
        (void)loadHeightGrid(VisibleArea{41, 40, 179.5, -179.5}, "/nonexistent/");
    } catch (const Error& e) {
        return e.what();
    }
    return "accepted";
}

// The short way between the stations decides: longitudes more than 180°
// apart run over the 180th meridian and are refused with the loader's words,
// by the check every run begins with.
TEST(LinkChecks, PathAcrossThe180thMeridianIsRefused) {
    const std::string refused = loaderMessage();
    ASSERT_NE(refused, "accepted");
    const struct {
        double lat1, lon1, lat2, lon2;
        bool across;
    } cases[] = {
        {40.5, 179.95, 40.6, -179.95, true},
        {40.6, -179.95, 40.5, 179.95, true},
        {10, 179.9, 10.1, -180, true},    // ends on the meridian from the east
        {-60, 100, -60, -80.1, true},     // 180.1° apart
        {40.5, 37.5, 40.6, 37.6, false},
        {10, -180, 10.1, -179.9, false},  // -180 is the west edge of the map
        {0, -180, 0, 0, false},           // exactly 180° apart: either way, not across
        {-60, 100, -60, -80, false},
        {-60, 100, -60, -79.9, false},
        {55, 179.5, 55.1, 179.9, false},
    };
    for (const auto& c : cases) {
        InitialData id = fixture::link();
        id.station[1].lat = c.lat1;
        id.station[1].lon = c.lon1;
        id.station[2].lat = c.lat2;
        id.station[2].lon = c.lon2;
        const std::string label = std::to_string(c.lon1) + " → " + std::to_string(c.lon2);
        for (auto check : {checkPathNotAcross180, checkRunInputs, checkProfileInputs}) {
            try {
                check(id);
                EXPECT_FALSE(c.across) << label;
            } catch (const Error& e) {
                EXPECT_TRUE(c.across) << label << ": " << e.what();
                EXPECT_EQ(e.what(), refused) << label;
            }
        }
    }
    // Values out of range are told first; the meridian only for a path whose
    // coordinates are valid.
    InitialData id = fixture::link();
    id.station[1].lon = 179.95;
    id.station[2].lon = -179.95;
    id.station[1].freqGHz = 60;
    try {
        checkRunInputs(id);
        ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("Частота, ГГц (ст. 1) = 60"), std::string::npos) << e.what();
    }
}

// Stations closer than the profile's step are one point to the profile and
// the model (a margin of over 100 dB came out of them): every run refuses
// them naming the distance; short real hops pass, and so does the coverage
// of one station, which does not use the path.
TEST(LinkChecks, StationsCloserThanTheProfileStepAreRefused) {
    const struct {
        double dLatDeg;     // station 2 north of station 1
        const char* metres;  // the distance the message names; nullptr: accepted
    } cases[] = {
        {0, "0"},
        {0.0004, "44.5"},
        {0.00089, "99"},
        {0.0009, nullptr},  // 100.1 m
        {0.003, nullptr},   // a few hundred metres
        {0.009, nullptr},   // a 1 km millimetre-wave hop
    };
    for (const auto& c : cases) {
        InitialData id = fixture::link();
        id.station[2].lat = id.station[1].lat + c.dLatDeg;
        id.station[2].lon = id.station[1].lon;
        EXPECT_NO_THROW(checkStationInputs(id));
        try {
            checkRunInputs(id);
            EXPECT_EQ(c.metres, nullptr) << c.dLatDeg;
        } catch (const Error& e) {
            ASSERT_NE(c.metres, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), "Станции стоят в " + std::string(c.metres) +
                                                 " м друг от друга, ближе шага профиля 100 м: трассу между ними "
                                                 "рассчитать нельзя.");
        }
    }
}

TEST(LinkChecks, WarningsOfAComputedLink) {
    const auto grid = [](std::vector<std::string> terrain, std::vector<std::string> cover) {
        HeightGrid g;
        g.missingTerrain = std::move(terrain);
        g.missingLandCover = std::move(cover);
        return g;
    };
    const auto profile = [](double km, std::size_t outside, std::size_t samples) {
        PathProfile p;
        p.lengthKm = km;
        p.samplesOutsideArea = outside;
        p.terrain.assign(samples, 0);
        return p;
    };
    const struct {
        const char* name;
        PathProfile profile;
        HeightGrid grid;
        std::vector<LinkWarningKind> kinds;
        std::vector<std::string> texts;
    } cases[] = {
        {"clean", profile(999.9, 0, 10000), grid({}, {}), {}, {}},
        {"exactly the limit", profile(1000, 0, 10001), grid({}, {}), {}, {}},
        {"long",
         profile(1234.4, 0, 12345),
         grid({}, {}),
         {LinkWarningKind::longPath},
         {"Длина трассы 1234 км больше 1000 км: это за пределами применимости модели ITU-R P.2001."}},
        {"outside",
         profile(10, 12, 101),
         grid({}, {}),
         {LinkWarningKind::samplesOutsideArea},
         {"Трасса выходит за пределы загруженной области: высоты 12 из 101 точек профиля взяты с края области, "
          "результаты неточны."}},
        {"tiles",
         profile(10, 0, 101),
         grid({"N55E037", "N55E038"}, {"N55E037"}),
         {LinkWarningKind::missingTerrain, LinkWarningKind::missingLandCover},
         {"Нет архивов рельефа SRTM3 для листов: N55E037, N55E038; высоты этих листов приняты равными 0 м "
          "(уровень моря).",
          "Нет архивов подстилающей поверхности LCV для листов: N55E037; эти листы приняты водной поверхностью."}},
        {"all, in order",
         profile(4520, 45201, 45201),
         grid({}, {"S01W001"}),
         {LinkWarningKind::longPath, LinkWarningKind::samplesOutsideArea, LinkWarningKind::missingLandCover},
         {}},
    };
    for (const auto& c : cases) {
        const std::vector<LinkWarning> warnings = linkWarnings(c.profile, c.grid);
        std::vector<LinkWarningKind> kinds;
        for (const LinkWarning& w : warnings) {
            kinds.push_back(w.kind);
            EXPECT_EQ(w.text.find('\n'), std::string::npos) << c.name;  // one line each
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
        for (std::size_t k = 0; k < c.texts.size() && k < warnings.size(); ++k)
            EXPECT_EQ(warnings[k].text, c.texts[k]) << c.name;
    }
    // Before a run: the great circle between the stations.
    InitialData id = fixture::link();
    EXPECT_FALSE(longPathWarning(id));
    id.station[2].lat = id.station[1].lat + 10;  // about 1112 km
    ASSERT_TRUE(longPathWarning(id));
    EXPECT_EQ(longPathWarning(id)->kind, LinkWarningKind::longPath);
}

}  // namespace
}  // namespace lks
