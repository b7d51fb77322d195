/*
 * Reads the table of links for a batch, writes its result rows, and reads or joins such results
 * again. One tokenizer, parseCsv, stands under all the readers. The links text becomes a
 * BatchInput that keeps each row's index in the whole table, so shards can be joined later;
 * resolveBatchRadios then looks up the radios named there. Result cells follow the order of
 * batchResultsColumns, and a fingerprint of the links text lets merging and reading refuse results
 * of different inputs. A fault in one link row is stored with that link, while a fault in the
 * table's structure throws.
 */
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
    // A view into the parsed text, which must outlive the record. It keeps the quotes as written,
    // so a row can be copied out unchanged, while fields holds the unquoted text.
    std::string_view raw;  // the record's text, without its line end
    std::vector<std::string> fields;
    std::size_t firstLine = 0, lastLine = 0;  // lines of the text, from 1
    bool lineEnd = false;                     // a line end follows it
};

struct CsvText {
    std::vector<CsvRecord> records;
    std::size_t unclosedQuoteLine = 0;  // line of a quoted field still open at the end; 0: none
};

// An outer turn reads one record, and the inner loop runs until a line end outside quotes. An
// empty line gives a record with one empty field, and empty text gives no records. Nothing is
// refused here: a quote left open is reported through unclosedQuoteLine for the caller to judge.
CsvText parseCsv(std::string_view text, char separator = ',') {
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
                    // A doubled quote inside a quoted field stands for one: "a ""b""" is read as a
                    // "b". The index skips the second of the pair, or it would close the field.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        rec.fields.back() += '"';
                        ++i;
                    } else {
                        // The field goes on until the next separator, and text after the closing
                        // quote is added to it: "a"b gives ab.
                        quoted = false;
                    }
                    continue;
                }
                // Keeps line numbers true inside a quoted field. A \r\n pair counts once, at its
                // \n, and a lone \r counts by itself.
                if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++line;
                rec.fields.back() += c;
                continue;
            }
            if (c == '\n' || c == '\r') break;
            if (c == separator) {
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
            // Blanks leave fieldStart set, so a quote after leading spaces still opens a quoted
            // field; any other character makes later quotes plain text.
            if (c != ' ' && c != '\t') fieldStart = false;
            rec.fields.back() += c;
        }
        // Line ends inside quotes do not leave the loop, so quoted is still set here only when the
        // text ran out within the field.
        if (quoted) out.unclosedQuoteLine = quoteLine;
        rec.raw = text.substr(start, i - start);
        rec.lastLine = line;
        // A record that stops at the end of the text keeps lineEnd false. The readers of results
        // take that as the sign of a file cut short.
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

// Left in place, the three bytes would become part of the first column's name, and that column
// would not be found.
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
    // The standard offset basis and prime; the product wraps modulo 2^64, which unsigned
    // arithmetic defines. Changing either number would change each fingerprint, and results
    // already written would no longer match their links file.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Holds references, so it must not outlive the record or the column map. The map's keys are in
// lower case, hence names such as "channelmhz" in the calls.
struct Row {
    const std::vector<std::string>& fields;
    const std::map<std::string, std::size_t>& columns;
    char separator = ',';

    bool has(const std::string& col) const { return columns.count(col) != 0; }
    std::string text(const std::string& col) const {
        auto it = columns.find(col);
        // An absent column, or a record too short to reach it, reads as empty text, the same as a
        // blank cell. Callers that must tell these apart ask has first.
        if (it == columns.end() || it->second >= fields.size()) return {};
        return trimBlanks(fields[it->second]);
    }
    double number(const std::string& col) const {
        const std::string t = text(col);
        const auto v = parseCsvNumber(t, separator);
        // A cell that parses to an infinity or NaN is refused like text, so no such value enters a
        // link's parameters.
        if (!v || !std::isfinite(*v)) throw Error("Столбец " + col + ": «" + t + "» не является числом");
        return *v;
    }
};

// The result is the stored code, 0 for summer and 1 for winter. An empty cell is refused too, so
// the season has no default.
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
    // The zoom is optional: no column and a blank cell both give the default, while a cell with
    // anything in it must be valid.
    if (!row.has("zoom") || row.text("zoom").empty()) return kBatchDefaultZoom;
    const double z = row.number("zoom");
    // Checked as a double before the cast, so 12.5 is refused and not cut to 12, and a huge value
    // never reaches the conversion to int.
    if (z != std::floor(z) || z < 0 || z > 30) throw Error("Столбец zoom: целое число от 0 до 30");
    return static_cast<int>(z);
}

// The centre passed on is the mean of the two stations' coordinates: latitudes 55 and 57 give 56.
// The stations and the zoom must be filled in before the call.
VisibleArea viewOf(const InitialData& id) {
    return visibleArea(id.mapZoom, (id.station[1].lat + id.station[2].lat) / 2,
                       (id.station[1].lon + id.station[2].lon) / 2);
}

