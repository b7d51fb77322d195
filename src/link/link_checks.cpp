/*
 * Decides whether a link may be computed and words the warnings about its results. The three
 * public input checks share checkInputs, which gathers every bad value into one Error before it
 * looks at the geometry of the path, and differ only in how much they cover. Warnings do not stop
 * anything: each builder returns nothing when its condition does not hold, and linkWarnings joins
 * them for a computed profile and its grid.
 */
#include "link/link_checks.hpp"

#include <algorithm>
#include <cmath>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "terrain/hgt_map.hpp"

namespace lks {

namespace {

// Limit on the absolute height, in metres; exactly 10000 or -10000 is still accepted.
constexpr double kObstacleHeightLimitM = 10000;

// The scope of a check: `coordinates` skips the other range-table fields, `station` covers them
// all, and `run` adds the minimum path length. Obstacles and the 180th meridian are checked in all
// three.
enum class Checks { coordinates, station, run };

void checkInputs(const InitialData& id, Checks checks) {
    const bool coordinatesOnly = checks == Checks::coordinates;
    std::string message;
    // Joins the complaints with semicolons, so the user sees all bad values at once instead of
    // correcting them one by one.
    const auto add = [&message](const std::string& item) {
        if (!message.empty()) message += "; ";
        message += item;
    };
    for (const FieldRange& r : fieldRanges()) {
        const bool coordinate = r.id == FieldId::Lat1 || r.id == FieldId::Lat2 || r.id == FieldId::Lon1 ||
                                r.id == FieldId::Lon2;
        if (coordinatesOnly && !coordinate) continue;
        const double v = fieldValue(id, r.id);
        if (!inRange(r, v)) add(outOfRangeText(r, v));
    }
    // A row takes effect when start < end; its height is added to the profile.
    const ObstacleTable& t = id.obstacles;
    // Rows are numbered from 1 in the messages.
    for (int row = 0; row < ObstacleTable::kRows; ++row) {
        const std::string name = "Препятствие " + std::to_string(row + 1);
        const double values[] = {t.start[row], t.height[row], t.end[row], t.kind[row]};
        const char* const columns[] = {"начало, км", "высота, м", "конец, км", "№ типа"};
        bool finite = true;
        for (int k = 0; k < 4; ++k) {
            // Infinity and NaN are refused even in a row that has no effect, before its bounds are
            // compared.
            if (std::isfinite(values[k])) continue;
            add(name + ", " + columns[k] + " = " + formatGeneral(values[k]) + ": допустимо конечное число");
            finite = false;
        }
        // The height limit binds only rows that change the profile. A row from 2 to 5 km with
        // height 12000 is refused; the same height from 5 to 5 km passes, since start is not below
        // end.
        if (finite && t.start[row] < t.end[row] && std::fabs(t.height[row]) > kObstacleHeightLimitM)
            add(name + ", высота, м = " + formatGeneral(t.height[row]) + ": допустимо от " +
                formatGeneral(-kObstacleHeightLimitM) + " до " + formatGeneral(kObstacleHeightLimitM));
    }
    // Thrown before the path checks, so those work only on coordinates already known to be finite
    // and in range.
    if (!message.empty()) throw Error(message);
    checkPathNotAcross180(id);
    if (checks == Checks::run) checkPathLength(id);
}

std::string tileList(const std::vector<std::string>& tiles) {
    std::string s;
    for (const std::string& t : tiles) s += (s.empty() ? "" : ", ") + t;
    return s;
}

}  // namespace

void checkRunInputs(const InitialData& id) { checkInputs(id, Checks::run); }

void checkStationInputs(const InitialData& id) { checkInputs(id, Checks::station); }

void checkProfileInputs(const InitialData& id) { checkInputs(id, Checks::coordinates); }

void checkPathLength(const InitialData& id) {
    const double km = greatCircleKm(id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon);
    // A distance equal to the step is accepted. Two stations at the same point give 0 km and are
    // refused.
    if (km >= kShortestPathKm) return;
    // Scaling by 10000 and dividing by 10 turns kilometres into metres with one decimal: 0.01234
    // km gives 123.4, rounded to 123, shown as 12.3.
    throw Error("Станции стоят в " + formatGeneral(roundHalfEven(km * 10000) / 10) +
                " м друг от друга, ближе шага профиля " + formatGeneral(kShortestPathKm * 1000) +
                " м: трассу между ними рассчитать нельзя.");
}

void checkPathNotAcross180(const InitialData& id) {
    const StationParams& s1 = id.station[1];
    const StationParams& s2 = id.station[2];
    // The longitudes the path spans, as an area: west of east unless the
    // short way runs over the 180th meridian.
    VisibleArea span;
    span.visibleNorth = std::max(s1.lat, s2.lat);
    span.visibleSouth = std::min(s1.lat, s2.lat);
    // Longitudes 170 and -170 differ by 340, so the short way crosses the meridian: west becomes
    // 170 and east -170, and this reversed order marks the crossing. Longitudes 10 and 30 give
    // west 10, east 30. A difference of exactly 180 counts as not crossing.
    const bool across = std::fabs(s2.lon - s1.lon) > 180;
    span.visibleWest = across ? std::max(s1.lon, s2.lon) : std::min(s1.lon, s2.lon);
    span.visibleEast = across ? std::min(s1.lon, s2.lon) : std::max(s1.lon, s2.lon);
    checkAreaNotAcross180(span);
}

std::optional<LinkWarning> longPathWarning(double pathKm) {
    // Exactly kLongPathKm gives no warning, and neither does a NaN length.
    if (!(pathKm > kLongPathKm)) return std::nullopt;
    return LinkWarning{LinkWarningKind::longPath,
                       "Длина трассы " + formatGeneral(std::round(pathKm)) + " км больше " +
                           formatGeneral(kLongPathKm) +
                           " км: это за пределами применимости модели ITU-R P.2001."};
}

// Needs only the coordinates, so it can be asked before any profile is built.
std::optional<LinkWarning> longPathWarning(const InitialData& id) {
    return longPathWarning(greatCircleKm(id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon));
}

std::optional<LinkWarning> samplesOutsideWarning(std::size_t outside, std::size_t samples) {
    if (outside == 0) return std::nullopt;
    return LinkWarning{LinkWarningKind::samplesOutsideArea,
                       "Трасса выходит за пределы загруженной области: высоты " + std::to_string(outside) + " из " +
                           std::to_string(samples) + " точек профиля взяты с края области, результаты неточны."};
}

// Terrain and land cover are reported apart because their substitutes differ, so a grid can yield
// none, one or both.
std::vector<LinkWarning> missingTileWarnings(const HeightGrid& grid) {
    std::vector<LinkWarning> out;
    if (!grid.missingTerrain.empty())
        out.push_back({LinkWarningKind::missingTerrain, "Нет архивов рельефа SRTM3 для листов: " +
                                                            tileList(grid.missingTerrain) +
                                                            "; высоты этих листов приняты равными 0 м (уровень моря)."});
    if (!grid.missingLandCover.empty())
        out.push_back({LinkWarningKind::missingLandCover, "Нет архивов подстилающей поверхности LCV для листов: " +
                                                              tileList(grid.missingLandCover) +
                                                              "; эти листы приняты водной поверхностью."});
    return out;
}

// Warnings of kind subModel1Only are not among these, since they need the losses of both models,
// which neither argument is used for here.
std::vector<LinkWarning> linkWarnings(const PathProfile& profile, const HeightGrid& grid) {
    std::vector<LinkWarning> out;
    if (auto w = longPathWarning(profile.lengthKm)) out.push_back(*w);
    if (auto w = samplesOutsideWarning(profile.samplesOutsideArea, profile.terrain.size())) out.push_back(*w);
    // The vector returned by the call is a temporary that lives for the whole loop, so its texts
    // can be moved out instead of copied.
    for (LinkWarning& w : missingTileWarnings(grid)) out.push_back(std::move(w));
    return out;
}

}  // namespace lks
