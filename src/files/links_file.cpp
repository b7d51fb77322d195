/*
 * Edits single links of a CSV table of links while leaving the rest of its text as it was. The
 * constructor cuts the text into records and their line ends, finds the header and lists the
 * non-blank rows after it; text() joins the same pieces again. replaceLink either writes the link
 * to the initial-data file named in the row's dat cell or changes the row's own cells, and then
 * proves the row by reading it back through link(). Changed rows stay in memory until save(),
 * while an initial-data file is written at once.
 */
#include "files/links_file.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"
#include "files/atomic_write.hpp"
#include "files/batch_csv.hpp"
#include "files/initial_data_file.hpp"

namespace lks {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The cells of a record as they stand in the text, quotes and blanks kept,
// split where the reader splits them (a quote opens a field only at its
// start, blanks before it allowed).
std::vector<std::string> rawCells(std::string_view raw, char separator) {
    // With ',' the record `a, "x,y",b` gives `a`, ` "x,y"` and `b`: the blank keeps fieldStart
    // set, so the quote opens a field and the comma inside it does not split.
    std::vector<std::string> cells;
    std::size_t start = 0;
    bool quoted = false, fieldStart = true;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote inside a quoted field is a literal one: both characters are
                // passed over and the field stays open.
                if (i + 1 < raw.size() && raw[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            }
            continue;
        }
        if (c == separator) {
            cells.emplace_back(raw.substr(start, i - start));
            start = i + 1;
            fieldStart = true;
        } else if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (c != ' ' && c != '\t') {
            // Once a field has begun with another character, a later quote in it is plain text and
            // does not hide separators.
            fieldStart = false;
        }
    }
    // The last cell has no separator after it, so an empty record still gives one empty cell.
    cells.emplace_back(raw.substr(start));
    return cells;
}

// The inverse of rawCells: cells that were not set come back character for character, which lets
// commit detect an unchanged row by comparing texts.
std::string joined(const std::vector<std::string>& cells, char separator) {
    std::string s;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k) s += separator;
        s += cells[k];
    }
    return s;
}

// A number as the file writes them: a decimal comma where ';' separates the fields.
std::string numberCell(double v, char separator) {
    // With ';' the value 55.75 becomes 55,75. With ',' as separator the point stays, since a comma
    // would split the cell. The round-trip format lets the read-back check compare doubles
    // exactly.
    std::string t = formatRoundTrip(v);
    if (separator == ';')
        if (const auto point = t.find('.'); point != std::string::npos) t[point] = ',';
    return t;
}

// The numeric cells of a coordinate row and the fields they hold.
struct NumberColumn {
    // The column names are in lower case because cell() and columns_ look them up by the lowered
    // header name.
    FieldId field;
    const char* column;
};
constexpr NumberColumn kNumberColumns[] = {
    {FieldId::Lat1, "lat1"},           {FieldId::Lon1, "lon1"},         {FieldId::Lat2, "lat2"},
    {FieldId::Lon2, "lon2"},           {FieldId::Freq1, "freq1"},       {FieldId::Freq2, "freq2"},
    {FieldId::TxPower1, "power1"},     {FieldId::TxPower2, "power2"},   {FieldId::AntHeight1, "height1"},
    {FieldId::AntHeight2, "height2"},  {FieldId::AntGain1, "gain1"},    {FieldId::AntGain2, "gain2"},
    {FieldId::Sensitivity1, "sens1"},  {FieldId::Sensitivity2, "sens2"}, {FieldId::Availability, "availability"},
};

// The season as the cell wrote it: digits, English or Russian words.
std::string seasonCell(const std::string& now, bool winter) {
    const std::string s = asciiLower(now);
    if (s == "summer" || s == "winter") return winter ? "winter" : "summer";
    if (s == "лето" || s == "зима") return winter ? "зима" : "лето";
    // A cell in neither language, an empty one included, gets the digit form.
    return winter ? "1" : "0";
}

std::optional<bool> seasonOf(const std::string& cell) {
    const std::string s = asciiLower(cell);
    if (s == "0" || s == "summer" || s == "лето") return false;
    if (s == "1" || s == "winter" || s == "зима") return true;
    // An unknown text has no season, so it equals neither value and replaceLink rewrites the cell.
    return std::nullopt;
}