// Stations are numbered from 1, and the digit is part of the column name: station 2 takes lat2,
// lon2 and so on. The first bad cell throws and leaves the link partly filled; readBatchCsv then
// stores the message in the link.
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

// Gives the first record alone; a line end inside quotes belongs to its field. The result has at
// least one element, since empty input gives one empty field.
std::vector<std::string> splitCsvRecord(std::string_view line, char separator) {
    CsvText csv = parseCsv(line, separator);
    if (csv.records.empty()) return {std::string()};
    return std::move(csv.records.front().fields);
}

// Counts both separators as blank, so it works before the separator is known. Rows such as ",,,"
// or ";;;" that a spreadsheet leaves at the end are blank, and so is an empty record.
bool blankCsvRecord(std::string_view r) {
    return std::all_of(r.begin(), r.end(), [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; });
}

bool csvCommentOrBlank(std::string_view r) { return blankCsvRecord(r) || trimBlanks(r).starts_with('#'); }

CsvHeader readCsvHeader(const CsvLines& csv, std::span<const char* const> required, const std::string& file) {
    // Tested before the header is looked for: an open quote has taken the rest of the file into
    // one field, so any later message would point to the wrong cause.
    if (csv.unclosedQuoteLine != 0)
        throw Error(file + ", строка " + std::to_string(csv.unclosedQuoteLine) +
                    ": поле открыто кавычкой и не закрыто до конца файла");
    CsvHeader out;
    while (out.record < csv.records.size() && csvCommentOrBlank(csv.records[out.record].raw)) ++out.record;
    if (out.record == csv.records.size()) throw Error(file + " пуст: нет строки заголовка");

    const CsvLine& head = csv.records[out.record];
    const std::string at = file + ", строка " + std::to_string(head.firstLine) + ": ";
    for (std::size_t k = 0; k < head.fields.size(); ++k) {
        const std::string name = asciiLower(trimBlanks(head.fields[k]));
        // Unnamed header cells get no entry, but k still counts them, so the indexes fit the data
        // fields. A repeated name is refused because the map can point to one column only.
        if (!name.empty() && !out.columns.emplace(name, k).second)
            throw Error(at + "столбец «" + trimBlanks(head.fields[k]) + "» повторяется в заголовке");
    }
    // All the absent names are gathered first, so that one message lists them together.
    std::string missing;
    for (const char* c : required)
        if (!out.columns.count(asciiLower(c))) missing += (missing.empty() ? "" : ", ") + std::string(c);
    if (!missing.empty()) throw Error(at + "в заголовке нет столбцов " + missing + csvSeparatorNote(head.raw));
    return out;
}

// A comma anywhere in the header decides for the comma. A semicolon is chosen only when splitting
// by it yields at least one known column, so an unrelated header with semicolons stays with the
// comma and is reported by the caller's column check.
char csvSeparatorOf(std::string_view header, std::span<const char* const> knownColumns) {
    if (header.find(',') != std::string_view::npos || header.find(';') == std::string_view::npos) return ',';
    const CsvText names = parseCsv(header, ';');
    // front() is there: this point is reached only for a header containing a semicolon, so it has
    // at least one record.
    for (const std::string& name : names.records.front().fields) {
        const std::string n = asciiLower(trimBlanks(name));
        for (const char* known : knownColumns)
            if (n == asciiLower(known)) return ';';
    }
    return ',';
}

// Text for the end of a message about missing columns. For lat1|lon1|freq1 it counts two bars and
// names that character; a header with a comma needs no hint and gives an empty string.
std::string csvSeparatorNote(std::string_view header) {
    if (header.find(',') != std::string_view::npos) return {};
    const struct {
        char c;
        const char* name;
    } candidates[] = {{';', "точка с запятой"}, {'\t', "табуляция"}, {'|', "вертикальная черта"}, {':', "двоеточие"}};
    std::size_t most = 0;
    const char* found = nullptr;
    for (const auto& s : candidates) {
        const auto n = static_cast<std::size_t>(std::count(header.begin(), header.end(), s.c));
        // The strict comparison leaves a tie to the candidate listed first, and a count of zero
        // never becomes the finding.
        if (n > most) {
            most = n;
            found = s.name;
        }
    }
    return std::string(" (поля в заголовке разделены: ") + (found ? found : "ничем") +
           "; ожидается запятая или точка с запятой между известными столбцами)";
}

std::optional<double> parseCsvNumber(std::string_view cell, char separator) {
    // A decimal comma is possible only where the comma does not separate fields. With ';' the cell
    // 5,8 becomes 5.8, while 1,234.5 and 1,234,5 are passed on unchanged, since their commas
    // cannot be a lone decimal sign.
    if (separator == ';' && std::count(cell.begin(), cell.end(), ',') == 1 &&
        cell.find('.') == std::string_view::npos) {
        std::string point(cell);
        point[point.find(',')] = '.';
        return parseStrict(point);
    }
    return parseStrict(cell);
}

