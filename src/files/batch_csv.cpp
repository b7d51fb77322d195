#include "files/batch_csv.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "files/initial_data_file.hpp"
#include "link/result_fields.hpp"
#include "terrain/view_area.hpp"

namespace lks {

namespace {


// One CSV record read from `text` at `pos`: its fields, how far it goes and
// where it ends. A double quote opens a quoted field only as the first
// character of the field (blanks before it allowed); anywhere else it is text,
// as spreadsheets and Python's csv module read `Dish 24" north`.
struct CsvRecord {
    std::string_view raw;  // the record's text, without its line end
    std::vector<std::string> fields;
    std::size_t firstLine = 0, lastLine = 0;  // lines of the text, from 1
    bool lineEnd = false;                     // a line end follows it
};

struct CsvText {
    std::vector<CsvRecord> records;
    std::size_t unclosedQuoteLine = 0;  // line of a quoted field still open at the end; 0: none
};

CsvText parseCsv(std::string_view text) {
    CsvText out;
    std::size_t i = 0, line = 1;
    while (i < text.size()) {
        CsvRecord rec;
        rec.firstLine = line;
        const std::size_t start = i;
        rec.fields.emplace_back();
        bool quoted = false, fieldStart = true;
        std::size_t quoteLine = 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        rec.fields.back() += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                    continue;
                }
                if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++line;
                rec.fields.back() += c;
                continue;
            }
            if (c == '\n' || c == '\r') break;
            if (c == ',') {
                rec.fields.emplace_back();
                fieldStart = true;
                continue;
            }
            if (c == '"' && fieldStart) {
                rec.fields.back().clear();  // blanks before the opening quote
                quoted = true;
                fieldStart = false;
                quoteLine = line;
                continue;
            }
            if (c != ' ' && c != '\t') fieldStart = false;
            rec.fields.back() += c;
        }
        if (quoted) out.unclosedQuoteLine = quoteLine;
        rec.raw = text.substr(start, i - start);
        rec.lastLine = line;
        if (i < text.size()) {
            rec.lineEnd = true;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            ++line;
        }
        out.records.push_back(std::move(rec));
    }
    return out;
}

bool blankRecord(std::string_view r) {
    return std::all_of(r.begin(), r.end(), [](char c) { return c == ' ' || c == '\t' || c == ','; });
}

