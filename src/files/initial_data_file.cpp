#include "files/initial_data_file.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "common/numbers.hpp"
#include "common/text.hpp"
#include "files/atomic_write.hpp"

namespace lks {

namespace {

// What a number of the file is: a field of the range table, or a value that
// only has to be finite, named for messages.
struct NumberName {
    const char* caption;
    int index = 0;                // obstacle row (1-based) or station slot; 0: none
    const char* part = nullptr;  // column of the obstacle table, quantity of a station slot

    std::string text() const {
        std::string s = caption;
        if (index > 0) s += " " + std::to_string(index);
        if (part) s += std::string(", ") + part;
        return s;
    }
};

// The 69 lines in file order, then the optional lines of the radio. The
// visitor has text(), zoom(), byte(), field() (a number of the range table),
// number() and radio() for a field each; the reader and the writer share
// this order.
template <class D, class V>
void visitLines(D& d, V& v) {
    using F = FieldId;
    v.text(d.mapProvider);
    v.zoom(d.mapZoom);
    v.field(d.station[1].lat, F::Lat1);
    v.field(d.station[1].lon, F::Lon1);
    v.field(d.station[2].lat, F::Lat2);
    v.field(d.station[2].lon, F::Lon2);
    v.field(d.station[1].freqGHz, F::Freq1);
    v.field(d.station[2].freqGHz, F::Freq2);
    v.field(d.station[1].txPowerDbm, F::TxPower1);
    v.field(d.station[2].txPowerDbm, F::TxPower2);
    v.field(d.station[1].antHeightM, F::AntHeight1);
    v.field(d.station[2].antHeightM, F::AntHeight2);
    v.field(d.station[1].antGainDbi, F::AntGain1);
    v.field(d.station[2].antGainDbi, F::AntGain2);
    v.field(d.station[1].sensitivityDbm, F::Sensitivity1);
    v.field(d.station[2].sensitivityDbm, F::Sensitivity2);
    v.byte(d.season);
    v.field(d.availabilityPct, F::Availability);
    v.text(d.polarization);
    for (int row = 0; row < ObstacleTable::kRows; ++row)
        v.number(d.obstacles.start[row], NumberName{"Препятствие", row + 1, "начало, км"});
    for (int row = 0; row < ObstacleTable::kRows; ++row)
        v.number(d.obstacles.height[row], NumberName{"Препятствие", row + 1, "высота, м"});
    for (int row = 0; row < ObstacleTable::kRows; ++row)
        v.number(d.obstacles.end[row], NumberName{"Препятствие", row + 1, "конец, км"});
    for (int row = 0; row < ObstacleTable::kRows; ++row)
        v.number(d.obstacles.kind[row], NumberName{"Препятствие", row + 1, "№ типа"});
    v.number(d.bandwidthMHz, NumberName{"Ширина спектра, МГц"});
    v.number(d.signalBase, NumberName{"База"});
    v.number(d.station[0].lat, NumberName{"Резервный слот станции", 0, "широта"});
    v.number(d.station[0].lon, NumberName{"Резервный слот станции", 0, "долгота"});
    v.number(d.station[0].txPowerDbm, NumberName{"Резервный слот станции", 0, "мощн. ПРД, дБм"});
    v.number(d.station[0].antHeightM, NumberName{"Резервный слот станции", 0, "высота ант., м"});
    v.number(d.station[0].antGainDbi, NumberName{"Резервный слот станции", 0, "эфф. КУ ант., дБи"});
    v.number(d.spareValue, NumberName{"Резервное значение"});
    v.text(d.stationName[1]);
    v.text(d.stationName[2]);
    v.radio(d.radio);
}

class LineWriter {
public:
    void text(const std::string& s) { line(s); }
    void zoom(std::int32_t v) { line(std::to_string(v)); }
    void byte(std::uint8_t v) { line(std::to_string(static_cast<unsigned>(v))); }
    void field(double v, FieldId) { line(formatDatNumber(v)); }
    void number(double v, const NumberName&) { line(formatDatNumber(v)); }
    // Written only for a chosen radio, so that a file without one keeps its
    // 69 lines. A line break in the name would shift the width's line.
    void radio(const std::optional<RadioChoice>& c) {
        if (!c) return;
        std::string name = c->radio;
        for (char& ch : name)
            if (ch == '\r' || ch == '\n') ch = ' ';
        line(name);
        line(formatDatNumber(c->channelMHz));
    }
    std::string out;

private:
    void line(std::string_view s) {
        out += s;
        out += "\r\n";
    }
};

// Reads values as a text file of the platform does: numbers as tokens after
// skipped blanks and line breaks, then the rest of the line is skipped;
// texts as the rest of the line.
class LineReader {
public:
    LineReader(std::string_view text, const std::string& fileName) : s_(text), file_(fileName) {
        // Ctrl-Z counts as the end of the file.
        if (auto z = s_.find('\x1a'); z != std::string_view::npos) s_ = s_.substr(0, z);
    }

