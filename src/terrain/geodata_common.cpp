/*
 * Turns areas and file names into one-degree tiles, packs and reads ZIP archives in memory, and
 * opens georeferenced rasters through GDAL. Bad input ends in an lks::Error with a one-line
 * message, for which GdalMessages holds GDAL's own text back. A Raster does its setup in the
 * constructor: it opens the dataset, builds an exact and an approximate transformer, measures the
 * footprint in degrees and brings the longitudes into ±180°. tiles() and transform() then rely on
 * that footprint and on lonShift. Tiles are named by their south-west corner, so degrees are
 * floored, never truncated.
 */
#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "terrain/geodata_detail.hpp"
#include "terrain/hgt_map.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace lks {

using namespace geodata;

TileRange tilesOfArea(const VisibleArea& a) {
    const double edges[] = {a.visibleNorth, a.visibleSouth, a.visibleWest, a.visibleEast};
    // NaN and infinity must be refused before the casts to int below, which are undefined for
    // them.
    for (double e : edges)
        if (!std::isfinite(e) || std::fabs(e) > 360) throw Error("Недопустимая область: края вне диапазона.");
    if (a.visibleSouth > a.visibleNorth) throw Error("Недопустимая область: южный край севернее северного.");
    // Tiles exist from W180 to E179: an edge beyond ±180° is the other side
    // of the meridian, and the loader refuses an area across it.
    VisibleArea wrapped = a;
    // The wrapped copy serves the crossing test alone; the range below is taken from the edges as
    // given.
    if (wrapped.visibleWest < -180) wrapped.visibleWest += 360;
    if (wrapped.visibleEast > 180) wrapped.visibleEast -= 360;
    checkAreaNotAcross180(wrapped);
    if (a.visibleSouth < -90 || a.visibleNorth > 90) throw Error("Недопустимая область: широта вне ±90°.");
    TileRange r;
    // Floor, not truncation: a south edge of −0.5 belongs to tile −1, where a cast would give 0. A
    // north edge of exactly 51 includes tile 51, but 90 is brought back to 89, the last row of
    // tiles.
    r.latMin = static_cast<int>(std::floor(a.visibleSouth));
    r.latMax = std::min(89, static_cast<int>(std::floor(a.visibleNorth)));
    r.lonMin = static_cast<int>(std::floor(a.visibleWest));
    r.lonMax = std::min(179, static_cast<int>(std::floor(a.visibleEast)));
    return r;
}

// Reads the tile from the first seven characters after the last slash of either kind, in either
// letter case, and returns nullopt for whatever does not fit. "N50E030.hgt" gives (50, 30),
// "S01W001" gives (−1, −1).
std::optional<std::pair<int, int>> tileFromName(std::string_view fileName) {
    const auto slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    if (fileName.size() < 7) return std::nullopt;
    // The cast matters: isdigit is undefined for a negative char, as in a non-ASCII file name.
    auto digit = [&](std::size_t i) { return std::isdigit(static_cast<unsigned char>(fileName[i])) != 0; };
    const char ns = static_cast<char>(std::toupper(static_cast<unsigned char>(fileName[0])));
    const char ew = static_cast<char>(std::toupper(static_cast<unsigned char>(fileName[3])));
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return std::nullopt;
    if (!digit(1) || !digit(2) || !digit(4) || !digit(5) || !digit(6)) return std::nullopt;
    // A letter or digit right after the name means a longer word: "N50E0301" is refused,
    // "N50E030_v3" is taken.
    if (fileName.size() > 7 && std::isalnum(static_cast<unsigned char>(fileName[7]))) return std::nullopt;
    int lat = (fileName[1] - '0') * 10 + (fileName[2] - '0');
    int lon = (fileName[4] - '0') * 100 + (fileName[5] - '0') * 10 + (fileName[6] - '0');
    if (ns == 'S') lat = -lat;
    if (ew == 'W') lon = -lon;
    // The limits are those of south-west corners: S90 and W180 exist, N90 and E180 do not.
    if (lat < -90 || lat > 89 || lon < -180 || lon > 179) return std::nullopt;
    return std::make_pair(lat, lon);
}