std::string_view withoutBom(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

std::string lines(std::size_t first, std::size_t last) {
    return first == last ? "строка " + std::to_string(first)
                         : "строки " + std::to_string(first) + "–" + std::to_string(last);
}

// FNV-1a, 64 bits.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

constexpr std::string_view kFingerprintStart = "# lks-calc batch; links file FNV-1a ";

struct Row {
    const std::vector<std::string>& fields;
    const std::map<std::string, std::size_t>& columns;

    bool has(const std::string& col) const { return columns.count(col) != 0; }
    std::string text(const std::string& col) const {
        auto it = columns.find(col);
        if (it == columns.end() || it->second >= fields.size()) return {};
        return trimBlanks(fields[it->second]);
    }
    double number(const std::string& col) const {
        const std::string t = text(col);
        const auto v = parseStrict(t);
        if (!v || !std::isfinite(*v)) throw Error("Столбец " + col + ": «" + t + "» не является числом");
        return *v;
    }
};

std::uint8_t parseSeason(const std::string& t) {
    const std::string s = asciiLower(t);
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
    CsvText csv = parseCsv(line);
    if (csv.records.empty()) return {std::string()};
    return std::move(csv.records.front().fields);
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
    text = withoutBom(text);
    const CsvText csv = parseCsv(text);
    if (csv.unclosedQuoteLine != 0)
        throw Error("Файл трасс, строка " + std::to_string(csv.unclosedQuoteLine) +
                    ": поле открыто кавычкой и не закрыто до конца файла (кавычка внутри поля в кавычках "
                    "пишется дважды: \"\")");
    const std::vector<CsvRecord>& records = csv.records;
    std::size_t first = 0;
    while (first < records.size() && blankRecord(records[first].raw)) ++first;
    if (first == records.size()) throw Error("Файл трасс пуст: нет строки заголовка");

    std::map<std::string, std::size_t> columns;
    const std::vector<std::string>& header = records[first].fields;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string name = asciiLower(trimBlanks(header[k]));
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

    // A quoted field over several lines that leaves its record with another
    // count of fields than the header is a quote left open, which took the
    // rows after it in: refused, since rows would vanish.
    for (std::size_t r = first + 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        if (rec.firstLine != rec.lastLine && rec.fields.size() != header.size())
            throw Error("Файл трасс, " + lines(rec.firstLine, rec.lastLine) +
                        ": одна запись из нескольких строк (поле открыто кавычкой в строке " +
                        std::to_string(rec.firstLine) + "), полей " + std::to_string(rec.fields.size()) +
                        ", а в заголовке " + std::to_string(header.size()) +
                        "; кавычка внутри поля в кавычках пишется дважды: \"\"");
    }

    BatchInput in;
    in.radioColumn = columns.count("radio") != 0;
    std::size_t index = 0;
    for (std::size_t r = first + 1; r < records.size(); ++r) {
        if (blankRecord(records[r].raw)) continue;
        const std::size_t rowIndex = index++;
        if (shardCount > 1 && rowIndex % shardCount != shardIndex) continue;
        const Row row{records[r].fields, columns};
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
            if (in.radioColumn) {
                link.radioName = row.text("radio");
                const bool channel = row.has("channelmhz") && !row.text("channelmhz").empty();
                if (channel) {
                    if (link.radioName.empty()) throw Error("Столбец channelMHz заполнен, а радио (radio) не указано");
                    link.radioChannelMHz = row.number("channelmhz");
                }
            }
            // A row's own radio goes before the one stored with its file.
            if (link.radioName.empty() && link.id.radio) {
                link.radioName = link.id.radio->radio;
                link.radioChannelMHz = link.id.radio->channelMHz;
                link.radioFile = dat;
            }
        } catch (const std::exception& e) {
            link.error = e.what();
        }
        in.links.push_back(std::move(link));
        in.rows.push_back(rowIndex);
    }
    in.totalRows = index;
    // Radios stored with the links' files ask for the radio columns too.
    in.radioColumn = in.radioColumn || std::any_of(in.links.begin(), in.links.end(),
                                                   [](const BatchLink& l) { return !l.radioFile.empty(); });
    return in;
}

namespace {

// The columns of a radio's modes, each per direction.
constexpr const char* kRadioColumns[] = {"modeAtRequired", "capacityAtRequiredMbps", "meanCapacityMbps",
                                         "unavailableMinutesPerYear"};

// The radio's cells of a row: text and number of each.
void addRadioCells(const BatchOutcome& o, BatchResultCells& cells) {
    for (const char* column : kRadioColumns) {
        for (std::size_t dir = 0; dir < 2; ++dir) {
            std::string text;
            double number = NAN;
            if (o.ok && o.radio) {
                const DirectionModes& d = o.radio->direction[dir];
                const std::string_view c = column;
                if (c == "modeAtRequired") {
                    if (d.modeAtRequired >= 0)
                        text = o.radio->configuration.modes[static_cast<std::size_t>(d.modeAtRequired)].name;
                } else {
                    number = c == "capacityAtRequiredMbps" ? d.capacityAtRequiredMbps
                             : c == "meanCapacityMbps"     ? d.meanCapacityMbps
                                                           : d.unavailableMinutesPerYear;
                    text = formatRoundTrip(number);
                }
            }
            cells.text.push_back(std::move(text));
            cells.number.push_back(number);
        }
    }
}

}  // namespace

bool namesRadios(const BatchInput& in) {
    return std::any_of(in.links.begin(), in.links.end(), [](const BatchLink& l) { return !l.radioName.empty(); });
}

