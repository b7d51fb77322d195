/*
 * Turns the rows of an antenna CSV into CatalogueAntenna records and computes gains from them.
 * parseAntennaCatalogue checks each row and resolves pattern paths but opens no pattern file;
 * readAntennaCatalogue calls it, then loads the patterns into the same records. antennaGain needs
 * that second step for a row of kind file and throws without it, while reference rows work
 * straight from the parser. Errors carry the row's line, which is kept in the record so that the
 * later loading step can name it too.
 */
#include "files/antenna_catalogue.hpp"

#include <cmath>
#include <map>

#include "common/error.hpp"
#include "common/input_file.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "files/antenna_files.hpp"
#include "files/batch_csv.hpp"

namespace lks {

namespace {

constexpr std::size_t kMaxCatalogueBytes = std::size_t{16} << 20;

// nullopt is not an error: the caller then takes the text as a file name. "ITU-R F.699" loses its
// prefix and matches as "f.699".
std::optional<AntennaPatternKind> referenceKind(std::string name) {
    name = asciiLower(name);
    if (name.rfind("itu-r ", 0) == 0) name = trimBlanks(std::string_view(name).substr(6));
    if (name == "f.699" || name == "f699") return AntennaPatternKind::f699;
    if (name == "f.1245" || name == "f1245") return AntennaPatternKind::f1245;
    return std::nullopt;
}

}  // namespace

AntennaCatalogue parseAntennaCatalogue(std::string_view text, const std::string& label,
                                       const std::filesystem::path& baseDir) {
    const CsvLines csv = readCsvLines(text, kAntennaCatalogueColumns);
    const std::string file = "Каталог антенн «" + label + "»";
    const CsvHeader header = readCsvHeader(csv, kAntennaCatalogueColumns, file);
    const CsvLine& head = csv.records[header.record];

    AntennaCatalogue out;
    std::map<std::string, std::size_t> byName;
    for (std::size_t r = header.record + 1; r < csv.records.size(); ++r) {
        const CsvLine& rec = csv.records[r];
        // A one-line comment or blank row is skipped. A comment record spanning several lines
        // means an opening quote in it has swallowed the rows below, so it is refused rather than
        // losing those antennas silently.
        if (csvCommentOrBlank(rec.raw) && rec.firstLine == rec.lastLine) continue;
        const std::string at = file + ", строка " + std::to_string(rec.firstLine) + ": ";
        if (csvCommentOrBlank(rec.raw))
            throw Error(at + "комментарий с кавычкой в начале поля захватил следующие строки");
        // Must come before the first cell(), which indexes this row's fields by the header's
        // column positions.
        if (rec.fields.size() != head.fields.size())
            throw Error(at + fieldCountText(rec.fields.size()) + ", в заголовке " + std::to_string(head.fields.size()));
        auto cell = [&](const char* col) { return trimBlanks(rec.fields[header.columns.at(asciiLower(col))]); };
        // `range` is only the wording of the message, so it has to change together with lo, hi and
        // loOpen.
        auto number = [&](const char* col, double lo, double hi, bool loOpen, const char* range) {
            const std::string t = cell(col);
            const auto v = parseCsvNumber(t, csv.separator);
            if (!v || !std::isfinite(*v))
                throw Error(at + "столбец " + col + ": «" + clippedForMessage(t) + "» не является числом");
            if (!((loOpen ? *v > lo : *v >= lo) && *v <= hi))
                throw Error(at + "столбец " + col + " = " + t + ": допустимо " + range);
            return *v;
        };
        CatalogueAntenna a;
        a.line = rec.firstLine;
        a.antenna = cell("antenna");
        if (a.antenna.empty()) throw Error(at + "пустое имя антенны (столбец antenna)");
        // A quoted field may hold a line break, and trimBlanks strips only spaces and tabs.
        if (a.antenna.find_first_of("\r\n") != std::string::npos)
            throw Error(at + "имя антенны с переводом строки (столбец antenna)");
        // Names are compared exactly, as in findAntenna: "A1" and "a1" are two antennas.
        if (const auto same = byName.find(a.antenna); same != byName.end())
            throw Error(at + "антенна «" + a.antenna + "» уже описана в строке " +
                        std::to_string(out[same->second].line));
        a.minGHz = number("minGHz", 0, 1000, true, "больше 0 и не больше 1000");
        a.maxGHz = number("maxGHz", 0, 1000, true, "больше 0 и не больше 1000");
        if (!(a.maxGHz > a.minGHz)) throw Error(at + "maxGHz должно быть больше minGHz");
        a.gainDbi = number("gainDbi", -20, 80, false, "от -20 до 80");
        const std::string pattern = cell("pattern");
        if (pattern.empty()) throw Error(at + "пустой столбец pattern: укажите F.699, F.1245 или файл диаграммы");
        if (const auto kind = referenceKind(pattern)) {
            a.kind = *kind;
        } else {
            a.kind = AntennaPatternKind::file;
            const std::filesystem::path p(pattern);
            a.patternFile = p.is_absolute() ? p : baseDir / p;
        }
        // out.size() is the index the next push_back fills. The name is copied here before the
        // move empties `a`.
        byName.emplace(a.antenna, out.size());
        out.push_back(std::move(a));
    }
    return out;
}

// All rows are parsed before the first pattern file is opened, so a bad row is reported ahead of a
// bad pattern file. For a bare file name parent_path() is empty and relative patterns resolve
// against the current directory.
AntennaCatalogue readAntennaCatalogue(const std::filesystem::path& path) {
    const std::string text = readInputFile(path, kMaxCatalogueBytes + 1);
    if (text.size() > kMaxCatalogueBytes) throw Error("Каталог антенн «" + path.string() + "» больше 16 МБ");
    AntennaCatalogue c = parseAntennaCatalogue(text, path.string(), path.parent_path());
    // Rows sharing a pattern file read it once. The key is normalised as text, so "x/../a.msi" and
    // "a.msi" meet, but links are not followed.
    std::map<std::filesystem::path, MeasuredPattern> read;
    for (CatalogueAntenna& a : c) {
        if (a.kind != AntennaPatternKind::file) continue;
        const std::filesystem::path key = a.patternFile.lexically_normal();
        auto it = read.find(key);
        if (it == read.end()) {
            try {
                it = read.emplace(key, readAntennaPatternFile(key)).first;
            } catch (const Error& e) {
                throw Error("Каталог антенн «" + path.string() + "», строка " + std::to_string(a.line) + ": " +
                            e.what());
            }
        }
        a.pattern = it->second;
    }
    return c;
}

// The pointer points into `c` and holds only while the catalogue lives and is not resized.
const CatalogueAntenna* findAntenna(const AntennaCatalogue& c, const std::string& antenna) {
    for (const CatalogueAntenna& a : c)
        if (a.antenna == antenna) return &a;
    return nullptr;
}

// A file pattern uses azimuth and elevation and ignores offAxisDeg; a reference pattern does the
// reverse.
AntennaGain antennaGain(const CatalogueAntenna& a, double freqGHz, double offAxisDeg, double azimuthDeg,
                        double elevationDeg, bool crossPolar) {
    AntennaGain out;
    out.frequencyOutsideRange = !a.covers(freqGHz);
    if (a.kind == AntennaPatternKind::file) {
        if (!a.pattern)
            throw Error("Диаграмма антенны «" + a.antenna + "» не прочитана из файла " + a.patternFile.string());
        const MeasuredPattern& m = *a.pattern;
        const PatternGain g = measuredGain(m, azimuthDeg, elevationDeg, crossPolar, freqGHz * 1000);
        // The file's drop below its own peak is applied to the catalogue gain: 40 dBi here, a file
        // peak of 38 and a file value of 28 give 40 − (38 − 28) = 30 dBi.
        out.gainDbi = a.gainDbi - (m.gainDbi - g.gainDbi);
        out.clamped = g.clamped;
        const std::optional<double> xpd = measuredXpdDb(m, freqGHz * 1000);
        out.xpdFromFile = xpd.has_value();
        // The fallback follows the catalogue's gain, not the file's. It is reported but not
        // subtracted here, since measuredGain was already told crossPolar.
        out.xpdDb = xpd ? *xpd : defaultXpdDb(a.gainDbi);
        return out;
    }
    const ReferencePatternParams p =
        a.kind == AntennaPatternKind::f1245 ? f1245Params(a.gainDbi, freqGHz) : f699Params(a.gainDbi, freqGHz);
    const ReferenceGain g = a.kind == AntennaPatternKind::f1245 ? f1245Gain(p, offAxisDeg) : f699Gain(p, offAxisDeg);
    out.xpdDb = defaultXpdDb(a.gainDbi);
    out.gainDbi = g.gainDbi - (crossPolar ? out.xpdDb : 0);
    // Either the catalogue band or the reference pattern's own limits can raise the flag.
    out.frequencyOutsideRange = out.frequencyOutsideRange || p.frequencyOutsideRange;
    out.reference = p;
    return out;
}

}  // namespace lks