std::string fieldCountText(std::size_t n) {
    // Russian plural forms: 1 and 21 take "поле", 3 and 24 "поля", 5 and 12 "полей". The numbers
    // ending in 11 to 14 are tested first, as 12 would otherwise follow the rule for a last digit
    // of 2.
    const std::size_t last = n % 10, lastTwo = n % 100;
    const char* word = lastTwo >= 11 && lastTwo <= 14 ? "полей"
                       : last == 1                    ? "поле"
                       : last >= 2 && last <= 4       ? "поля"
                                                      : "полей";
    return std::to_string(n) + " " + word;
}

CsvLines readCsvLines(std::string_view text, std::span<const char* const> knownColumns) {
    text = withoutBom(text);
    // This first pass with the comma serves to find the header, the first record that is neither
    // blank nor a comment. Without known columns it is also the final one.
    CsvText csv = parseCsv(text);
    char separator = ',';
    if (!knownColumns.empty()) {
        for (const CsvRecord& r : csv.records) {
            if (csvCommentOrBlank(r.raw)) continue;
            separator = csvSeparatorOf(r.raw, knownColumns);
            break;
        }
        // Parsed anew and not just split again, because quoting depends on the separator: in
        // a;"b;c" the quote opens a field only when ';' separates.
        if (separator != ',') csv = parseCsv(text, separator);
    }
    CsvLines out;
    out.unclosedQuoteLine = csv.unclosedQuoteLine;
    out.separator = separator;
    for (CsvRecord& r : csv.records) out.records.push_back({r.raw, std::move(r.fields), r.firstLine, r.lastLine});
    return out;
}

std::string csvField(std::string_view t, char separator) {
    // The comma forces quotes even when another separator is in use. Line ends do as well, or the
    // reader would split the record there.
    if (t.find_first_of(",\"\r\n") == std::string_view::npos && t.find(separator) == std::string_view::npos)
        return std::string(t);
    std::string o = "\"";
    for (char c : t) {
        // Doubles an inner quote, the inverse of what parseCsv does: a "b" is written as "a
        // ""b""".
        if (c == '"') o += '"';
        o += c;
    }
    return o + "\"";
}

// Works in stages: the header, the check for rows swallowed by an open quote, then the links.
// Faults in the first two throw; a fault within one row goes to that link's error, and reading
// goes on with the next row.
BatchInput readBatchCsv(std::string_view text, const std::filesystem::path& baseDir, std::size_t shardIndex,
                        std::size_t shardCount) {
    const CsvLines csv = readCsvLines(text, kBatchKnownColumns);
    const char separator = csv.separator;
    if (csv.unclosedQuoteLine != 0)
        throw Error("Файл трасс, строка " + std::to_string(csv.unclosedQuoteLine) +
                    ": поле открыто кавычкой и не закрыто до конца файла (кавычка внутри поля в кавычках "
                    "пишется дважды: \"\")");
    const std::vector<CsvLine>& records = csv.records;
    std::size_t first = 0;
    while (first < records.size() && blankCsvRecord(records[first].raw)) ++first;
    if (first == records.size()) throw Error("Файл трасс пуст: нет строки заголовка");

    std::map<std::string, std::size_t> columns;
    const std::vector<std::string>& header = records[first].fields;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string name = asciiLower(trimBlanks(header[k]));
        if (name.empty()) continue;
        if (!columns.emplace(name, k).second) throw Error("Столбец «" + name + "» повторяется в заголовке");
    }
    // A row gets its link from a file named in dat or from the link columns. With a dat column the
    // others may be absent, so missing is kept and consulted again for a row whose dat cell is
    // empty.
    const bool hasDat = columns.count("dat") != 0;
    std::vector<std::string> missing;
    for (const char* c : kBatchLinkColumns)
        if (!columns.count(c)) missing.emplace_back(c);
    if (!hasDat && !missing.empty()) {
        std::string list;
        for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
        throw Error("В заголовке нет столбца dat и нет столбцов трассы: " + list +
                    csvSeparatorNote(records[first].raw));
    }

    // A quoted field over several lines that leaves its record with another
    // count of fields than the header is a quote left open, which took the
    // rows after it in: refused, since rows would vanish.
    for (std::size_t r = first + 1; r < records.size(); ++r) {
        const CsvLine& rec = records[r];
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
        if (blankCsvRecord(records[r].raw)) continue;
        // Counts the rows that are not blank, those of other shards included, before the shard
        // test. The same row thus has the same index in each shard's results, which the merge
        // relies on.
        const std::size_t rowIndex = index++;
        // With shardCount 3 and shardIndex 1, rows 1, 4, 7 and so on are taken. A count of 0 or 1
        // takes all rows.
        if (shardCount > 1 && rowIndex % shardCount != shardIndex) continue;
        const CsvLine& rec = records[r];
        const Row row{rec.fields, columns, separator};
        BatchLink link;
        link.firstLine = rec.firstLine;
        link.lastLine = rec.lastLine;
        link.name = row.text("name");
        try {
            // Cells shifted by a missing or extra separator fall under other columns: none is read.
            if (rec.fields.size() != header.size())
                throw Error(fieldCountText(rec.fields.size()) + ", в заголовке " + std::to_string(header.size()));
            const std::string dat = hasDat ? row.text("dat") : std::string();
            if (!dat.empty()) {
                std::filesystem::path p(dat);
                // A relative name counts from baseDir and not from the current folder.
                if (p.is_relative()) p = baseDir / p;
                if (link.name.empty()) link.name = dat;
                // Entered before the file is read, so a file that turns out to be missing or bad
                // is listed too.
                in.datFiles.push_back(p);
                readInitialDataFile(p, link.id);
            } else {
                if (!missing.empty()) throw Error("Строка без файла dat, а столбцов трассы в заголовке нет");
                fromColumns(row, link);
                // Element 0 is a filler, since stations count from 1; both stations take the
                // link's name.
                link.id.stationName = {"", link.name, link.name};
            }
            link.area = viewOf(link.id);
            if (in.radioColumn) {
                link.radioName = row.text("radio");
                // The channel is optional. A blank cell leaves the link's channel as it was, while
                // a channel without a radio is an error.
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
                // A filled radioFile marks the radio as coming from the file and not from the
                // table. It shapes the message in resolveBatchRadios and turns on the radio
                // columns below.
                link.radioFile = dat;
            }
        } catch (const std::exception& e) {
            link.error = e.what();
        }
        // Failed rows are added too, so links and rows stay parallel: links[k] is the table row
        // with index rows[k].
        in.links.push_back(std::move(link));
        in.rows.push_back(rowIndex);
    }
    // The rows of the whole table, not just those of this shard.
    in.totalRows = index;
    // Radios stored with the links' files ask for the radio columns too.
    in.radioColumn = in.radioColumn || std::any_of(in.links.begin(), in.links.end(),
                                                   [](const BatchLink& l) { return !l.radioFile.empty(); });
    return in;
}