void resolveBatchRadios(BatchInput& in, const RadioCatalogue& catalogue) {
    for (BatchLink& link : in.links) {
        if (link.radioName.empty() || !link.error.empty()) continue;
        try {
            const RadioConfiguration& c =
                findRadioConfiguration(catalogue, link.radioName, link.radioChannelMHz,
                                       {link.id.station[1].freqGHz, link.id.station[2].freqGHz});
            checkRadioConfiguration(c, link.id);
            link.radio = c;
        } catch (const std::exception& e) {
            link.error = link.radioFile.empty() ? std::string(e.what())
                                                : "Файл \"" + link.radioFile + "\", радио, выбранное для трассы: " + e.what();
        }
    }
}

std::vector<std::string> batchResultsColumns(bool radio) {
    std::vector<std::string> columns{"row", "name"};
    for (const ResultField& f : resultFields())
        for (std::string& column : batchColumns(f)) columns.push_back(std::move(column));
    if (radio)
        for (const char* c : kRadioColumns)
            for (const char* dir : {"12", "21"}) columns.push_back(std::string(c) + dir);
    for (const char* c : {"samplesOutsideArea", "warnings", "error"}) columns.emplace_back(c);
    return columns;
}

std::string batchResultsHeader(bool radio) {
    std::string h;
    for (const std::string& column : batchResultsColumns(radio)) h += (h.empty() ? "" : ",") + column;
    return h + "\r\n";
}

BatchResultCells batchResultsCells(std::size_t row, const std::string& name, const BatchOutcome& o, bool radio) {
    BatchResultCells cells;
    const auto add = [&cells](std::string text, double number) {
        cells.text.push_back(std::move(text));
        cells.number.push_back(number);
    };
    add(std::to_string(row), static_cast<double>(row));
    add(name, NAN);
    for (const ResultField& f : resultFields()) {
        const std::size_t columns = batchColumns(f).size();
        for (std::size_t k = 0; k < columns; ++k) {
            if (!o.ok) {
                add({}, NAN);
                continue;
            }
            const double v = batchValue(f, o.results, static_cast<int>(k));
            add(formatRoundTrip(v), v);
        }
    }
    if (radio) addRadioCells(o, cells);
    // What lks-calc link warns about: the count of profile samples outside
    // the loaded area and every warning's text.
    if (o.ok) add(std::to_string(o.samplesOutsideArea), static_cast<double>(o.samplesOutsideArea));
    else add({}, NAN);
    std::string warnings;
    for (const LinkWarning& w : o.warnings) warnings += (warnings.empty() ? "" : " ") + w.text;
    add(std::move(warnings), NAN);
    std::string err = o.error;
    if (!o.ok && err.empty()) err = "Не рассчитано: расчет остановлен";
    add(std::move(err), NAN);
    return cells;
}

std::string batchResultsRow(std::size_t row, const std::string& name, const BatchOutcome& o, bool radio) {
    const BatchResultCells cells = batchResultsCells(row, name, o, radio);
    std::string line;
    for (std::size_t k = 0; k < cells.text.size(); ++k) line += (k ? "," : "") + csvField(cells.text[k]);
    return line + "\r\n";
}

std::string batchResultsFingerprint(std::string_view linksText, std::size_t rows) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(linksText)));
    return std::string(kFingerprintStart) + hash + "; " + std::to_string(rows) + " rows\r\n";
}

namespace {

// The count of rows a fingerprint line gives; nullopt when the line is none.
std::optional<std::size_t> fingerprintRows(std::string_view line) {
    if (line.substr(0, kFingerprintStart.size()) != kFingerprintStart) return std::nullopt;
    line.remove_prefix(kFingerprintStart.size());
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (line.size() < 16 || !std::all_of(line.begin(), line.begin() + 16, isHex)) return std::nullopt;
    line.remove_prefix(16);
    constexpr std::string_view rowsEnd = " rows";
    if (line.substr(0, 2) != "; " || line.size() < 2 + rowsEnd.size() + 1 ||
        line.substr(line.size() - rowsEnd.size()) != rowsEnd)
        return std::nullopt;
    const std::string_view digits = line.substr(2, line.size() - 2 - rowsEnd.size());
    if (digits.size() > 15 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(std::string(digits)));
}

}  // namespace