    void text(std::string& out) {
        std::size_t b = pos_;
        while (!atEnd() && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
        out.assign(s_.substr(b, pos_ - b));
        skipLine();
    }

    // A value only has to be finite.
    void number(double& out, const NumberName& name) {
        readNumber(out, [&](double v) {
            return std::isfinite(v) ? std::string() : name.text() + " = " + formatGeneral(v) + ": допустимо конечное число";
        });
    }

    // A value of the range table.
    void field(double& out, FieldId id) {
        readNumber(out, [id](double v) { return inRange(id, v) ? std::string() : outOfRangeText(fieldRange(id), v); });
    }

    void zoom(std::int32_t& out) {
        std::string_view tok = token();
        if (tok.empty()) {  // past the end: 0 without an error
            out = 0;
            return;
        }
        std::int64_t v = 0;
        if (!parseInteger(tok, true, v)) throw InvalidNumberError(file_, tokenLine_, std::string(tok));
        // Kept as stored, the lowest 32 bits signed: a zoom outside the map's
        // levels is clamped where the map is set, never refused here.
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        skipLine();
    }

    // The values refused so far, as one message; throws it when there is one.
    void throwRefusals() const {
        if (refusals_.empty()) return;
        std::string message;
        for (const auto& [line, why] : refusals_)
            message += (message.empty() ? "" : "; ") + std::string("строка ") + std::to_string(line) + ": " + why;
        throw RefusedValueError(file_, refusals_.front().first, message);
    }

    void byte(std::uint8_t& out) {
        std::string_view tok = token();
        if (tok.empty()) {
            out = 0;
            return;
        }
        std::int64_t v = 0;
        if (!parseInteger(tok, false, v)) throw InvalidNumberError(file_, tokenLine_, std::string(tok));
        out = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) & 0xff);  // lowest byte
        skipLine();
    }

    // Nothing but blanks and line breaks left.
    bool blankRest() const {
        for (std::size_t k = pos_; k < s_.size(); ++k)
            if (!isSpace(s_[k])) return false;
        return true;
    }
    int line() const { return line_; }

    // The optional lines after the 69: the radio's name, then its channel
    // width. Absent (only blanks left): no radio. A name without a width,
    // an empty name, a width that is not a positive number or anything after
    // the width is refused by its line; the choice then stays as it was.
    void radio(std::optional<RadioChoice>& out) {
        if (blankRest()) {
            out.reset();
            return;
        }
        const int nameLine = line_;
        RadioChoice c;
        text(c.radio);
        if (std::all_of(c.radio.begin(), c.radio.end(), isSpace)) {
            refuse(nameLine, "радио: пустое название, а за ним есть строки");
            return;
        }
        if (blankRest()) {
            refuse(line_, "радио «" + clippedForMessage(c.radio) + "» без ширины канала (МГц) в следующей строке");
            return;
        }
        std::string_view tok = token();
        auto v = parseFileNumber(tok);
        if (!v) throw InvalidNumberError(file_, tokenLine_, std::string(tok));
        if (!(std::isfinite(*v) && *v > 0)) {
            refuse(tokenLine_, "Ширина канала радио, МГц = " + formatGeneral(*v) + ": допустимо больше 0");
            return;
        }
        c.channelMHz = *v;
        skipLine();
        if (!blankRest()) {
            while (!atEnd() && isSpace(s_[pos_])) advance();
            refuse(line_, "лишняя строка после ширины канала радио");
            return;
        }
        out = std::move(c);
    }

private:
    bool atEnd() const { return pos_ >= s_.size(); }

    // `refusal` gives the message for a value its field cannot take (empty:
    // taken); the field then keeps its old value and reading goes on.
    template <class Refusal>
    void readNumber(double& out, Refusal refusal) {
        // At the end with nothing in front: not a number. The end reached
        // while skipping blanks or line breaks: 0.
        if (atEnd()) throw InvalidNumberError(file_, line_, "");
        std::string_view tok = token();
        if (tok.empty()) {
            out = 0.0;
            return;
        }
        auto v = parseFileNumber(tok);
        if (!v) throw InvalidNumberError(file_, tokenLine_, std::string(tok));
        if (std::string why = refusal(*v); !why.empty()) refuse(std::move(why));
        else out = *v;
        skipLine();
    }

    // One character forward; LF, CR LF and a lone CR each end a line.
    void advance() {
        char c = s_[pos_++];
        if (c == '\n' || (c == '\r' && (atEnd() || s_[pos_] != '\n'))) ++line_;
    }

    void skipLine() {
        while (!atEnd()) {
            char c = s_[pos_];
            advance();
            if (c == '\n') return;
            if (c == '\r') {
                if (!atEnd() && s_[pos_] == '\n') advance();
                return;
            }
        }
    }