// Builds a one-member archive in memory and returns its bytes. The input is not copied, so bytes
// must stay valid until zip_close, which does the compressing.
std::string zipOneMember(const std::string& member, std::string_view bytes) {
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!out) throw Error("ZIP: " + std::string(zip_error_strerror(&ze)));
    // The archive takes over one reference to out and zip_close drops it. This extra one keeps the
    // buffer alive to be read back afterwards.
    zip_source_keep(out);
    // Throws, so nothing after a call to it runs. It does not know about za: callers discard the
    // archive first, and copy its message before that, because the text belongs to za.
    auto fail = [&](const std::string& what) {
        zip_source_free(out);
        zip_error_fini(&ze);
        throw Error("Не удалось сжать " + inQuotes(member) + ": " + what);
    };
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
    if (!za) fail(zip_error_strerror(&ze));
    zip_source_t* in = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    zip_int64_t idx = in ? zip_file_add(za, member.c_str(), in, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
    // A source belongs to the archive only once zip_file_add succeeds; until then it has to be
    // freed here.
    if (idx < 0) {
        if (in) zip_source_free(in);
        std::string msg = zip_strerror(za);
        zip_discard(za);
        fail(msg);
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 6);
    // A fixed date (1980-01-01, the earliest a ZIP holds): equal tiles give equal archives.
    zip_file_set_dostime(za, static_cast<zip_uint64_t>(idx), 0, (1 << 5) | 1, 0);
    // A failed zip_close leaves the archive open, hence the discard.
    if (zip_close(za) != 0) {
        std::string msg = zip_strerror(za);
        zip_discard(za);
        fail(msg);
    }
    std::string result;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(out, &st) != 0 || zip_source_open(out) != 0) fail("буфер недоступен");
    result.resize(static_cast<std::size_t>(st.size));
    const zip_int64_t got = zip_source_read(out, result.data(), st.size);
    zip_source_close(out);
    if (got != static_cast<zip_int64_t>(st.size)) fail("буфер недоступен");
    zip_source_free(out);
    zip_error_fini(&ze);
    return result;
}

// Names the rows and columns that are void from end to end, joining neighbours into runs. With
// rows 0, 1 and 2 void the result is "rows 0–2 (north edge)". The text is empty when no line is
// wholly void or the grid is not side x side.
std::string voidLinesText(const std::vector<bool>& isVoid, int side) {
    const std::size_t n = static_cast<std::size_t>(side);
    auto describe = [&](bool rows, const char* first, const char* last) {
        std::string out;
        // No step in the loop header: the body moves i by one past a line with data, or past the
        // whole run.
        for (int i = 0; i < side;) {
            auto full = [&](int line) {
                for (std::size_t j = 0; j < n; ++j)
                    if (!isVoid[rows ? std::size_t(line) * n + j : j * n + std::size_t(line)]) return false;
                return true;
            };
            if (!full(i)) {
                ++i;
                continue;
            }
            int j = i;
            while (j + 1 < side && full(j + 1)) ++j;
            if (!out.empty()) out += ", ";
            out += std::string(rows ? "row" : "column") + (j > i ? "s " : " ") + std::to_string(i) +
                   (j > i ? "–" + std::to_string(j) : "");
            // A run that touches both edges gets the name of the first.
            if (i == 0 || j == side - 1) out += std::string(" (") + (i == 0 ? first : last) + " edge)";
            i = j + 1;
        }
        return out;
    };
    // Must come before describe, which indexes isVoid without a bounds check.
    if (isVoid.size() != n * n) return {};
    const std::string rows = describe(true, "north", "south"), cols = describe(false, "west", "east");
    return rows.empty() ? cols : cols.empty() ? rows : rows + ", " + cols;
}

// A Broken item settles the code at 2 wherever it stands in the list, so it returns at once, while
// a 1 has to wait for the end of the loop.
int CheckReport::exitCode() const {
    int code = 0;
    for (const auto& i : items) {
        if (i.state == DataState::Broken) return 2;
        if ((i.state == DataState::Missing && !i.fullModelOnly) || i.state == DataState::MostlyVoid) code = 1;
    }
    return code;
}

namespace geodata {

std::string inQuotes(const std::string& s) { return "«" + s + "»"; }

// Works byte by byte: in the default C locale only ASCII letters change and UTF-8 text stays
// intact.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool endsWithNoCase(const std::string& s, const std::string& suffix) {
    // The size test guards the subtraction, which would wrap round for a short s.
    return s.size() >= suffix.size() && lower(s.substr(s.size() - suffix.size())) == lower(suffix);
}

