/*
 * Reads radio catalogues from CSV text, joins them and picks configurations from them. Parsing
 * groups the rows into configurations by radio and channel width, then orders and checks the modes
 * of each one. Loading starts from the shipped file and lets the user's file override it through
 * addToCatalogue. The lookups work on the finished vector and compare names and widths exactly.
 * Bad data ends in an lks::Error whose text is built to show the place in the file.
 */
#include "files/radio_catalogue.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "common/error.hpp"
#include "common/input_file.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "files/batch_csv.hpp"

namespace lks {

namespace {

// 16 × 1048576 = 16777216 bytes; the error text in readRadioCatalogue states the same limit in
// words.
constexpr std::size_t kMaxCatalogueBytes = std::size_t{16} << 20;

// loOpen excludes lo itself, while hi is allowed in each range. The text goes into the error
// message as it is, so it has to change together with the numbers.
struct Range {
    const char* column;
    double lo, hi;
    bool loOpen;
    const char* text;
};

// What a value may be.
constexpr Range kRanges[] = {
    {"minGHz", 0, 1000, true, "больше 0 и не больше 1000"},
    {"maxGHz", 0, 1000, true, "больше 0 и не больше 1000"},
    {"channelMHz", 0, 10000, true, "больше 0 и не больше 10000"},
    {"capacityMbps", 0, 1e6, true, "больше 0 и не больше 1000000"},
    {"txPowerDbm", -100, 100, false, "от -100 до 100"},
    {"thresholdDbm", -200, 0, false, "от -200 до 0"},
};

}  // namespace

// The first pass checks each row by itself and against the earlier rows of its configuration. The
// second pass sorts the modes and compares thresholds, which is possible only when the whole file
// has been seen.
RadioCatalogue parseRadioCatalogue(std::string_view text, const std::string& label) {
    const CsvLines csv = readCsvLines(text, kRadioCatalogueColumns);
    const std::string file = "Каталог радио «" + label + "»";
    const CsvHeader header = readCsvHeader(csv, kRadioCatalogueColumns, file);
    const CsvLine& head = csv.records[header.record];

    RadioCatalogue out;
    // Maps (radio, channel width) to a position in out. Positions stay valid when the vector
    // grows, where pointers would not. The width is compared as a number, so rows with 28 and 28.0
    // belong to one configuration.
    std::map<std::pair<std::string, double>, std::size_t> index;
    // Per configuration, beside its modes: each mode's lines in the file, and
    // its modes by name and by capacity, so that a row is checked at once.
    struct Seen {
        // lines[m] belongs to modes[m] in file order, which holds until the modes are sorted at
        // the end.
        std::vector<std::string> lines;
        std::unordered_map<std::string, std::size_t> byName;
        std::unordered_map<double, std::size_t> byCapacity;
    };
    // seen[k] describes out[k]; the two vectors must grow together.
    std::vector<Seen> seen;
    for (std::size_t r = header.record + 1; r < csv.records.size(); ++r) {
        const CsvLine& rec = csv.records[r];
        // A comment whose quote opened a field took the lines after it in.
        if (csvCommentOrBlank(rec.raw) && rec.firstLine != rec.lastLine)
            throw Error(file + ", строки " + std::to_string(rec.firstLine) + "–" + std::to_string(rec.lastLine) +
                        ": комментарий с кавычкой в начале поля захватил следующие строки (кавычку в комментарии "
                        "ставьте не после запятой)");
        // Comments are skipped before the field count is compared, since a comment may hold any
        // number of separators.
        if (csvCommentOrBlank(rec.raw)) continue;
        // A quoted field may contain line breaks, so one record can cover several lines and is
        // then reported as a span such as 12–13.
        const std::string lines = rec.firstLine == rec.lastLine
                                      ? std::to_string(rec.firstLine)
                                      : std::to_string(rec.firstLine) + "–" + std::to_string(rec.lastLine);
        const std::string at =
            file + ", " + (rec.firstLine == rec.lastLine ? "строка " : "строки ") + lines + ": ";
        // Cells shifted by a missing or extra separator fall under other columns: none is read.
        if (rec.fields.size() != head.fields.size())
            throw Error(at + fieldCountText(rec.fields.size()) + ", в заголовке " + std::to_string(head.fields.size()));
        // Finds the cell through the header, so the columns may stand in any order. Inside the
        // loop this name hides the parameter with the whole catalogue text.
        auto text = [&](const char* col) {
            const std::size_t k = header.columns.at(asciiLower(col));
            return k < rec.fields.size() ? trimBlanks(rec.fields[k]) : std::string();
        };
        // The limits are found by column name; a numeric column without an entry in kRanges would
        // be checked only for being finite. For example, 0 is refused for channelMHz, whose lower
        // end is open, but accepted for thresholdDbm, whose upper end is 0.
        auto number = [&](const char* col) {
            const std::string t = text(col);
            const auto v = parseCsvNumber(t, csv.separator);
            if (!v || !std::isfinite(*v)) throw Error(at + "столбец " + col + ": «" + t + "» не является числом");
            for (const Range& range : kRanges)
                if (std::string_view(range.column) == col &&
                    !((range.loOpen ? *v > range.lo : *v >= range.lo) && *v <= range.hi))
                    throw Error(at + "столбец " + col + " = " + t + ": допустимо " + range.text);
            return *v;
        };
        RadioConfiguration c;
        c.radio = text("radio");
        if (c.radio.empty()) throw Error(at + "пустое имя радио (столбец radio)");
        c.minGHz = number("minGHz");
        c.maxGHz = number("maxGHz");
        // Equal limits are refused as well: a band must have some width.
        if (!(c.maxGHz > c.minGHz)) throw Error(at + "maxGHz должно быть больше minGHz");
        c.channelMHz = number("channelMHz");
        RadioMode m;
        m.name = text("mode");
        if (m.name.empty()) throw Error(at + "пустое имя режима (столбец mode)");
        m.capacityMbps = number("capacityMbps");
        m.txPowerDbm = number("txPowerDbm");
        m.thresholdDbm = number("thresholdDbm");
        // The name is stored as one line of an initial-data file.
        if (c.radio.find_first_of("\r\n") != std::string::npos)
            throw Error(at + "имя радио с переводом строки (столбец radio)");

        const auto key = std::make_pair(c.radio, c.channelMHz);
        auto it = index.find(key);
        if (it == index.end()) {
            it = index.emplace(key, out.size()).first;
            out.push_back(c);
            seen.emplace_back();
        }
        // Both references are taken after the push_back above, which may move the elements of the
        // vectors.
        RadioConfiguration& cfg = out[it->second];
        Seen& modes = seen[it->second];
        // The band of the first row is the reference for the later ones. For the row that has just
        // created the configuration the comparison holds trivially.
        if (cfg.minGHz != c.minGHz || cfg.maxGHz != c.maxGHz)
            throw Error(at + "у конфигурации " + configurationName(cfg) + " другой диапазон (" +
                        formatGeneral(cfg.minGHz) + "–" + formatGeneral(cfg.maxGHz) + " ГГц выше)");
        if (modes.byName.count(m.name))
            throw Error(at + "режим «" + m.name + "» конфигурации " + configurationName(cfg) + " повторяется");
        // Distinct capacities also make the later sort unambiguous, as std::sort does not keep the
        // order of equal elements.
        if (const auto same = modes.byCapacity.find(m.capacityMbps); same != modes.byCapacity.end())
            throw Error(at + "у режимов «" + cfg.modes[same->second].name + "» и «" + m.name + "» конфигурации " +
                        configurationName(cfg) + " одна пропускная способность");
        // The current size is the index the mode is about to get, so both maps are filled before
        // the push_back. The name must also be copied before m is moved from.
        modes.byName.emplace(m.name, cfg.modes.size());
        modes.byCapacity.emplace(m.capacityMbps, cfg.modes.size());
        modes.lines.push_back(lines);
        cfg.modes.push_back(std::move(m));
    }
    // Modes by rising capacity; a faster mode needs at least the signal of a
    // slower one (else the time in each mode would mean nothing).
    for (std::size_t k = 0; k < out.size(); ++k) {
        RadioConfiguration& c = out[k];
        // Positions are sorted instead of the modes, so that seen[k].lines can still be used for
        // the error. Capacities 200, 50, 100 in the file give the order 1, 2, 0.
        std::vector<std::size_t> order(c.modes.size());
        for (std::size_t m = 0; m < order.size(); ++m) order[m] = m;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return c.modes[a].capacityMbps < c.modes[b].capacityMbps;
        });
        for (std::size_t m = 1; m < order.size(); ++m) {
            const RadioMode& slow = c.modes[order[m - 1]];
            const RadioMode& fast = c.modes[order[m]];
            // Comparing neighbours is enough, because thresholds that never fall from one mode to
            // the next never fall over the whole list. Equal thresholds pass. With 50 Mbit/s at
            // -85 dBm, a 100 Mbit/s mode at -82 is accepted and one at -88 is refused.
            if (fast.thresholdDbm < slow.thresholdDbm) {
                // The two lines in the file's order.
                std::size_t first = order[m - 1], second = order[m];
                if (first > second) std::swap(first, second);
                throw Error(file + ", строки " + seen[k].lines[first] + " и " + seen[k].lines[second] +
                            ": у конфигурации " + configurationName(c) + " режим «" + fast.name +
                            "» быстрее режима «" + slow.name + "» (" + formatGeneral(fast.capacityMbps) + " против " +
                            formatGeneral(slow.capacityMbps) + " Мбит/с), а порог чувствительности у него ниже (" +
                            formatGeneral(fast.thresholdDbm) + " против " + formatGeneral(slow.thresholdDbm) +
                            " дБм)");
            }
        }
        std::vector<RadioMode> sorted;
        sorted.reserve(order.size());
        // Moving starts only after the checks, because the error text reads the names from
        // c.modes.
        for (std::size_t m : order) sorted.push_back(std::move(c.modes[m]));
        c.modes = std::move(sorted);
    }
    return out;
}