std::string mergeBatchResults(const std::vector<std::string>& parts, const std::vector<std::string>& labels,
                              std::vector<std::size_t>* missing) {
    std::string plainHeader = batchResultsHeader(), radioHeader = batchResultsHeader(true);
    plainHeader.resize(plainHeader.size() - 2);  // without its CR LF
    radioHeader.resize(radioHeader.size() - 2);
    std::string header;  // the first part's, one of the two
    std::size_t columns = 0;
    const auto labelOf = [&labels](std::size_t p) { return p < labels.size() ? labels[p] : std::to_string(p + 1); };
    struct Record {
        std::size_t row;
        std::size_t part;
        std::string_view text;
    };
    std::vector<Record> records;
    std::string fingerprint;
    std::size_t fingerprintPart = 0, rowCount = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::string file = "Файл «" + labelOf(p) + "»";
        const std::string_view text = withoutBom(parts[p]);
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            throw Error(file + " пуст: в нем нет ни строки результатов");
        const CsvText csv = parseCsv(text);
        const std::vector<CsvRecord>& recs = csv.records;
        const auto rows = fingerprintRows(recs[0].raw);
        const bool known = recs.size() >= 2 && (recs[1].raw == plainHeader || recs[1].raw == radioHeader) &&
                           (header.empty() || recs[1].raw == header);
        if (!rows || !known)
            throw Error(file + " не является файлом результатов lks-calc batch этой версии: " +
                        (rows ? "другой заголовок" : "нет первой строки с отпечатком входных данных"));
        if (header.empty()) {
            header = recs[1].raw;
            columns = splitCsvRecord(header).size();
        }
        if (fingerprint.empty()) {
            fingerprint = recs[0].raw;
            fingerprintPart = p;
            rowCount = *rows;
        } else if (recs[0].raw != fingerprint) {
            throw Error(file + " и файл «" + labelOf(fingerprintPart) +
                        "» — результаты разных файлов трасс (отпечатки входных данных различны)");
        }
        if (csv.unclosedQuoteLine != 0)
            throw Error(file + ", строка " + std::to_string(csv.unclosedQuoteLine) +
                        ": поле в кавычках не закрыто до конца файла (файл обрезан?)");
        for (std::size_t k = 2; k < recs.size(); ++k) {
            const CsvRecord& rec = recs[k];
            if (rec.raw.empty()) continue;
            const std::string at = file + ", " + lines(rec.firstLine, rec.lastLine);
            const std::string& first = rec.fields.front();
            const bool digits = !first.empty() && first.size() <= 18 &&
                                std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (!digits) throw Error(at + ": нет номера строки (row): «" + first.substr(0, 40) + "»");
            const std::size_t row = static_cast<std::size_t>(std::stoull(first));
            const std::string where = at + " (row " + first + ")";
            if (rec.fields.size() != columns)
                throw Error(where + ": полей " + std::to_string(rec.fields.size()) + " вместо " +
                            std::to_string(columns) + " (файл обрезан или испорчен?)");
            if (!rec.lineEnd) throw Error(where + ": последняя запись без конца строки (файл обрезан?)");
            if (row >= rowCount)
                throw Error(where + ": номер строки не меньше числа строк входного файла (" +
                            std::to_string(rowCount) + ")");
            records.push_back({row, p, rec.raw});
        }
    }
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.row < b.row; });
    std::string out = fingerprint + "\r\n" + header + "\r\n";
    std::size_t expect = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        if (k > 0 && records[k - 1].row == r.row)
            throw Error("Строка " + std::to_string(r.row) + " есть и в «" + labelOf(records[k - 1].part) +
                        "», и в «" + labelOf(r.part) + "»");
        for (; expect < r.row; ++expect)
            if (missing) missing->push_back(expect);
        expect = r.row + 1;
        out += r.text;
        out += "\r\n";
    }
    for (; expect < rowCount; ++expect)
        if (missing) missing->push_back(expect);
    return out;
}

CsvLines readCsvLines(std::string_view text) {
    CsvText csv = parseCsv(withoutBom(text));
    CsvLines out;
    out.unclosedQuoteLine = csv.unclosedQuoteLine;
    for (CsvRecord& r : csv.records) out.records.push_back({r.raw, std::move(r.fields), r.firstLine, r.lastLine});
    return out;
}

