#include "files/batch_csv.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "files/initial_data_file.hpp"
#include "link/result_fields.hpp"
#include "terrain/view_area.hpp"

namespace lks {

namespace {

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits the text into records; a quoted field may hold line breaks.
std::vector<std::string> csvRecords(std::string_view text) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool blankRecord(const std::string& r) {
    return std::all_of(r.begin(), r.end(), [](char c) { return c == ' ' || c == '\t' || c == ','; });
}

struct Row {
    const std::vector<std::string>& fields;
    const std::map<std::string, std::size_t>& columns;

    bool has(const std::string& col) const { return columns.count(col) != 0; }
    std::string text(const std::string& col) const {
        auto it = columns.find(col);
        if (it == columns.end() || it->second >= fields.size()) return {};
        return trim(fields[it->second]);
    }
    double number(const std::string& col) const {
        const std::string t = text(col);
        const auto v = parseStrict(t);
        if (!v || !std::isfinite(*v)) throw Error("Столбец " + col + ": «" + t + "» не является числом");
        return *v;
    }
};

std::uint8_t parseSeason(const std::string& t) {
    const std::string s = lower(t);
    if (s == "0" || s == "summer" || s == "лето") return 0;
    if (s == "1" || s == "winter" || s == "зима") return 1;
    throw Error("Столбец season: «" + t + "» (0 или summer — лето, 1 или winter — зима)");
}

std::string parsePolarization(const std::string& t) {
    if (t == "V" || t == "v") return "V";
    if (t == "H" || t == "h") return "H";
    throw Error("Столбец polarization: «" + t + "» (V или H)");
}

int parseZoom(const Row& row) {
    if (!row.has("zoom") || row.text("zoom").empty()) return kBatchDefaultZoom;
    const double z = row.number("zoom");
    if (z != std::floor(z) || z < 0 || z > 30) throw Error("Столбец zoom: целое число от 0 до 30");
    return static_cast<int>(z);
}

VisibleArea viewOf(const InitialData& id) {
    return visibleArea(id.mapZoom, (id.station[1].lat + id.station[2].lat) / 2,
                       (id.station[1].lon + id.station[2].lon) / 2);
}

void fromColumns(const Row& row, BatchLink& link) {
    InitialData& id = link.id;
    id.mapZoom = parseZoom(row);
    for (int s = 1; s <= 2; ++s) {
        const std::string k = std::to_string(s);
        StationParams& p = id.station[s];
        p.lat = row.number("lat" + k);
        p.lon = row.number("lon" + k);
        p.freqGHz = row.number("freq" + k);
        p.txPowerDbm = row.number("power" + k);
        p.antHeightM = row.number("height" + k);
        p.antGainDbi = row.number("gain" + k);
        p.sensitivityDbm = row.number("sens" + k);
    }
    id.availabilityPct = row.number("availability");
    id.polarization = parsePolarization(row.text("polarization"));
    id.season = parseSeason(row.text("season"));
}

}  // namespace

std::vector<std::string> splitCsvRecord(std::string_view line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    out.back() += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                out.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::string csvField(std::string_view t) {
    if (t.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(t);
    std::string o = "\"";
    for (char c : t) {
        if (c == '"') o += '"';
        o += c;
    }
    return o + "\"";
}

BatchInput readBatchCsv(std::string_view text, const std::filesystem::path& baseDir, std::size_t shardIndex,
                        std::size_t shardCount) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> records = csvRecords(text);
    std::size_t first = 0;
    while (first < records.size() && blankRecord(records[first])) ++first;
    if (first == records.size()) throw Error("Файл трасс пуст: нет строки заголовка");

    std::map<std::string, std::size_t> columns;
    const auto header = splitCsvRecord(records[first]);
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string name = lower(trim(header[k]));
        if (name.empty()) continue;
        if (!columns.emplace(name, k).second) throw Error("Столбец «" + name + "» повторяется в заголовке");
    }
    const bool hasDat = columns.count("dat") != 0;
    std::vector<std::string> missing;
    for (const char* c : kBatchLinkColumns)
        if (!columns.count(c)) missing.emplace_back(c);
    if (!hasDat && !missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
        throw Error("В заголовке нет столбца dat и нет столбцов трассы: " + list);
    }

    BatchInput in;
    std::size_t index = 0;
    for (std::size_t r = first + 1; r < records.size(); ++r) {
        if (blankRecord(records[r])) continue;
        const std::size_t rowIndex = index++;
        if (shardCount > 1 && rowIndex % shardCount != shardIndex) continue;
        const auto fields = splitCsvRecord(records[r]);
        const Row row{fields, columns};
        BatchLink link;
        link.name = row.text("name");
        try {
            const std::string dat = hasDat ? row.text("dat") : std::string();
            if (!dat.empty()) {
                std::filesystem::path p(dat);
                if (p.is_relative()) p = baseDir / p;
                if (link.name.empty()) link.name = dat;
                in.datFiles.push_back(p);
                readInitialDataFile(p, link.id);
            } else {
                if (!missing.empty()) throw Error("Строка без файла dat, а столбцов трассы в заголовке нет");
                fromColumns(row, link);
                link.id.stationName = {"", link.name, link.name};
            }
            link.area = viewOf(link.id);
        } catch (const std::exception& e) {
            link.error = e.what();
        }
        in.links.push_back(std::move(link));
        in.rows.push_back(rowIndex);
    }
    return in;
}

std::string batchResultsHeader() {
    std::string h = "row,name";
    for (const ResultField& f : resultFields())
        for (const std::string& column : batchColumns(f)) h += "," + column;
    return h + ",samplesOutsideArea,warnings,error\r\n";
}

std::string batchResultsRow(std::size_t row, const std::string& name, const BatchOutcome& o) {
    std::string line = std::to_string(row) + "," + csvField(name);
    for (const ResultField& f : resultFields()) {
        const std::size_t columns = batchColumns(f).size();
        for (std::size_t k = 0; k < columns; ++k) {
            line += ',';
            if (o.ok) line += formatRoundTrip(batchValue(f, o.results, static_cast<int>(k)));
        }
    }
    // What lks-calc link warns about: the count of profile samples outside
    // the loaded area and every warning's text.
    line += ',';
    if (o.ok) line += std::to_string(o.samplesOutsideArea);
    std::string warnings;
    for (const LinkWarning& w : o.warnings) warnings += (warnings.empty() ? "" : " ") + w.text;
    line += "," + csvField(warnings);
    std::string err = o.error;
    if (!o.ok && err.empty()) err = "Не рассчитано: расчет остановлен";
    return line + "," + csvField(err) + "\r\n";
}

std::string mergeBatchResults(const std::vector<std::string>& parts, const std::vector<std::string>& labels,
                              std::vector<std::size_t>* missing) {
    std::string header = batchResultsHeader();
    header.resize(header.size() - 2);  // without its CR LF
    struct Record {
        std::size_t row;
        std::size_t part;
        std::string text;
    };
    std::vector<Record> records;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::string label = p < labels.size() ? labels[p] : std::to_string(p);
        std::vector<std::string> recs = csvRecords(parts[p]);
        if (recs.empty() || recs[0] != header)
            throw Error("Файл «" + label + "» не является файлом результатов lks-calc batch этой версии: другой заголовок");
        for (std::size_t k = 1; k < recs.size(); ++k) {
            if (recs[k].empty()) continue;
            const std::string first = splitCsvRecord(recs[k]).front();
            const bool digits = !first.empty() && first.size() <= 18 &&
                                std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits)
                throw Error("Файл «" + label + "», запись " + std::to_string(k + 1) + ": нет номера строки (row): «" +
                            first.substr(0, 40) + "»");
            records.push_back({static_cast<std::size_t>(std::stoull(first)), p, std::move(recs[k])});
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.row < b.row; });
    std::string out = header + "\r\n";
    std::size_t expect = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        if (k > 0 && records[k - 1].row == r.row) {
            const std::size_t a = records[k - 1].part;
            throw Error("Строка " + std::to_string(r.row) + " есть и в «" + (a < labels.size() ? labels[a] : "") +
                        "», и в «" + (r.part < labels.size() ? labels[r.part] : "") + "»");
        }
        for (; expect < r.row; ++expect)
            if (missing) missing->push_back(expect);
        expect = r.row + 1;
        out += r.text;
        out += "\r\n";
    }
    return out;
}

}  // namespace lks