fs::path prepareFolder(const fs::path& geoData, const std::string& sub) {
    const fs::path dir = geoData / sub;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // A folder that already exists is no error for create_directories, so a second import passes
    // here.
    if (ec || !fs::is_directory(dir))
        throw Error("Папка " + inQuotes(dir.string()) + " не создаётся: " + (ec ? ec.message() : "это не папка") + ".");
#if defined(__unix__) || defined(__APPLE__)
    // Creating a file in a folder takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        throw Error("В папку " + inQuotes(dir.string()) + " нельзя записать: " +
                    std::error_code(errno, std::generic_category()).message() + ".");
#endif
    return dir;
}

const fs::path& OutputFolder::get() {
    // An empty dir_ means not made yet. If prepareFolder throws, it stays empty and the next call
    // tries again.
    if (dir_.empty()) dir_ = prepareFolder(geoData_, sub_);
    return dir_;
}

// GDAL keeps the address of this object until the destructor pops the handler, which is why
// copying is disabled. Pops take the newest handler, so these objects must end in reverse order of
// creation.
GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(&GdalMessages::handler, this); }

GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

void CPL_STDCALL GdalMessages::handler(CPLErr level, CPLErrorNum, const char* message) {
    auto* self = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
    // Warnings are dropped, and so are errors after the first, which often merely follow from it.
    if (self && level >= CE_Failure && self->first_.empty() && message) self->first_ = message;
}

std::string GdalMessages::reason() const {
    // Line breaks become spaces and trailing dots go, because callers add their own full stop:
    // "Bad CRS." followed by a newline comes out as "Bad CRS".
    std::string r = first_.empty() ? std::string(CPLGetLastErrorMsg()) : first_;
    for (char& c : r)
        if (c == '\n' || c == '\r') c = ' ';
    while (!r.empty() && (r.back() == ' ' || r.back() == '.')) r.pop_back();
    return r.empty() ? "ошибка GDAL" : r;
}

ZipArchive ZipArchive::open(const fs::path& file) {
    ZipArchive z;
    z.label_ = file.string();
    int err = 0;
    z.za_.reset(zip_open(file.c_str(), ZIP_RDONLY, &err));
    if (!z.za_) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg = "Архив " + inQuotes(z.label_) + " не читается: " + zip_error_strerror(&ze) + ".";
        zip_error_fini(&ze);
        throw Error(msg);
    }
    return z;
}

ZipArchive ZipArchive::fromBytes(std::string bytes, const std::string& label) {
    ZipArchive z;
    z.label_ = label;
    // Held through a pointer so that the characters keep their address when the ZipArchive is
    // moved; a short std::string stores them inside itself. libzip reads this memory without
    // copying or freeing it.
    z.bytes_ = std::make_shared<std::string>(std::move(bytes));
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(z.bytes_->data(), z.bytes_->size(), 0, &ze);
    if (src) z.za_.reset(zip_open_from_source(src, ZIP_RDONLY, &ze));
    if (!z.za_) {
        // Only a successful open hands src to the archive; on failure it is still ours.
        if (src) zip_source_free(src);
        std::string msg = "Архив " + inQuotes(label) + " не читается: " + zip_error_strerror(&ze) + ".";
        zip_error_fini(&ze);
        throw Error(msg);
    }
    zip_error_fini(&ze);
    return z;
}

std::int64_t ZipArchive::count() const { return zip_get_num_entries(za_.get(), 0); }

std::string ZipArchive::name(std::int64_t index) const {
    const char* n = zip_get_name(za_.get(), static_cast<zip_uint64_t>(index), 0);
    return n ? n : "";
}

std::uint64_t ZipArchive::size(std::int64_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_.get(), static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw Error("Архив " + inQuotes(label_) + " повреждён: " + zip_strerror(za_.get()) + ".");
    return st.size;
}