namespace {

// The columns of a radio's modes, each per direction.
constexpr const char* kRadioColumns[] = {"modeAtRequired", "capacityAtRequiredMbps", "meanCapacityMbps",
                                         "unavailableMinutesPerYear", "unavailableMinutesLimited"};

// Whether the minutes no mode holds come from a bound: they are those beyond
// the best availability of the modes, which is the bound 0.001 or 99.999 %.
bool unavailableLimited(const DirectionModes& d) {
    // Starts below any availability, so the first mode takes the lead whatever its value. With no
    // modes the result is false.
    double best = -HUGE_VAL;
    bool limited = false;
    for (std::size_t k = 0; k < d.availabilityPct.size(); ++k) {
        const double a = d.availabilityPct[k];
        const bool bound = k < d.availabilityLimited.size() && d.availabilityLimited[k];
        if (a > best) {
            best = a;
            limited = bound;
        } else if (a == best) {
            // When several modes share the best value, one bound among them is enough.
            // Availabilities of 99.999 as a bound and 99.9 give true; if the lower one alone were
            // a bound, the result would be false.
            limited = limited || bound;
        }
    }
    return limited;
}

// The radio's cells of a row: text and number of each.
void addRadioCells(const BatchOutcome& o, BatchResultCells& cells) {
    // Column outside, direction inside: the same nesting as in batchResultsColumns, or values
    // would land under the wrong headings. A cell is added even without a radio result, which
    // keeps the row's width.
    for (const char* column : kRadioColumns) {
        for (std::size_t dir = 0; dir < 2; ++dir) {
            std::string text;
            double number = NAN;
            if (o.ok && o.radio) {
                const DirectionModes& d = o.radio->direction[dir];
                const std::string_view c = column;
                // This cell holds the mode's name, so its number stays NaN. A negative index means
                // no mode, and the text stays empty.
                if (c == "modeAtRequired") {
                    if (d.modeAtRequired >= 0)
                        text = o.radio->configuration.modes[static_cast<std::size_t>(d.modeAtRequired)].name;
                } else if (c == "unavailableMinutesLimited") {
                    number = unavailableLimited(d) ? 1 : 0;
                    text = unavailableLimited(d) ? "1" : "0";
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
        // A row that already failed keeps its first error, and its radio is not looked up.
        if (link.radioName.empty() || !link.error.empty()) continue;
        try {
            const RadioConfiguration& c =
                findRadioConfiguration(catalogue, link.radioName, link.radioChannelMHz,
                                       {link.id.station[1].freqGHz, link.id.station[2].freqGHz});
            checkRadioConfiguration(c, link.id);
            // Set after the check has passed, so a link with an error from here carries no radio
            // configuration.
            link.radio = c;
        } catch (const std::exception& e) {
            link.error = link.radioFile.empty() ? std::string(e.what())
                                                : "Файл \"" + link.radioFile + "\", радио, выбранное для трассы: " + e.what();
        }
    }
}

// The order of the result columns is fixed here, and batchResultsCells must add its cells in step
// with it. With radio there are ten more, five columns for each of the directions 12 and 21,
// placed before the three closing ones.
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

// The names are joined without quoting, so none may contain a comma or a quote. mergeBatchResults
// compares headers with this text character by character, so a changed name makes older parts
// unreadable to it.
std::string batchResultsHeader(bool radio, bool inputColumn) {
    std::string h;
    for (const std::string& column : batchResultsColumns(radio)) h += (h.empty() ? "" : ",") + column;
    if (inputColumn) h += std::string(",") + kBatchInputColumn;
    return h + "\r\n";
}

// Builds text and number side by side: entry k of both belongs to the same column, and NaN stands
// where a cell has no number. batchResultsRow writes the text alone.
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
            // A link without results still gets one empty cell per column, so the columns after
            // these stay aligned.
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
    // A row that was not calculated and has no message gets one here, so its error cell is not
    // empty.
    if (!o.ok && err.empty()) err = "Не рассчитано: расчет остановлен";
    add(std::move(err), NAN);
    return cells;
}

std::string batchResultsRow(std::size_t row, const std::string& name, const BatchOutcome& o, bool radio,
                            std::string_view input) {
    const BatchResultCells cells = batchResultsCells(row, name, o, radio);
    std::string line;
    for (std::size_t k = 0; k < cells.text.size(); ++k) line += (k ? "," : "") + csvField(cells.text[k]);
    // The input cell goes in without csvField. The form made by batchResultsInput has letters,
    // digits and hyphens only and needs no quotes.
    if (!input.empty()) line += "," + std::string(input);
    return line + "\r\n";
}

std::string batchResultsInput(std::string_view linksText, std::size_t rows) {
    // Sixteen hex digits and the closing zero. The width in the format pads with zeros, so a hash
    // of 0xaf and 120 rows give fnv1a-00000000000000af-rows-120, the fixed length inputRowsOf
    // expects.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(linksText)));
    return std::string("fnv1a-") + hash + "-rows-" + std::to_string(rows);
}

namespace {

// Lower case only, as the %x format writes it.
bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool allDigits(std::string_view t) {
    // The limit of 15 digits keeps the later stoull from overflowing.
    return !t.empty() && t.size() <= 15 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The count of rows a batchInput cell gives; nullopt when the cell is none.
std::optional<std::size_t> inputRowsOf(std::string_view cell) {
    constexpr std::string_view start = "fnv1a-", middle = "-rows-";
    // substr gives a shorter piece when the cell is too short, so the comparison fails and nothing
    // is thrown.
    if (cell.substr(0, start.size()) != start) return std::nullopt;
    cell.remove_prefix(start.size());
    // The length is tested first, since begin() + 16 must not pass the end of the cell.
    if (cell.size() < 16 || !std::all_of(cell.begin(), cell.begin() + 16, isHex)) return std::nullopt;
    cell.remove_prefix(16);
    if (cell.substr(0, middle.size()) != middle) return std::nullopt;
    cell.remove_prefix(middle.size());
    if (!allDigits(cell)) return std::nullopt;
    return static_cast<std::size_t>(std::stoull(std::string(cell)));
}

// The first line of a results file of earlier versions: the count of rows
// it gives and the same input as a batchInput cell; nullopt when the line
// is none.
std::optional<std::pair<std::size_t, std::string>> earlierFingerprint(std::string_view line) {
    constexpr std::string_view start = "# lks-calc batch; links file FNV-1a ", rowsEnd = " rows";
    if (line.substr(0, start.size()) != start) return std::nullopt;
    line.remove_prefix(start.size());
    if (line.size() < 16 || !std::all_of(line.begin(), line.begin() + 16, isHex)) return std::nullopt;
    const std::string_view hash = line.substr(0, 16);
    line.remove_prefix(16);
    // The last term asks for at least one character between "; " and " rows", which also keeps the
    // subtraction for digits from going below zero.
    if (line.substr(0, 2) != "; " || line.size() < 2 + rowsEnd.size() + 1 ||
        line.substr(line.size() - rowsEnd.size()) != rowsEnd)
        return std::nullopt;
    const std::string_view digits = line.substr(2, line.size() - 2 - rowsEnd.size());
    if (!allDigits(digits)) return std::nullopt;
    // The hash and the count are put into the present form, so both kinds of file compare with
    // batchResultsInput alike.
    return std::make_pair(static_cast<std::size_t>(std::stoull(std::string(digits))),
                          "fnv1a-" + std::string(hash) + "-rows-" + std::string(digits));
}

std::string withoutLineEnd(std::string s) {
    // Needs text that ends in \r\n, as batchResultsHeader returns it; a string of fewer than two
    // characters would wrap the size.
    s.resize(s.size() - 2);
    return s;
}

// A row's index; nullopt when the cell is no plain decimal integer.
std::optional<std::size_t> rowIndexOf(const std::string& cell) {
    // Eighteen digits fit in 64 bits, so stoull cannot overflow. Signs, blanks and decimals are
    // refused: "+5", " 5" and "5.0" are no index.
    if (cell.empty() || cell.size() > 18 || !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(cell));
}

}  // namespace

// A quick look at the first line, not a check of the file: a leading '#' or the two column names
// suffice. The names are compared with their case, unlike those of a links table.
bool isBatchResults(std::string_view text) {
    text = withoutBom(text);
    if (text.starts_with("#")) return true;  // the first line of earlier versions
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    bool row = false, input = false;
    for (const std::string& name : splitCsvRecord(first)) {
        const std::string n = trimBlanks(name);
        row = row || n == "row";
        input = input || n == kBatchInputColumn;
    }
    return row && input;
}

// Checks each part and gathers its rows as views, sorts them by index, then looks for doubles and
// gaps while writing. A row found twice throws; absent rows are reported through missing when it
// is given and do not stop the merge.
std::string mergeBatchResults(const std::vector<std::string>& parts, const std::vector<std::string>& labels,
                              std::vector<std::size_t>* missing) {
    // The second index is the radio form. The line ends are cut off because raw, which these are
    // compared with, has none.
    const std::string headers[2][2] = {
        {withoutLineEnd(batchResultsHeader(false, true)), withoutLineEnd(batchResultsHeader(true, true))},
        {withoutLineEnd(batchResultsHeader(false)), withoutLineEnd(batchResultsHeader(true))}};  // [earlier form]
    std::string header;  // the first part's, one of them
    std::size_t columns = 0;
    const auto labelOf = [&labels](std::size_t p) { return p < labels.size() ? labels[p] : std::to_string(p + 1); };
    struct Record {
        std::size_t row;
        std::size_t part;
        // Points into parts, so the rows are not copied until the output is put together.
        std::string_view text;
    };
    std::vector<Record> records;
    std::string fingerprint;     // the batchInput cell, or the first line of an earlier version's parts
    std::size_t fingerprintPart = 0, rowCount = 0;
    bool earlier = false;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::string file = "Файл «" + labelOf(p) + "»";
        const std::string_view text = withoutBom(parts[p]);
        // A part that passes has at least one record, which the uses of recs[0] below need.
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
            throw Error(file + " пуст: в нем нет ни строки результатов");
        const CsvText csv = parseCsv(text);
        const std::vector<CsvRecord>& recs = csv.records;
        const std::string notResults = file + " не является файлом результатов lks-calc batch этой версии: ";
        // Parts of earlier versions open with a fingerprint line, then the header.
        const bool partEarlier = recs[0].raw.starts_with("#");
        const auto earlierRows = partEarlier ? earlierFingerprint(recs[0].raw) : std::nullopt;
        if (partEarlier && !earlierRows) throw Error(notResults + "первая строка — комментарий, а не отпечаток входных данных");
        if (p == 0) {
            earlier = partEarlier;
        } else if (partEarlier != earlier) {
            throw Error(file + " и файл «" + labelOf(0) +
                        "» записаны разными версиями lks-calc batch (первая строка «# lks-calc batch; …» только в "
                        "одном из них); рассчитайте части заново одной версией");
        }
        // Serves twice: as the index of the header record in the part and as the first index into
        // headers.
        const std::size_t h = partEarlier ? 1 : 0;
        const std::string_view head = recs.size() > h ? recs[h].raw : std::string_view();
        // Results of the full model carry a column `model` just before batchInput.
        const auto withModel = [](const std::string& hd) {
            // Cuts off the closing batchInput and adds it again after the new name:
            // "…,error,batchInput" becomes "…,error,model,batchInput".
            return hd.substr(0, hd.size() - std::string_view(kBatchInputColumn).size()) + "model," + kBatchInputColumn;
        };
        // The header must match a known form exactly and also equal the first part's. Rows are
        // copied without being rearranged, so parts with different columns cannot share one
        // header.
        const bool known = (head == headers[h][0] || head == headers[h][1] ||
                            (!partEarlier && (head == withModel(headers[0][0]) || head == withModel(headers[0][1])))) &&
                           (header.empty() || head == header);
        if (!known)
            throw Error(notResults + (!partEarlier && (head == headers[1][0] || head == headers[1][1])
                                          ? std::string("в заголовке нет столбца batchInput (отпечатка входных данных)")
                                          : std::string("другой заголовок")));
        if (header.empty()) {
            header = head;
            columns = splitCsvRecord(header).size();
        }
        if (partEarlier) {
            if (fingerprint.empty()) {
                fingerprint = recs[0].raw;
                fingerprintPart = p;
                rowCount = earlierRows->first;
            } else if (recs[0].raw != fingerprint) {
                throw Error(file + " и файл «" + labelOf(fingerprintPart) +
                            "» — результаты разных файлов трасс (отпечатки входных данных различны)");
            }
        }
        if (csv.unclosedQuoteLine != 0)
            throw Error(file + ", строка " + std::to_string(csv.unclosedQuoteLine) +
                        ": поле в кавычках не закрыто до конца файла (файл обрезан?)");
        for (std::size_t k = h + 1; k < recs.size(); ++k) {
            const CsvRecord& rec = recs[k];
            if (rec.raw.empty()) continue;
            const std::string at = file + ", " + lines(rec.firstLine, rec.lastLine);
            const std::string& first = rec.fields.front();
            const auto row = rowIndexOf(first);
            if (!row) throw Error(at + ": нет номера строки (row): «" + first.substr(0, 40) + "»");
            const std::string where = at + " (row " + first + ")";
            if (rec.fields.size() != columns)
                throw Error(where + ": полей " + std::to_string(rec.fields.size()) + " вместо " +
                            std::to_string(columns) + " (файл обрезан или испорчен?)");
            // A cut within the last cell can leave the right count of fields, with "-rows-12"
            // where "-rows-120" stood. The missing line end gives such a row away.
            if (!rec.lineEnd) throw Error(where + ": последняя запись без конца строки (файл обрезан?)");
            if (!partEarlier) {
                const std::string& input = rec.fields.back();
                const auto rows = inputRowsOf(input);
                if (!rows) throw Error(where + ": нет отпечатка входных данных (batchInput): «" + input.substr(0, 40) + "»");
                // The first row met sets the fingerprint for the whole merge, and a later row, of
                // this part or another, must repeat it.
                if (fingerprint.empty()) {
                    fingerprint = input;
                    fingerprintPart = p;
                    rowCount = *rows;
                } else if (input != fingerprint) {
                    throw Error(where + " и файл «" + labelOf(fingerprintPart) +
                                "» — результаты разных файлов трасс (отпечатки входных данных batchInput различны)");
                }
            }
            // Indexes start at 0, so 120 rows allow 0 to 119.
            if (*row >= rowCount)
                throw Error(where + ": номер строки не меньше числа строк входного файла (" +
                            std::to_string(rowCount) + ")");
            records.push_back({*row, p, rec.raw});
        }
    }
    // Brings equal indexes next to each other, so comparing neighbours finds each double. Being
    // stable, it keeps them in the order of the parts, and the message names the earlier part
    // first.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.row < b.row; });
    std::string out = (earlier ? fingerprint + "\r\n" : std::string()) + header + "\r\n";
    // The next index due. With rows 0, 1 and 4 of 6, reaching 4 reports 2 and 3 and sets it to 5;
    // the loop after the last record then reports 5.
    std::size_t expect = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Record& r = records[k];
        if (k > 0 && records[k - 1].row == r.row)
            throw Error("Строка " + std::to_string(r.row) + " есть и в «" + labelOf(records[k - 1].part) +
                        "», и в «" + labelOf(r.part) + "»");
        for (; expect < r.row; ++expect)
            if (missing) missing->push_back(expect);
        expect = r.row + 1;
        // The row goes out as it was read, with its quoting and digits unchanged; only the line
        // end is written anew.
        out += r.text;
        out += "\r\n";
    }
    for (; expect < rowCount; ++expect)
        if (missing) missing->push_back(expect);
    return out;
}

int BatchResultsTable::column(std::string_view name) const {
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (columns[k] == name) return static_cast<int>(k);
    return -1;
}

const std::string& BatchResultsTable::text(const BatchResultRow& r, std::string_view name) const {
    // A static string, so the reference returned for an absent column stays valid. An empty cell
    // gives equal text; column tells the two apart.
    static const std::string none;
    const int k = column(name);
    return k < 0 || static_cast<std::size_t>(k) >= r.text.size() ? none : r.text[static_cast<std::size_t>(k)];
}

double BatchResultsTable::number(const BatchResultRow& r, std::string_view name) const {
    const int k = column(name);
    // NaN stands for an absent column as well as for a cell without a number.
    return k < 0 || static_cast<std::size_t>(k) >= r.number.size() ? NAN : r.number[static_cast<std::size_t>(k)];
}

// Less strict about the header than mergeBatchResults: any set and order of columns will do, as
// long as the needed ones are there and no name repeats. Faults in rows throw here too, so a
// returned table is complete for the rows the file holds.
BatchResultsTable readBatchResults(std::string_view text) {
    text = withoutBom(text);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw Error("Файл результатов пуст: в нем нет ни строки");
    const CsvText csv = parseCsv(text);
    const std::vector<CsvRecord>& recs = csv.records;
    BatchResultsTable table;
    // Files of earlier versions open with a fingerprint line, then the header.
    const bool earlier = recs[0].raw.starts_with("#");
    if (earlier) {
        const auto fp = earlierFingerprint(recs[0].raw);
        if (!fp)
            throw Error("Это не файл результатов lks-calc batch: первая строка — комментарий, а не отпечаток входных "
                        "данных");
        table.inputRows = fp->first;
        table.fingerprint = fp->second;
    }
    if (csv.unclosedQuoteLine != 0)
        throw Error("Файл результатов, строка " + std::to_string(csv.unclosedQuoteLine) +
                    ": поле в кавычках не закрыто до конца файла (файл обрезан?)");
    const std::size_t h = earlier ? 1 : 0;
    if (recs.size() <= h || recs[h].raw.empty()) throw Error("Файл результатов: нет строки заголовка");
    std::vector<std::string> header;
    for (const std::string& name : recs[h].fields) {
        const std::string column = trimBlanks(name);
        if (std::find(header.begin(), header.end(), column) != header.end())
            throw Error("Файл результатов: столбец «" + column + "» повторяется в заголовке");
        header.push_back(column);
    }
    const auto inputAt = std::find(header.begin(), header.end(), kBatchInputColumn);
    if (!earlier && inputAt == header.end())
        throw Error(std::string("Это не файл результатов lks-calc batch: в заголовке нет столбца ") + kBatchInputColumn +
                    " (отпечатка входных данных)");
    // The input column is the table's fingerprint, not one of its columns.
    const std::size_t inputColumn = earlier ? header.size() : static_cast<std::size_t>(inputAt - header.begin());
    // For an earlier form inputColumn equals header.size(), which no k reaches, so all the columns
    // are kept.
    for (std::size_t k = 0; k < header.size(); ++k)
        if (k != inputColumn) table.columns.push_back(header[k]);
    for (const char* needed : {"row", "name", "warnings", "error"})
        if (table.column(needed) < 0)
            throw Error(std::string("Файл результатов: в заголовке нет столбца ") + needed);
    // An index into the file's fields, not into table.columns, which lacks the input column and
    // may be shifted by one.
    const std::size_t rowColumn =
        static_cast<std::size_t>(std::find(header.begin(), header.end(), "row") - header.begin());
    std::map<std::size_t, std::size_t> seen;  // row index → the line it was on
    for (std::size_t k = h + 1; k < recs.size(); ++k) {
        const CsvRecord& rec = recs[k];
        if (rec.raw.empty()) continue;
        const std::string at = "Файл результатов, " + lines(rec.firstLine, rec.lastLine);
        if (rec.fields.size() != header.size())
            throw Error(at + ": полей " + std::to_string(rec.fields.size()) + " вместо " +
                        std::to_string(header.size()) + " (файл обрезан или испорчен?)");
        if (!rec.lineEnd) throw Error(at + ": последняя запись без конца строки (файл обрезан?)");
        const std::string& index = rec.fields[rowColumn];
        const auto rowIndex = rowIndexOf(index);
        if (!rowIndex) throw Error(at + ": нет номера строки (row): «" + index.substr(0, 40) + "»");
        if (!earlier) {
            const std::string& input = rec.fields[inputColumn];
            const auto rows = inputRowsOf(input);
            if (!rows)
                throw Error(at + ": нет отпечатка входных данных (batchInput): «" + clippedForMessage(input) + "»");
            // The first row sets the fingerprint and the count of rows. A file with a header alone
            // leaves the fingerprint empty, and batchResultsOf then says no.
            if (table.fingerprint.empty()) {
                table.fingerprint = input;
                table.inputRows = *rows;
            } else if (input != table.fingerprint) {
                throw Error(at + ": результаты другого файла трасс (batchInput «" + input + "», выше «" +
                            table.fingerprint + "»)");
            }
        }
        BatchResultRow row;
        row.row = *rowIndex;
        if (row.row >= table.inputRows)
            throw Error(at + " (row " + index + "): номер строки не меньше числа строк входного файла (" +
                        std::to_string(table.inputRows) + ")");
        // emplace does not replace an entry, so for a repeated index earlierLine still gives the
        // line of the first occurrence.
        const auto [earlierLine, fresh] = seen.emplace(row.row, rec.firstLine);
        if (!fresh)
            throw Error(at + ": строка row " + index + " уже была в строке " + std::to_string(earlierLine->second));
        row.text.reserve(table.columns.size());
        // Leaves out the same column as table.columns does, so that text[c] belongs to columns[c].
        for (std::size_t c = 0; c < rec.fields.size(); ++c)
            if (c != inputColumn) row.text.push_back(rec.fields[c]);
        row.number.reserve(row.text.size());
        for (const std::string& field : row.text) {
            // An empty cell or one with text gives NaN and is not an error, which keeps number as
            // long as text.
            const auto v = field.empty() ? std::nullopt : parseStrict(field);
            row.number.push_back(v ? *v : NAN);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

bool batchResultsOf(const BatchResultsTable& table, std::string_view linksText, std::size_t linksRows) {
    // The text holds both the hash and the count of rows, so both must agree. The hash covers the
    // bytes as given: even a changed line end in the links file makes it another input. An empty
    // fingerprint matches nothing.
    return !table.fingerprint.empty() && table.fingerprint == batchResultsInput(linksText, linksRows);
}

}  // namespace lks