    static bool isSpace(char c) { return static_cast<unsigned char>(c) < 33; }

    // Skips characters below code 33, then takes the token up to the next one.
    std::string_view token() {
        while (!atEnd() && isSpace(s_[pos_])) advance();
        tokenLine_ = line_;
        std::size_t b = pos_;
        while (!atEnd() && !isSpace(s_[pos_])) ++pos_;
        return s_.substr(b, pos_ - b);
    }

    // Any decimal or scientific form with "."; also the texts of infinities
    // and NaN, so that they are refused by name rather than as bad numbers.
    static std::optional<double> parseFileNumber(std::string_view t) {
        if (auto v = parseStrict(t)) return v;
        std::string u;
        for (char c : t) u += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
        if (u == "INF" || u == "+INF") return std::numeric_limits<double>::infinity();
        if (u == "-INF") return -std::numeric_limits<double>::infinity();
        if (u == "NAN" || u == "+NAN" || u == "-NAN") return std::numeric_limits<double>::quiet_NaN();
        return std::nullopt;
    }

    // Decimal integer with an optional sign ("-" only when signed) that
    // fits in 64 bits.
    static bool parseInteger(std::string_view t, bool isSigned, std::int64_t& out) {
        const char* b = t.data();
        const char* e = b + t.size();
        if (b < e && *b == '+') ++b;
        if (b == e || *b == '+') return false;
        std::from_chars_result r;
        if (isSigned) {
            r = std::from_chars(b, e, out);
        } else {
            std::uint64_t u = 0;
            r = std::from_chars(b, e, u);
            out = static_cast<std::int64_t>(u);
        }
        return r.ec == std::errc() && r.ptr == e;
    }

    void refuse(std::string why) { refusals_.emplace_back(tokenLine_, std::move(why)); }
    void refuse(int line, std::string why) { refusals_.emplace_back(line, std::move(why)); }

    std::string_view s_;
    const std::string& file_;
    std::vector<std::pair<int, std::string>> refusals_;  // line, why
    std::size_t pos_ = 0;
    int line_ = 1;
    int tokenLine_ = 1;
};

}  // namespace

InvalidNumberError::InvalidNumberError(const std::string& file, int line, const std::string& token)
    : Error("Файл \"" + file + "\", строка " + std::to_string(line) + ": " +
            (token.empty() ? std::string("нет числа (конец файла)")
                           : "неверный формат числа \"" + clippedForMessage(token) + "\"")),
      file_(file),
      line_(line) {}

InvalidNumberError::InvalidNumberError(WithMessage, const std::string& message, const std::string& file, int line)
    : Error(message), file_(file), line_(line) {}

RefusedValueError::RefusedValueError(const std::string& file, int line, const std::string& refusals)
    : InvalidNumberError(WithMessage{}, "Файл \"" + file + "\", " + refusals, file, line) {}

void readInitialData(std::string_view text, InitialData& d, const std::string& fileName) {
    LineReader r(text, fileName);
    visitLines(d, r);
    r.throwRefusals();
}

void readInitialDataFile(const std::filesystem::path& path, InitialData& d) {
    std::string name = path.string();
    // Real files are about 2 KB: anything past the limit is not one. Only a
    // regular file is opened (a FIFO or a device would never end).
    std::string text;
    try {
        text = readInputFile(path, kMaxInitialDataBytes + 1);
    } catch (const Error& e) {
        throw FileOpenError(e.what());
    }
    if (text.size() > kMaxInitialDataBytes)
        throw FileOpenError("Файл \"" + name + "\" слишком большой (больше " + std::to_string(kMaxInitialDataBytes) +
                            " байт): это не файл исходных данных");
    readInitialData(text, d, name);
}

bool openInitialDataFile(const std::filesystem::path& path, InitialData& d) {
    d.obstacles.clear();
    try {
        readInitialDataFile(path, d);
    } catch (const FileOpenError&) {
        return false;
    }
    return true;
}

std::string formatInitialData(const InitialData& d) {
    LineWriter w;
    visitLines(d, w);
    return std::move(w.out);
}

void writeInitialDataFile(const std::filesystem::path& path, const InitialData& d) {
    writeFileAtomic(path, formatInitialData(d));
}

std::string proposedFileName(std::string_view name1, std::string_view name2, int year, unsigned month,
                             unsigned day) {
    std::string s;
    s += name1;
    s += '-';
    s += name2;
    s += '_' + std::to_string(year) + '-' + std::to_string(month) + '-' + std::to_string(day) + ".dat";
    return s;
}

std::string proposedFileName(const InitialData& d, std::chrono::year_month_day date) {
    return proposedFileName(d.stationName[1], d.stationName[2], static_cast<int>(date.year()),
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace lks
