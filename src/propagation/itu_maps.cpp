/*
 * Reads whitespace-separated number grids from text files and interpolates them at a latitude and
 * longitude. A file is read whole into a reusable buffer, parsed token by token into a row-major
 * array, and then sampled in two steps: cell() finds four nodes and their weights, at() sums them.
 * Values can be had by reading the files anew for one position, or by loading the grids once and
 * querying them repeatedly. The check functions parse the same way but keep no values and also
 * reject surplus numbers.
 */
#include "propagation/itu_maps.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "common/error.hpp"
#include "common/text.hpp"

namespace lks {

namespace {

// Lets unique_ptr close the file when an exception leaves the reader; unique_ptr does not call the
// deleter for a null pointer, so a failed open is fine.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The real maps are under 1 MB; a file past this limit is not a map.
constexpr std::size_t kMaxMapBytes = std::size_t{64} << 20;

void readWholeFile(const std::string& path, std::string& text) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (!f) throw Error("Файл не найден: " + path);
    text.clear();
    char chunk[1 << 16];
    for (;;) {
        std::size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        // Tested before the append, so the buffer never holds more than the limit.
        if (text.size() + got > kMaxMapBytes)
            throw Error("Файл " + path + " слишком большой: больше " + std::to_string(kMaxMapBytes) +
                        " байт, это не карта ITU");
        text.append(chunk, got);
        // A short read means either end of file or an error; ferror after the loop tells them
        // apart.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(f.get())) throw Error("Ошибка чтения файла: " + path);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Parses one token as a decimal number: optional sign, digits, ".", exponent.
bool parseToken(const char* b, const char* e, double& v) {
    const char* p = b;
    if (p < e && *p == '+') {
        ++p;
        if (p < e && *p == '-') return false;  // one sign only: from_chars would take "+-1"
    }
    if (p == e) return false;
    // from_chars also takes "inf" and "nan": a grid holds only digits.
    char c0 = (*p == '-' && p + 1 < e) ? p[1] : *p;
    // A lone "-" is rejected here because c0 stays '-', while "-.5" passes with c0 = '.'.
    if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) return false;
    auto r = std::from_chars(p, e, v, std::chars_format::general);
    // The whole token must be consumed, so "1,5" fails at the comma; a value out of double's range
    // fails through ec.
    return r.ec == std::errc() && r.ptr == e;
}

}  // namespace

// The old contents of buffer are lost, but its capacity serves the next file. Parsing stops after
// count numbers, so anything beyond them is not looked at.
std::vector<double> readGridNumbers(const std::string& path, long count, std::string& buffer) {
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    // Every token of the grid must be a number, and the grid complete.
    readWholeFile(path, buffer);
    const char* p = buffer.data();
    const char* end = p + buffer.size();
    long line = 1;
    for (long index = 0; index < count; ++index) {
        while (p < end && isSpace(*p)) {
            if (*p == '\n') ++line;
            ++p;
        }
        if (p == end)
            throw Error("Файл " + path + " неполный: " + std::to_string(index) + " чисел вместо " +
                        std::to_string(count));
        const char* b = p;
        while (p < end && !isSpace(*p)) ++p;
        double v;
        if (!parseToken(b, p, v)) {
            throw Error("Ошибка в файле " + path + ": строка " + std::to_string(line) + ", число №" +
                        std::to_string(index + 1) + " «" +
                        clippedForMessage(std::string_view(b, static_cast<std::size_t>(p - b))) + "»" +
                        " не является числом");
        }
        values[static_cast<std::size_t>(index)] = v;
    }
    return values;
}

ItuGrid readItuGrid(const std::string& path, double spacingDeg, std::string& buffer) {
    ItuGrid g;
    g.spacingDeg = spacingDeg;
    // Rows run from 90° down to -90° and columns from 0° to 360°, both ends included. A spacing of
    // 1.5° gives lastRow 120 and lastCol 240, hence 121 · 241 = 29161 numbers. Rounding keeps an
    // inexact quotient from losing a row or column.
    g.lastRow = static_cast<int>(std::lround(180.0 / spacingDeg));
    g.lastCol = static_cast<int>(std::lround(360.0 / spacingDeg));
    g.values = readGridNumbers(path, static_cast<long>(g.lastRow + 1) * (g.lastCol + 1), buffer);
    return g;
}

// Example with 1.5° spacing: latitude 50.25, longitude -1.5 becomes 358.5, so R = 26.5 and C =
// 239. The rows are 26 and 27 with weights 0.5 each, the columns 239 and 240 with weights 1 and 0.
GridCell ItuGrid::cell(double latDeg, double lonDeg) const {
    GridCell g;
    const long cols = lastCol + 1;
    // P.1144 bilinear interpolation: the four nodes around the position
    if (lonDeg < 0) lonDeg += 360;
    const double R = (90 - latDeg) / spacingDeg;
    const double C = lonDeg / spacingDeg;
    // Leaves before finite is set; at() answers NaN for a cell that is not finite. Converting such
    // a number to an index would be undefined.
    if (!(std::isfinite(R) && std::isfinite(C))) return g;
    double r0 = std::floor(R);
    double r1 = std::ceil(R);
    // On a node floor and ceil coincide and both weights would be 0, making the result 0; moving
    // the second node one step on gives weights 1 and 0.
    if (r1 == r0) r1 = r0 + 1;
    if (r1 > lastRow) {  // latitude -90° exactly
        r1 = lastRow;
        r0 = lastRow - 1;
    }
    double c0 = std::floor(C);
    double c1 = std::ceil(C);
    if (c1 == c0) c1 = c0 + 1;
    // Outside the map (not a valid position): extrapolate from the edge cells.
    if (r0 < 0) { r0 = 0; r1 = 1; }
    // Longitude 360 lands here after the step above: the last column then gets weight 1 and the
    // one before it 0.
    if (c1 > lastCol) { c1 = lastCol; c0 = lastCol - 1; }
    if (c0 < 0) { c0 = 0; c1 = 1; }
    auto node = [&](double r, double c) { return static_cast<std::size_t>(static_cast<long>(r) * cols + static_cast<long>(c)); };
    g.finite = true;
    g.n00 = node(r0, c0);
    g.n10 = node(r1, c0);
    g.n01 = node(r0, c1);
    g.n11 = node(r1, c1);
    // The nodes are one step apart, so each pair of weights sums to 1. Outside the map one weight
    // turns negative, which continues the edge cell's slope.
    g.toR1 = r1 - R;
    g.fromR0 = R - r0;
    g.toC1 = c1 - C;
    g.fromC0 = C - c0;
    return g;
}

// The indexes are used unchecked, so the cell must come from a grid with the same layout.
double ItuGrid::at(const GridCell& g) const {
    if (!g.finite) return std::nan("");
    return values[g.n00] * g.toR1 * g.toC1 + values[g.n10] * g.fromR0 * g.toC1 + values[g.n01] * g.toR1 * g.fromC0 +
           values[g.n11] * g.fromR0 * g.fromC0;
}

double ItuGrid::at(double latDeg, double lonDeg) const { return at(cell(latDeg, lonDeg)); }

// Parses the entire file for a single value.
double gridValue(const std::string& path, double spacingDeg, double latDeg, double lonDeg,
                 std::string& buffer) {
    return readItuGrid(path, spacingDeg, buffer).at(latDeg, lonDeg);
}

double gridValue(const std::string& path, double spacingDeg, double latDeg, double lonDeg) {
    std::string buffer;
    return gridValue(path, spacingDeg, latDeg, lonDeg, buffer);
}

void checkGridText(std::string_view text, long rows, long cols, const std::string& name) {
    const long count = rows * cols;
    const char* p = text.data();
    const char* end = p + text.size();
    long line = 1, index = 0;
    for (;;) {
        while (p < end && isSpace(*p)) {
            if (*p == '\n') ++line;
            ++p;
        }
        if (p == end) break;
        const char* b = p;
        while (p < end && !isSpace(*p)) ++p;
        double v;
        if (!parseToken(b, p, v))
            throw Error("Ошибка в файле " + name + ": строка " + std::to_string(line) + ", число №" +
                        std::to_string(index + 1) + " «" + std::string(b, p) + "» не является числом");
        ++index;
    }
    // Compared only after the whole text is read, so both missing and surplus numbers are reported
    // with the true total.
    if (index != count)
        throw Error("Файл " + name + " не является сеткой " + std::to_string(rows) + " x " + std::to_string(cols) +
                    ": в нём " + std::to_string(index) + " чисел вместо " + std::to_string(count));
}

void checkGridText(std::string_view text, double spacingDeg, const std::string& name) {
    checkGridText(text, std::lround(180.0 / spacingDeg) + 1, std::lround(360.0 / spacingDeg) + 1, name);
}

void checkGridFile(const std::string& path, double spacingDeg) {
    std::string text;
    readWholeFile(path, text);
    checkGridText(text, spacingDeg, path);
}

GeoMapValues readGeoMaps(double lat, double lon, const std::string& geoDataPath) {
    std::string buffer;
    buffer.reserve(1 << 20);
    // One buffer serves all nine reads in turn, which is possible because each value is computed
    // before the next file overwrites it.
    auto read = [&](const char* name, double spacing) { return gridValue(geoDataPath + name, spacing, lat, lon, buffer); };
    GeoMapValues m;
    m.rainPr6 = read("ITU/ESARAIN_PR6_v5.txt", 1.125);
    m.rainMt = read("ITU/ESARAIN_MT_v5.txt", 1.125);
    m.rainBeta = read("ITU/ESARAIN_BETA_v5.txt", 1.125);
    m.isotherm0Km = read("ITU/h0.txt", 1.5);
    m.surfVapourGm3 = read("ITU/surfwv_50_fixed.txt", 1.5);
    m.dNMedian = read("ITU/DN_Median.txt", 1.5);
    m.supSlope = read("ITU/DN_SupSlope.txt", 1.5);
    m.subSlope = read("ITU/DN_SubSlope.txt", 1.5);
    m.dNdz01 = read("ITU/dndz_01.txt", 1.5);
    return m;
}

GeoMaps loadGeoMaps(const std::string& geoDataPath) {
    std::string buffer;
    buffer.reserve(1 << 20);
    GeoMaps m;
    for (std::size_t k = 0; k < m.grids.size(); ++k)
        m.grids[k] = readItuGrid(geoDataPath + kGeoMapFiles[k].fileName, kGeoMapFiles[k].spacingDeg, buffer);
    return m;
}

// The indexes follow the order of kGeoMapFiles, in which loadGeoMaps filled the grids; reordering
// that table would put values into the wrong fields without an error.
GeoMapValues GeoMaps::at(double lat, double lon) const {
    GeoMapValues v;
    v.rainPr6 = grids[0].at(lat, lon);
    v.rainMt = grids[1].at(lat, lon);
    v.rainBeta = grids[2].at(lat, lon);
    v.isotherm0Km = grids[3].at(lat, lon);
    v.surfVapourGm3 = grids[4].at(lat, lon);
    v.dNMedian = grids[5].at(lat, lon);
    v.supSlope = grids[6].at(lat, lon);
    v.subSlope = grids[7].at(lat, lon);
    v.dNdz01 = grids[8].at(lat, lon);
    return v;
}

// Sets only the four fields assigned below; the others keep their defaults.
GeoMapValues GeoMaps::rainAt(double lat, double lon) const {
    GeoMapValues v;
    // The three rain maps share their grid.
    const GridCell c = grids[0].cell(lat, lon);
    // A cell's indexes and weights depend on the grid's layout, so a map that differs from the
    // first is looked up by position instead.
    const bool shared = grids[1].sameLayout(grids[0]) && grids[2].sameLayout(grids[0]);
    v.rainPr6 = grids[0].at(c);
    v.rainMt = shared ? grids[1].at(c) : grids[1].at(lat, lon);
    v.rainBeta = shared ? grids[2].at(c) : grids[2].at(lat, lon);
    v.isotherm0Km = grids[3].at(lat, lon);
    return v;
}

double GeoMaps::surfVapourAt(double lat, double lon) const { return grids[4].at(lat, lon); }

}  // namespace lks