RadioCatalogue readRadioCatalogue(const std::filesystem::path& path) {
    // The extra byte lets the size test below tell a file over the limit from one exactly at it.
    const std::string text = readInputFile(path, kMaxCatalogueBytes + 1);
    if (text.size() > kMaxCatalogueBytes)
        throw Error("Каталог радио «" + path.string() + "» больше 16 МБ");
    return parseRadioCatalogue(text, path.string());
}

RadioCatalogue loadRadioCatalogue(const std::filesystem::path& programDir, const std::filesystem::path& userFile,
                                  bool withShipped) {
    // Without the shipped file the catalogue starts empty, so the result is the user's file alone,
    // or nothing when that path is empty too.
    RadioCatalogue c;
    if (withShipped) {
        // Normalising removes the ".." from the path shown in errors: /opt/bin becomes
        // /opt/share/lks/radios.csv.
        const std::filesystem::path shipped = defaultRadioCataloguePath(programDir).lexically_normal();
        // With the error_code overload a failed status query counts as a missing file and gives
        // the message below, not a filesystem_error.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(shipped, ec)) throw Error("Каталог радио не найден: " + shipped.string());
        c = readRadioCatalogue(shipped);
    }
    if (!userFile.empty()) addToCatalogue(c, readRadioCatalogue(userFile));
    return c;
}