// The declared size is held against limit before memory is allocated, so an oversized member is
// refused unread.
std::string ZipArchive::read(std::int64_t index, std::uint64_t limit) const {
    const std::string member = name(index);
    const std::uint64_t sz = size(index);
    if (sz > limit)
        throw Error("Файл " + inQuotes(member) + " в архиве " + inQuotes(label_) + " слишком велик: " + std::to_string(sz) +
                    " байт.");
    struct FileCloser {
        void operator()(zip_file_t* f) const { zip_fclose(f); }
    };
    std::unique_ptr<zip_file_t, FileCloser> zf(zip_fopen_index(za_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!zf) throw Error("Архив " + inQuotes(label_) + ": не открывается " + inQuotes(member) + ": " + zip_strerror(za_.get()) + ".");
    std::string out(static_cast<std::size_t>(sz), '\0');
    std::uint64_t got = 0;
    // zip_fread may return fewer bytes than asked. A zero before sz means the data ended early,
    // which the test after the loop reports.
    while (got < sz) {
        const zip_int64_t n = zip_fread(zf.get(), out.data() + got, sz - got);
        if (n < 0) throw Error("Архив " + inQuotes(label_) + " повреждён: " + zip_file_strerror(zf.get()) + ".");
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    // One read past the end takes libzip to the end of the member, where it verifies the checksum;
    // a negative result there means damaged data.
    char extra;
    if (got < sz || zip_fread(zf.get(), &extra, 1) < 0)
        throw Error("Архив " + inQuotes(label_) + " повреждён: " + inQuotes(member) + " не читается целиком.");
    return out;
}

// Returns an empty vector both for an absent tile and for a broken one. n may be null; it gets the
// intervals per side (1200 for terrain) and is left untouched when reading throws.
std::vector<std::uint8_t> existingTile(const fs::path& geoData, bool terrain, const std::string& tile, int* n) {
    const std::string base = geoData.string() + "/";
    std::vector<std::uint8_t> bytes;
    try {
        int res = 1200;
        const bool found = terrain ? readTerrainTile(terrainArchivePath(base, tile), tile, bytes)
                                   : readLandCoverTile(landCoverArchivePath(base, tile), tile, bytes, res);
        if (!found) bytes.clear();
        if (n) *n = res;
    } catch (const Error&) {
        bytes.clear();  // a broken tile is replaced whole
    }
    return bytes;
}

void initGdal() {
    static std::once_flag once;
    // Registration happens once even if several threads open rasters. A GDAL_CACHEMAX set by the
    // user wins over the 256 MB set here.
    std::call_once(once, [] {
        GDALAllRegister();
        // Rasters are read window by window: a modest block cache keeps memory
        // bounded for sources of many gigabytes (GDAL's default is 5 % of RAM).
        if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) GDALSetCacheMax64(std::int64_t{256} << 20);
    });
}

Raster::Raster(const std::string& path) : path_(path) {
    initGdal();
    GdalMessages quiet;
    CPLErrorReset();
    ds_ = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds_) throw Error("Файл " + inQuotes(path) + " не является растром GeoTIFF или не читается.");
    // A destructor does not run for an object whose constructor throws, so from here on each
    // failure must release the handles through this lambda.
    auto fail = [&](const std::string& what) {
        if (approx_) GDALDestroyApproxTransformer(approx_);
        if (exact_) GDALDestroyGenImgProjTransformer(exact_);
        approx_ = exact_ = nullptr;
        GDALClose(ds_);
        ds_ = nullptr;
        throw Error("Файл " + inQuotes(path) + ": " + what);
    };
    width = GDALGetRasterXSize(ds_);
    height = GDALGetRasterYSize(ds_);
    bands = GDALGetRasterCount(ds_);
    if (bands < 1 || width < 1 || height < 1) fail("нет растровых данных.");
    const char* wkt = GDALGetProjectionRef(ds_);
    if (GDALGetGeoTransform(ds_, gt) != CE_None || !wkt || !*wkt)
        fail("нет географической привязки (системы координат и геотрансформации).");

    char* opts[] = {const_cast<char*>("DST_SRS=EPSG:4326"), nullptr};
    // With no target dataset the transformer's output is longitude and latitude themselves, not
    // pixels.
    exact_ = GDALCreateGenImgProjTransformer2(ds_, nullptr, opts);
    if (!exact_) fail("система координат не преобразуется в WGS 84: " + quiet.reason() + ".");
    approx_ = GDALCreateApproxTransformer(GDALGenImgProjTransform, exact_, 2e-6);

    // Footprint: the raster's outline, densified, in degrees.
    std::vector<double> xs, ys;
    // Projected edges can curve in degrees, so the corners alone could miss the extremes. Each of
    // the 65 steps adds a point on the top, bottom, left and right edge, 260 in all.
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double fx = width * double(i) / steps, fy = height * double(i) / steps;
        xs.insert(xs.end(), {fx, fx, 0.0, double(width)});
        ys.insert(ys.end(), {0.0, double(height), fy, fy});
    }
    std::vector<int> ok(xs.size());
    std::vector<double> zs(xs.size(), 0.0);
    GDALGenImgProjTransform(exact_, FALSE, static_cast<int>(xs.size()), xs.data(), ys.data(), zs.data(), ok.data());
    bool any = false;
    west = south = 1e9;
    east = north = -1e9;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Points the projection cannot convert are left out; the footprint comes from the rest.
        if (!ok[i] || !std::isfinite(xs[i]) || !std::isfinite(ys[i])) continue;
        any = true;
        west = std::min(west, xs[i]);
        east = std::max(east, xs[i]);
        south = std::min(south, ys[i]);
        north = std::max(north, ys[i]);
    }
    if (!any) fail("границы растра не переводятся в широту и долготу.");

    // Without rotation terms, four corners and the centre decide whether the geotransform already
    // gives degrees. The expected values are computed first because the transform overwrites px
    // and py. This has to precede the longitude shift, since exact_ knows the raster's own
    // longitudes.
    if (gt[2] == 0 && gt[4] == 0) {
        double px[] = {0, double(width), 0, double(width), width / 2.0};
        double py[] = {0, 0, double(height), double(height), height / 2.0};
        double pz[5] = {0, 0, 0, 0, 0};
        int pok[5] = {0, 0, 0, 0, 0};
        double want[5][2];
        for (int i = 0; i < 5; ++i) {
            want[i][0] = gt[0] + px[i] * gt[1];
            want[i][1] = gt[3] + py[i] * gt[5];
        }
        GDALGenImgProjTransform(exact_, FALSE, 5, px, py, pz, pok);
        lonLatGrid = true;
        for (int i = 0; i < 5; ++i)
            if (!pok[i] || std::fabs(px[i] - want[i][0]) > 1e-9 || std::fabs(py[i] - want[i][1]) > 1e-9) lonLatGrid = false;
    }
    south = std::max(south, -90.0);
    north = std::min(north, 90.0);

    // Longitudes counted 0–360°: a raster wholly east of 180° is the western
    // hemisphere, shifted by 360°; one across 180° would need cutting in two.
    // Up to a pixel beyond ±180° is the edge of a tile on the meridian.
    const double slack = std::max(1.0 / kGridStepsPerDegree, (east - west) / width);
    if (west >= 180 - slack || east <= -180 + slack) {
        // A raster from 190° to 200° gets −360 and becomes −170° to −160°. gt[0] moves as well, so
        // that lon = gt[0] + x·gt[1] agrees with the footprint.
        lonShift = west >= 180 - slack ? -360 : 360;
        west += lonShift;
        east += lonShift;
        gt[0] += lonShift;
    } else if (east > 180 + slack || west < -180 - slack) {
        auto deg = [](double v) { return formatGeneral(std::round(v * 1000) / 1000); };
        fail("долготы от " + deg(west) + " до " + deg(east) +
             "° пересекают 180-й меридиан: разрежьте растр по 180° (части восточнее — отдельным файлом).");
    }
}

