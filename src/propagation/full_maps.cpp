// Reading the fourteen maps of the full P.2001 model.
#include "propagation/full_maps.hpp"

#include <cmath>
#include <fstream>
#include <sstream>

#include "common/error.hpp"

namespace lks {

namespace {

constexpr double kTropoClimStepDeg = 0.5;

// A climate zone is a whole number 0 … 6.
bool isZone(double v) { return v >= 0 && v <= 6 && v == std::floor(v); }

std::string zoneError(const std::string& name, long index, double v) {
    std::ostringstream s;
    s << "Ошибка в файле " << name << ": число №" << index + 1 << " «" << v
      << "» не является номером климатической зоны 0…6";
    return s.str();
}

// Index of the nearest cell centre first + k·step (k = 0 … count-1) to x; a
// position half-way between two centres takes the first of them.
int nearestCell(double x, double first, double step, int count) {
    const double k = std::ceil((x - first) / step - 0.5);
    if (!(k > 0)) return 0;
    return k >= count - 1 ? count - 1 : static_cast<int>(k);
}

}  // namespace

// P.2001 Table 2.4.1: the zone of the cell nearest to the position, not interpolated
int TropoClimGrid::at(double latDeg, double lonDeg) const {
    if (!(std::isfinite(latDeg) && std::isfinite(lonDeg))) return 0;
    if (zones.size() != static_cast<std::size_t>(kTropoClimRows) * kTropoClimCols) return 0;
    if (!(lonDeg >= -180 && lonDeg <= 180)) lonDeg = std::remainder(lonDeg, 360.0);  // −180 … 180
    const int row = nearestCell(-latDeg, -89.75, kTropoClimStepDeg, kTropoClimRows);
    const int col = nearestCell(lonDeg, -179.75, kTropoClimStepDeg, kTropoClimCols);
    return zones[static_cast<std::size_t>(row) * kTropoClimCols + static_cast<std::size_t>(col)];
}

void checkTropoClimText(std::string_view text, const std::string& name) {
    checkGridText(text, kTropoClimRows, kTropoClimCols, name);
    // The numbers are well-formed: now their values.
    std::istringstream in{std::string(text)};
    double v;
    for (long index = 0; in >> v; ++index)
        if (!isZone(v)) throw Error(zoneError(name, index, v));
}

void checkTropoClimFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw Error("Файл не найден: " + path);
    std::ostringstream s;
    s << f.rdbuf();
    checkTropoClimText(s.str(), path);
}

FullModelMaps loadFullModelMaps(const std::string& geoDataPath) {
    FullModelMaps m;
    m.subModel1 = loadGeoMaps(geoDataPath);
    std::string buffer;
    buffer.reserve(1 << 20);
    for (std::size_t k = 0; k < m.foEs.size(); ++k)
        m.foEs[k] = readItuGrid(geoDataPath + kSporadicEMapFiles[k].fileName, kSporadicEMapFiles[k].spacingDeg, buffer);
    const std::string path = geoDataPath + kTropoClimFile;
    const std::vector<double> values = readGridNumbers(path, long{kTropoClimRows} * kTropoClimCols, buffer);
    m.tropoClim.zones.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!isZone(values[i])) throw Error(zoneError(path, static_cast<long>(i), values[i]));
        m.tropoClim.zones[i] = static_cast<int>(values[i]);
    }
    return m;
}

}  // namespace lks