int BatchResultsTable::column(std::string_view name) const {
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (columns[k] == name) return static_cast<int>(k);
    return -1;
}

const std::string& BatchResultsTable::text(const BatchResultRow& r, std::string_view name) const {
    static const std::string none;
    const int k = column(name);
    return k < 0 || static_cast<std::size_t>(k) >= r.text.size() ? none : r.text[static_cast<std::size_t>(k)];
}

double BatchResultsTable::number(const BatchResultRow& r, std::string_view name) const {
    const int k = column(name);
    return k < 0 || static_cast<std::size_t>(k) >= r.number.size() ? NAN : r.number[static_cast<std::size_t>(k)];
}

BatchResultsTable readBatchResults(std::string_view text) {
    text = withoutBom(text);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw Error("Файл результатов пуст: в нем нет ни строки");
    const CsvText csv = parseCsv(text);
    const std::vector<CsvRecord>& recs = csv.records;
    const auto rows = fingerprintRows(recs[0].raw);
    if (!rows)
        throw Error("Это не файл результатов lks-calc batch: нет первой строки с отпечатком входных данных");
    if (csv.unclosedQuoteLine != 0)
        throw Error("Файл результатов, строка " + std::to_string(csv.unclosedQuoteLine) +
                    ": поле в кавычках не закрыто до конца файла (файл обрезан?)");
    BatchResultsTable table;
    table.fingerprint = recs[0].raw;
    table.inputRows = *rows;
    if (recs.size() < 2 || recs[1].raw.empty()) throw Error("Файл результатов: нет строки заголовка");
    for (const std::string& name : recs[1].fields) {
        const std::string column = trimBlanks(name);
        if (table.column(column) >= 0) throw Error("Файл результатов: столбец «" + column + "» повторяется в заголовке");
        table.columns.push_back(column);
    }
    for (const char* needed : {"row", "name", "warnings", "error"})
        if (table.column(needed) < 0)
            throw Error(std::string("Файл результатов: в заголовке нет столбца ") + needed);
    const std::size_t rowColumn = static_cast<std::size_t>(table.column("row"));
    std::map<std::size_t, std::size_t> seen;  // row index → the line it was on
    for (std::size_t k = 2; k < recs.size(); ++k) {
        const CsvRecord& rec = recs[k];
        if (rec.raw.empty()) continue;
        const std::string at = "Файл результатов, " + lines(rec.firstLine, rec.lastLine);
        if (rec.fields.size() != table.columns.size())
            throw Error(at + ": полей " + std::to_string(rec.fields.size()) + " вместо " +
                        std::to_string(table.columns.size()) + " (файл обрезан или испорчен?)");
        if (!rec.lineEnd) throw Error(at + ": последняя запись без конца строки (файл обрезан?)");
        const std::string& index = rec.fields[rowColumn];
        const bool digits = !index.empty() && index.size() <= 18 &&
                            std::all_of(index.begin(), index.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) throw Error(at + ": нет номера строки (row): «" + index.substr(0, 40) + "»");
        BatchResultRow row;
        row.row = static_cast<std::size_t>(std::stoull(index));
        if (row.row >= table.inputRows)
            throw Error(at + " (row " + index + "): номер строки не меньше числа строк входного файла (" +
                        std::to_string(table.inputRows) + ")");
        const auto [earlier, fresh] = seen.emplace(row.row, rec.firstLine);
        if (!fresh)
            throw Error(at + ": строка row " + index + " уже была в строке " + std::to_string(earlier->second));
        row.text = rec.fields;
        row.number.reserve(row.text.size());
        for (const std::string& field : row.text) {
            const auto v = field.empty() ? std::nullopt : parseStrict(field);
            row.number.push_back(v ? *v : NAN);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

bool batchResultsOf(const BatchResultsTable& table, std::string_view linksText, std::size_t linksRows) {
    std::string line = batchResultsFingerprint(linksText, linksRows);
    line.resize(line.size() - 2);
    return line == table.fingerprint;
}

}  // namespace lks
