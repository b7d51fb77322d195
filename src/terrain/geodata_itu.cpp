// The fourteen ITU-R P.2001 digital maps from the ITU's package: the nine of
// sub-model 1 and the five only the full model reads.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "common/error.hpp"
#include "propagation/full_maps.hpp"
#include "propagation/itu_maps.hpp"
#include "terrain/geodata_detail.hpp"

namespace lks {

using namespace geodata;

namespace {

constexpr std::uint64_t kMapLimit = 64ull << 20;      // a map is about 0.5 MB
constexpr std::uint64_t kArchiveLimit = 2ull << 30;   // an archive inside the package
// Counts archives, not folders: one lying in a folder or given as the source is level 1, and
// nesting is followed down to level 4. Deeper archives are passed over without an error.
constexpr int kMaxDepth = 4;                          // archives inside archives

// A map's text and where it was found, a path or "archive:member", for use in messages.
struct Found {
    std::string text;
    std::string origin;
};

// The five maps of sub-models 3 and 4 with their checks.
struct FullModelMap {
    std::string name;  // "ITU/<file>"
    // A plain function pointer, so a lambda stored here cannot capture anything.
    void (*check)(std::string_view text, const std::string& origin);
};

// Since the lambda cannot capture g, the spacing comes from the table's first entry; the
// sporadic-E maps must therefore share one spacing.
std::vector<FullModelMap> fullModelMaps() {
    std::vector<FullModelMap> maps;
    for (const GridSpec& g : kSporadicEMapFiles)
        maps.push_back({g.fileName, [](std::string_view text, const std::string& origin) {
                            checkGridText(text, kSporadicEMapFiles[0].spacingDeg, origin);
                        }});
    maps.push_back({kTropoClimFile, checkTropoClimText});
    return maps;
}

// Collects the wanted maps from folders and nested archives into found, keyed by "ITU/<name>".
// Files are recognised by name alone, whatever their folder or letter case; their content is
// checked later by importItuMaps.
class Finder {
public:
    Finder() {
        for (const GridSpec& g : kGeoMapFiles) want(g.fileName);
        for (const FullModelMap& m : fullModelMaps()) want(m.name);
    }

    // Descends into subfolders with depth unchanged, as only archives raise it.
    void folder(const fs::path& dir, int depth) {
        std::vector<fs::path> entries;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
        if (ec) throw Error("Папка " + inQuotes(dir.string()) + " не читается: " + ec.message() + ".");
        // Folder order is unspecified; sorting makes the search, and so the origin kept for a
        // repeated map, the same on each run.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& p : entries) {
            if (fs::is_directory(p, ec)) {
                if (!fs::is_symlink(p, ec)) folder(p, depth);  // no loops through links
            } else if (fs::is_regular_file(p, ec)) {
                const std::string name = p.filename().string();
                if (auto w = wanted_.find(lower(name)); w != wanted_.end()) {
                    add(w->second, readFile(p), p.string());
                } else if (endsWithNoCase(name, ".zip") && depth < kMaxDepth) {
                    archive(ZipArchive::open(p), depth + 1);
                }
            }
        }
    }

    void archive(const ZipArchive& z, int depth) {
        const std::int64_t n = z.count();
        for (std::int64_t i = 0; i < n; ++i) {
            const std::string member = z.name(i);
            // A name ending in a slash is a folder entry, and an empty one is what name() returns
            // when libzip has none.
            if (member.empty() || member.back() == '/') continue;
            // Without a slash, find_last_of gives npos and npos + 1 is 0, so the whole name is
            // kept.
            const std::string base = member.substr(member.find_last_of('/') + 1);
            const std::string origin = z.label() + ":" + member;
            if (auto w = wanted_.find(lower(base)); w != wanted_.end()) {
                add(w->second, z.read(i, kMapLimit), origin);
            } else if (endsWithNoCase(base, ".zip") && depth < kMaxDepth) {
                // The inner archive is unpacked into memory and held until its search returns. Its
                // label is the origin, so paths chain: "a.zip:b.zip:map.txt".
                archive(ZipArchive::fromBytes(z.read(i, kArchiveLimit), origin), depth + 1);
            }
        }
    }

    std::map<std::string, Found> found;

private:
    std::map<std::string, std::string> wanted_;  // lower-case file name → "ITU/<name>"

    void want(const std::string& name) { wanted_[lower(name.substr(4))] = name; }  // after "ITU/"

    static std::string readFile(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::ostringstream ss;
        ss << f.rdbuf();
        // A file that cannot be opened leaves the stream failed without end of file, and is
        // reported here.
        if (!f && !f.eof()) throw Error("Файл " + inQuotes(p.string()) + " не читается.");
        return ss.str();
    }

    // A second copy with the same text is harmless and the first origin stays. Different text
    // throws, since nothing tells which of the two is right.
    void add(const std::string& name, std::string text, const std::string& origin) {
        auto it = found.find(name);
        if (it == found.end()) {
            found[name] = Found{std::move(text), origin};
        } else if (it->second.text != text) {
            throw Error("Карта " + name.substr(4) + " найдена дважды с разным содержимым: " + inQuotes(it->second.origin) +
                        " и " + inQuotes(origin) + ".");
        }
    }
};

}  // namespace

// Works in three stages: find the maps, check their text, then write. An error in the first two
// leaves the GeoData folder as it was.
std::vector<ItuMapFound> importItuMaps(const fs::path& source, const fs::path& geoData, const WriteFileFn& write,
                                       const ProgressFn& progress) {
    std::error_code ec;
    Finder finder;
    if (fs::is_directory(source, ec)) {
        finder.folder(source, 0);
    } else if (fs::is_regular_file(source, ec)) {
        finder.archive(ZipArchive::open(source), 1);
    } else {
        throw Error("Нет файла или папки " + inQuotes(source.string()) + ".");
    }

    // Gathers the names of the absent maps first, so one message lists them together.
    std::string missing;
    for (const GridSpec& g : kGeoMapFiles)
        if (!finder.found.count(g.fileName)) missing += (missing.empty() ? "" : ", ") + std::string(g.fileName).substr(4);
    if (!missing.empty())
        throw Error("В " + inQuotes(source.string()) + " нет карт МСЭ: " + missing + ". Ничего не записано.");

    for (const GridSpec& g : kGeoMapFiles) {
        const Found& f = finder.found.at(g.fileName);
        try {
            checkGridText(f.text, g.spacingDeg, f.origin);
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + ". Ничего не записано.");
        }
    }
    // The full model's maps are taken when the package has them.
    std::vector<std::string> names;
    for (const GridSpec& g : kGeoMapFiles) names.push_back(g.fileName);
    for (const FullModelMap& m : fullModelMaps()) {
        auto it = finder.found.find(m.name);
        // A map of the full model may be absent, but one that is present and malformed stops the
        // whole import.
        if (it == finder.found.end()) continue;
        try {
            m.check(it->second.text, it->second.origin);
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + ". Ничего не записано.");
        }
        names.push_back(m.name);
    }

    // Comes after the checks, so a rejected package creates no folder.
    const fs::path dir = prepareFolder(geoData, "ITU");
    std::vector<ItuMapFound> out;
    std::size_t done = 0;
    for (const std::string& name : names) {
        // at() finds its entry for each name, because names holds only maps already seen in found.
        const Found& f = finder.found.at(name);
        write(dir / name.substr(4), f.text);
        out.push_back({name, f.origin});
        // Asked after the write: cancelling keeps the maps written so far, including this one.
        if (progress && !progress(++done, names.size())) throw Error("Запись карт МСЭ прервана.");
    }
    return out;
}

}  // namespace lks