void addToCatalogue(RadioCatalogue& base, const RadioCatalogue& added) {
    for (const RadioConfiguration& c : added) {
        auto same = std::find_if(base.begin(), base.end(), [&](const RadioConfiguration& b) {
            return b.radio == c.radio && b.channelMHz == c.channelMHz;
        });
        // The whole configuration is replaced at its old position, and its modes are not merged. A
        // mode that only the base had is therefore gone afterwards.
        if (same != base.end()) *same = c;
        else base.push_back(c);
    }
}

RadioCatalogue configurationsFor(const RadioCatalogue& c, const std::vector<double>& freqGHz) {
    RadioCatalogue out;
    // all_of is true for an empty list, so without frequencies the whole catalogue is returned.
    for (const RadioConfiguration& r : c)
        if (std::all_of(freqGHz.begin(), freqGHz.end(), [&](double f) { return r.covers(f); })) out.push_back(r);
    return out;
}

const RadioConfiguration& findRadioConfiguration(const RadioCatalogue& c, const std::string& radio,
                                                 std::optional<double> channelMHz,
                                                 const std::vector<double>& freqGHz) {
    // Pointers into c are collected, and the returned reference points there too, so it is valid
    // only while the catalogue lives unchanged.
    std::vector<const RadioConfiguration*> named;
    for (const RadioConfiguration& r : c)
        if (r.radio == radio && (!channelMHz || r.channelMHz == *channelMHz)) named.push_back(&r);
    const std::string what = "«" + radio + "»" + (channelMHz ? ", " + formatGeneral(*channelMHz) + " МГц" : "");
    if (named.empty()) throw Error("В каталоге радио нет конфигурации " + what);
    // A single match is returned without looking at its band. The frequencies serve only to choose
    // between several matches, and storedRadioConfiguration checks the band afterwards.
    if (named.size() == 1) return *named.front();
    std::vector<const RadioConfiguration*> fitting;
    for (const RadioConfiguration* r : named)
        if (std::all_of(freqGHz.begin(), freqGHz.end(), [&](double f) { return r->covers(f); })) fitting.push_back(r);
    // Two widths of which only one covers the frequencies are settled here. With an empty
    // frequency list every candidate fits, so the choice stays open and the error follows.
    if (fitting.size() == 1) return *fitting.front();
    // Lists the widths of all configurations with this name, including those whose band does not
    // fit.
    std::string widths;
    for (const RadioConfiguration* r : named) widths += (widths.empty() ? "" : ", ") + formatGeneral(r->channelMHz);
    throw Error("У радио " + what + " несколько конфигураций (ширина канала " + widths +
                " МГц): выберите ширину канала");
}

std::filesystem::path defaultRadioCataloguePath(const std::filesystem::path& programDir) {
    return programDir / ".." / "share" / "lks" / kDefaultRadioCatalogueName;
}

RadioConfiguration storedRadioConfiguration(const RadioCatalogue& c, const InitialData& id, const std::string& file) {
    // Errors from the lookup and from the check both get the file name in front. The result is
    // returned by value, so it does not depend on the catalogue's lifetime.
    try {
        const RadioConfiguration& r = findRadioConfiguration(c, id.radio.value().radio, id.radio->channelMHz,
                                                             {id.station[1].freqGHz, id.station[2].freqGHz});
        checkRadioConfiguration(r, id);
        return r;
    } catch (const Error& e) {
        throw Error("Файл \"" + file + "\", радио, выбранное для трассы: " + e.what());
    }
}

}  // namespace lks