// What a coordinate row cannot hold of the initial data (taken as zero for
// it), as the object of "не хранит"; empty when it can hold it all.
std::string notInCoordinateRow(const InitialData& e) {
    const ObstacleTable& o = e.obstacles;
    // Compared with != 0, so a NaN also counts as something the row cannot hold.
    for (int k = 0; k < ObstacleTable::kRows; ++k)
        if (o.start[k] != 0 || o.height[k] != 0 || o.end[k] != 0 || o.kind[k] != 0)
            return "дополнительные препятствия";
    if (e.bandwidthMHz != 0) return "ширину спектра (" + formatGeneral(e.bandwidthMHz) + " МГц)";
    if (e.signalBase != 0) return "базу сигнала (" + formatGeneral(e.signalBase) + ")";
    const StationParams& s = e.station[0];
    if (s.lat != 0 || s.lon != 0 || s.txPowerDbm != 0 || s.antHeightM != 0 || s.antGainDbi != 0 || e.spareValue != 0)
        return "запасные значения файла ИД (строки 62–67)";
    return {};
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    // Resolves links and dots as far as the path exists, so two spellings of one folder are equal.
    // If either path cannot be resolved, both are compared by their text alone.
    const fs::path x = fs::weakly_canonical(fs::absolute(a), ea), y = fs::weakly_canonical(fs::absolute(b), eb);
    if (ea || eb) return fs::absolute(a).lexically_normal() == fs::absolute(b).lexically_normal();
    return x == y;
}

}  // namespace

LinksFile::LinksFile(std::string_view text, fs::path baseDir) : baseDir_(std::move(baseDir)) {
    if (text.substr(0, kBom.size()) == kBom) bom_ = kBom;
    const CsvLines csv = readCsvLines(text, kBatchKnownColumns);  // views into `text`, after the BOM
    separator_ = csv.separator;
    const char* const base = text.data();
    for (std::size_t k = 0; k < csv.records.size(); ++k) {
        const CsvLine& r = csv.records[k];
        // What lies between the end of this record and the start of the next is its line end; the
        // last record takes the rest of the text. For "a,b\r\nc,d" the first record ends at 3 and
        // the next begins at 5, so its end is "\r\n".
        const std::size_t from = static_cast<std::size_t>(r.raw.data() - base) + r.raw.size();
        const std::size_t to =
            k + 1 < csv.records.size() ? static_cast<std::size_t>(csv.records[k + 1].raw.data() - base) : text.size();
        records_.push_back({std::string(r.raw), std::string(text.substr(from, to - from)), r.firstLine});
    }
    while (header_ < records_.size() && blankCsvRecord(records_[header_].text)) ++header_;
    if (header_ == records_.size()) throw Error("Файл трасс пуст: нет строки заголовка");
    const std::vector<std::string> names = splitCsvRecord(records_[header_].text, separator_);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string name = asciiLower(trimBlanks(names[k]));
        // emplace keeps the first of two columns with the same name; the later one is never read
        // or set by name.
        if (!name.empty()) columns_.emplace(name, k);
    }
    // Row numbers of the public methods count only these records. Blank ones stay in records_, so
    // text() still writes them.
    for (std::size_t r = header_ + 1; r < records_.size(); ++r)
        if (!blankCsvRecord(records_[r].text)) dataRecords_.push_back(r);
}

std::string LinksFile::text() const {
    std::string out = bom_;
    for (const Record& r : records_) out += r.text + r.end;
    return out;
}

bool LinksFile::hasColumn(const std::string& name) const { return columns_.count(asciiLower(name)) != 0; }

// `column` must already be in lower case, unlike in hasColumn. A missing column, a short row and
// an empty cell all give an empty string. The stored record is read, so cells being edited in
// replaceLink are not seen here.
std::string LinksFile::cell(std::size_t record, const std::string& column) const {
    const auto it = columns_.find(column);
    if (it == columns_.end()) return {};
    const std::vector<std::string> fields = splitCsvRecord(records_[record].text, separator_);
    return it->second < fields.size() ? trimBlanks(fields[it->second]) : std::string();
}

// The header goes along because the batch reader finds its columns by name; the row can then be
// read alone.
std::string LinksFile::rowText(std::size_t record) const {
    return records_[header_].text + "\n" + records_[record].text + "\n";
}

BatchLink LinksFile::link(std::size_t row) const {
    if (row >= rows()) throw Error("В файле трасс нет строки " + std::to_string(row));
    const std::size_t rec = dataRecords_[row];
    BatchInput in = readBatchCsv(rowText(rec), baseDir_);
    BatchLink link = std::move(in.links.front());
    // Its lines in this file (in the text read, after the header's).
    const std::size_t span = link.lastLine - link.firstLine;
    link.firstLine = records_[rec].line;
    link.lastLine = link.firstLine + span;
    return link;
}