Raster::~Raster() {
    // approx_ works through exact_, so it goes first, and the dataset last.
    if (approx_) GDALDestroyApproxTransformer(approx_);
    if (exact_) GDALDestroyGenImgProjTransformer(exact_);
    if (ds_) GDALClose(ds_);
}

// Pulling each edge in by the margin drops tiles that are barely touched: with an east edge of
// 31.0002 and a margin of 0.001, floor(30.9992) gives 30 and tile 31 is left out.
TileRange Raster::tiles(double margin) const {
    TileRange r;
    r.latMin = static_cast<int>(std::floor(south + margin));
    r.latMax = std::min(89, static_cast<int>(std::floor(north - margin)));
    r.lonMin = std::max(-180, static_cast<int>(std::floor(west + margin)));
    r.lonMax = std::min(179, static_cast<int>(std::floor(east - margin)));
    return r;
}

// Converts in place, so x and y lose their input. Forward uses the approximation, backward the
// exact transformer.
void Raster::transform(bool forward, int n, double* x, double* y, int* ok) const {
    std::vector<double> z(static_cast<std::size_t>(n), 0.0);
    if (forward) {
        GDALApproxTransform(approx_, FALSE, n, x, y, z.data(), ok);
        if (lonShift != 0)
            for (int i = 0; i < n; ++i) x[i] += lonShift;
    } else {
        // The shift is undone before GDAL sees the values: with lonShift −360, −170 becomes 190,
        // the raster's own longitude.
        if (lonShift != 0)
            for (int i = 0; i < n; ++i) x[i] -= lonShift;
        GDALGenImgProjTransform(exact_, TRUE, n, x, y, z.data(), ok);
    }
}

}  // namespace geodata

}  // namespace lks
