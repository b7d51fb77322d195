/*
 * Turns numeric codes and whole-degree corners into text by plain lookup and digit arithmetic,
 * with no shared state.
 */
#include "terrain/height_grid.hpp"

#include <array>
#include <cstdlib>

namespace lks {

std::string_view landCoverName(std::uint8_t code) {
    static constexpr std::array<std::string_view, 16> kNames = {
        "Вода",
        "Вечнозел. хвойный лес",
        "Вечнозел. листв. лес",
        "Сезонный хвойный лес",
        "Сезонный листв. лес",
        "Смешанный лес",
        "Лесопосадки",
        "Лесостепь",
        "Плотн. кустарник",
        "Редкий кустарник",
        "Степь",
        "Пашня",
        "Открытый грунт",
        "Низкие здания",
        "Высокие здания",
        "Нет данных",
    };
    // The bounds test comes first, so a code such as 200 reads entry 0 instead of running past the
    // table.
    return code < kNames.size() ? kNames[code] : kNames[0];
}

std::string tileName(int latDeg, int lonDeg) {
    const int la = std::abs(latDeg), lo = std::abs(lonDeg);
    std::string s;
    // The letters come from the signed values and the digits from the absolute ones; zero counts
    // as N and E.
    s += latDeg >= 0 ? 'N' : 'S';
    s += static_cast<char>('0' + la / 10 % 10);
    s += static_cast<char>('0' + la % 10);
    s += lonDeg >= 0 ? 'E' : 'W';
    s += static_cast<char>('0' + lo / 100 % 10);
    s += static_cast<char>('0' + lo / 10 % 10);
    s += static_cast<char>('0' + lo % 10);
    return s;
}

}  // namespace lks