fs::path LinksFile::datFile(std::size_t row) const {
    const std::string dat = cell(dataRecords_.at(row), "dat");
    if (dat.empty()) return {};
    fs::path p(dat);
    // A relative name counts from the folder of the links file, not from the working directory.
    return p.is_relative() ? baseDir_ / p : p;
}

void LinksFile::replaceLink(std::size_t row, const InitialData& e, bool radioChanged) {
    if (row >= rows()) throw Error("В файле трасс нет строки " + std::to_string(row));
    const std::size_t rec = dataRecords_[row];
    const std::string where = "Трасса не записана в строку " + std::to_string(records_[rec].line) + " файла трасс: ";
    std::vector<std::string> cells = rawCells(records_[rec].text, separator_);
    const auto has = [&](const std::string& column) { return columns_.count(column) != 0; };
    // Takes the cell as it will stand in the file, so text that may need quotes goes through
    // csvField first. A row shorter than the header is filled up with empty cells.
    const auto set = [&](const std::string& column, const std::string& value) {
        const std::size_t k = columns_.at(column);
        if (cells.size() <= k) cells.resize(k + 1);
        cells[k] = value;
    };
    // The one place where a row changes for good. An identical text leaves modified_ alone, so an
    // edit without effect does not mark the table as changed.
    const auto commit = [&] {
        std::string now = joined(cells, separator_);
        if (now == records_[rec].text) return;
        records_[rec].text = std::move(now);
        modified_ = true;
    };

    // With a dat file the link lives there, and none of the limits of a coordinate row below
    // apply.
    const fs::path dat = datFile(row);
    if (!dat.empty()) {
        InitialData id = e;
        if (!radioChanged) {
            // The file keeps the radio it stores (the row's own one, if any, goes before it).
            InitialData stored;
            // If reading stops halfway, stored.radio is not copied and id keeps the radio from
            // `e`.
            try {
                readInitialDataFile(dat, stored);
                id.radio = stored.radio;
            } catch (const std::exception&) {
                // unreadable: the edited choice is written
            }
        } else if (!cell(rec, "radio").empty()) {
            // The row named a radio of its own: emptied, the file's choice applies.
            set("radio", "");
            if (has("channelmhz")) set("channelmhz", "");
        }
        // The file goes first: if writing throws, commit is not reached and the row still names
        // its own radio.
        writeInitialDataFile(dat, id);
        commit();
        return;
    }

    // From here on every refusal is thrown before commit, so a link that cannot be stored leaves
    // the row and modified_ as they were.
    for (const char* c : kBatchLinkColumns)
        if (!has(c)) throw Error(where + "в строке нет файла dat, а в заголовке нет столбца " + c);
    if (const std::string what = notInCoordinateRow(e); !what.empty())
        throw Error(where + "строка с координатами не хранит " + what +
                    "; запишите трассу в файл ИД и укажите его в столбце dat");
    // The row has one name for both stations, so they must agree once outer blanks are cut.
    const std::string name = trimBlanks(e.stationName[1]);
    if (name != trimBlanks(e.stationName[2]))
        throw Error(where + "названия станций «" + clippedForMessage(name) + "» и «" +
                    clippedForMessage(trimBlanks(e.stationName[2])) +
                    "» различны, а в строке с координатами одно название (name)");
    if (e.polarization != "V" && e.polarization != "H")
        throw Error(where + "поляризация «" + clippedForMessage(e.polarization) + "» (V или H)");

    if (name != cell(rec, "name")) set("name", csvField(name, separator_));
    for (const NumberColumn& n : kNumberColumns) {
        const double v = fieldValue(e, n.field);
        if (!std::isfinite(v)) throw Error(where + fieldDescription(fieldRange(n.field)) + " не число");
        // Values are compared, not texts: a cell that already reads as v keeps its spelling, such
        // as extra zeros, and only a differing or unreadable one is rewritten.
        const std::optional<double> now = parseCsvNumber(cell(rec, n.column), separator_);
        if (!now || *now != v) set(n.column, numberCell(v, separator_));
    }
    const std::string polarization = cell(rec, "polarization");
    // A lower-case letter in the cell counts as equal and is left as it is.
    if (polarization != e.polarization && polarization != asciiLower(e.polarization)) set("polarization", e.polarization);
    const std::string season = cell(rec, "season");
    if (seasonOf(season) != std::optional<bool>(e.winter())) set("season", seasonCell(season, e.winter()));
    if (has("zoom")) {
        if (e.mapZoom < 0 || e.mapZoom > 30)
            throw Error(where + "масштаб карты " + std::to_string(e.mapZoom) + ": допустимо от 0 до 30 (zoom)");
        const std::string zoom = cell(rec, "zoom");
        const std::optional<double> now =
            zoom.empty() ? std::optional<double>(kBatchDefaultZoom) : parseCsvNumber(zoom, separator_);
        if (!now || *now != e.mapZoom) set("zoom", std::to_string(e.mapZoom));
    }
    // Without a zoom column the map's zoom is a view setting, as the map provider is: not written.
    if (radioChanged) {
        // A chosen radio needs both of its columns; otherwise the choice would be lost without
        // notice. When radioChanged is false, the row's radio cells are not touched.
        if (e.radio) {
            if (!has("radio"))
                throw Error(where + "выбрано радио «" + clippedForMessage(e.radio->radio) + "», а столбца radio в файле нет");
            if (!has("channelmhz"))
                throw Error(where + "ширина канала радио " + formatGeneral(e.radio->channelMHz) +
                            " МГц, а столбца channelMHz в файле нет");
            if (cell(rec, "radio") != e.radio->radio) set("radio", csvField(e.radio->radio, separator_));
            const std::optional<double> now = parseCsvNumber(cell(rec, "channelmhz"), separator_);
            if (!now || *now != e.radio->channelMHz) set("channelmhz", numberCell(e.radio->channelMHz, separator_));
        } else if (has("radio")) {
            // No radio is stored as empty cells. Without a radio column there is nothing to clear.
            if (!cell(rec, "radio").empty()) set("radio", "");
            if (has("channelmhz") && !cell(rec, "channelmhz").empty()) set("channelmhz", "");
        }
    }

    // The row as the reader will take it: the edited link, or refused here.
    const std::string before = records_[rec].text;
    // link() reads from records_, so the new text is put there for the trial and taken out again
    // before anything is thrown.
    records_[rec].text = joined(cells, separator_);
    BatchLink back;
    try {
        back = link(row);
    } catch (const std::exception& ex) {
        // The exception is kept as text so that the old record is restored first and the message
        // then gets the row's place in front.
        back.error = ex.what();
    }
    records_[rec].text = before;
    if (!back.error.empty()) throw Error(where + back.error);
    // Catches a row that reads without an error but as another link. When several columns differ,
    // the last one checked is named.
    std::string differs;
    for (const NumberColumn& n : kNumberColumns)
        if (fieldValue(back.id, n.field) != fieldValue(e, n.field)) differs = n.column;
    if (back.name != name) differs = "name";
    if (has("zoom") && back.id.mapZoom != e.mapZoom) differs = "zoom";
    if (back.id.polarization != e.polarization) differs = "polarization";
    if (back.id.winter() != e.winter()) differs = "season";
    if (radioChanged && (back.radioName != (e.radio ? e.radio->radio : std::string()) ||
                         back.radioChannelMHz != (e.radio ? std::optional<double>(e.radio->channelMHz) : std::nullopt)))
        differs = "radio";
    if (!differs.empty()) throw Error(where + "строка читается иначе, чем записана (столбец " + differs + ")");
    commit();
}

void LinksFile::save(const fs::path& target) {
    // A target without a folder part has an empty parent path, which stands for the working
    // directory.
    if (!sameFolder(target.parent_path().empty() ? fs::path(".") : target.parent_path(), baseDir_)) {
        for (std::size_t row = 0; row < rows(); ++row) {
            const std::string dat = cell(dataRecords_[row], "dat");
            // In another folder a relative dat name would point to a different file, so the save
            // is refused before anything is written. Absolute names may move.
            if (!dat.empty() && fs::path(dat).is_relative())
                throw Error("Сеть не сохранена: строка " + std::to_string(records_[dataRecords_[row]].line) +
                            " указывает файл ИД «" + clippedForMessage(dat) +
                            "» относительно папки файла трасс; сохраните сеть в ту же папку");
        }
    }
    writeFileAtomic(target, text());
    // Reached only when the write succeeded: after a failure the table still counts as modified
    // and keeps its old folder.
    baseDir_ = fs::absolute(target).parent_path();
    modified_ = false;
}

}  // namespace lks
