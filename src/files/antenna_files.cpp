/*
 * Parses measured antenna patterns in the NSMA and MSI text formats into a MeasuredPattern with
 * gains in dBi. Both parsers walk numbered lines, collect points into the last RawCut while a cut
 * is open, and check the point count against the declared one when the cut closes. Cut values are
 * stored as read, or negated for MSI attenuations, and shifted to dBi after the last line, because
 * the gain may stand anywhere in the file. keepCuts then drops unusable cuts and finishCut
 * normalises the rest. readAntennaPatternFile chooses the parser by extension, or by the first
 * non-blank line.
 */
#include "files/antenna_files.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "common/input_file.hpp"
#include "common/numbers.hpp"
#include "common/text.hpp"

namespace lks {

namespace {

// The reader is asked for one byte more than this, so that a file over the limit can be told from
// one exactly at it.
constexpr std::size_t kMaxPatternBytes = std::size_t{16} << 20;
// More points than any measured cut holds.
constexpr double kMaxCutPoints = 100000;

// `number` counts from 1 and includes blank lines, so it matches what an editor shows.
struct Line {
    std::string text;
    std::size_t number;
};

// The lines of a text without their ends, a leading BOM skipped.
std::vector<Line> linesOf(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Line> out;
    std::size_t n = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view l = text.substr(0, end);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        out.push_back({std::string(l), ++n});
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Carries the file's label into every message. Both forms of fail() throw, so code after a call
// may rely on the condition it checked.
class Reader {
public:
    explicit Reader(const std::string& label) : file_("Файл диаграммы антенны «" + label + "»") {}
    [[noreturn]] void fail(std::size_t line, const std::string& what) const {
        throw Error(file_ + ", строка " + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void fail(const std::string& what) const { throw Error(file_ + ": " + what); }
    // The decimal separator is "." alone, and infinities and NaN are refused, so the sorting and
    // comparing of angles later on stays well defined.
    double number(std::string_view text, std::size_t line, const char* what) const {
        const auto v = parseStrict(text);
        if (!v || !std::isfinite(*v))
            fail(line, std::string(what) + " «" + clippedForMessage(trimBlanks(text)) + "» не является числом");
        return *v;
    }

private:
    std::string file_;
};

// Points of one cut as read, with their lines.
struct RawCut {
    PatternCut cut;
    // Runs parallel to cut.angleDeg: entry k is the line of point k. finishCut reorders the cut
    // but not this list, so the match holds only until then.
    std::vector<std::size_t> lines;
    // False for a cut in a plane that is not read. Its points are still parsed and counted, then
    // keepCuts leaves it out.
    bool used = true;
};

// The cut's angles put in (−180, 180] and sorted; an angle given twice in the
// file is refused; ±180 given both keeps the first.
void finishCut(RawCut& raw, const Reader& r) {
    // Indices are sorted instead of the points, so that a repeated angle can still be traced to
    // its line.
    std::vector<std::size_t> order(raw.cut.angleDeg.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        double& a = raw.cut.angleDeg[k];
        if (!(a >= -360 && a <= 360)) r.fail(raw.lines[k], "угол " + formatGeneral(a) + "° вне −360…360");
        order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return raw.cut.angleDeg[x] < raw.cut.angleDeg[y]; });
    // Repeats are looked for among the angles as written, before wrapping; otherwise a file giving
    // both −180 and 180, or both 0 and 360, would be refused. The later of the two lines is named.
    for (std::size_t k = 1; k < order.size(); ++k)
        if (raw.cut.angleDeg[order[k]] == raw.cut.angleDeg[order[k - 1]])
            r.fail(raw.lines[std::max(order[k], order[k - 1])],
                   "угол " + formatGeneral(raw.cut.angleDeg[order[k]]) + "° в разрезе повторяется");
    std::vector<std::pair<double, double>> pts;
    for (std::size_t k = 0; k < raw.cut.angleDeg.size(); ++k) {
        // fmod leaves a value strictly between −360 and 360, so one turn added or taken off is
        // enough: 270 becomes −90, −180 becomes 180, −350 becomes 10 and 360 becomes 0.
        double a = std::fmod(raw.cut.angleDeg[k], 360.0);
        if (a <= -180) a += 360;
        if (a > 180) a -= 360;
        pts.emplace_back(a, raw.cut.gainDbi[k]);
    }
    // The sort has to be stable: of two points that wrap to the same angle, the one earlier in the
    // file stays first and is the one kept below.
    std::stable_sort(pts.begin(), pts.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    raw.cut.angleDeg.clear();
    raw.cut.gainDbi.clear();
    for (const auto& [a, g] : pts) {
        if (!raw.cut.angleDeg.empty() && raw.cut.angleDeg.back() == a) continue;
        raw.cut.angleDeg.push_back(a);
        raw.cut.gainDbi.push_back(g);
    }
}

// Empty fields inside the text are kept and those at the end dropped: "a,,b" gives three fields,
// "10,-3," two and ",," none.
std::vector<std::string> commaFields(std::string_view s) {
    std::vector<std::string> out;
    while (true) {
        const std::size_t c = s.find(',');
        out.push_back(trimBlanks(s.substr(0, c)));
        if (c == std::string_view::npos) break;
        s.remove_prefix(c + 1);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();  // "angle,gain," ends with a comma
    return out;
}

std::optional<CutPlane> nsmaPlane(std::string code) {
    code = asciiLower(code);
    if (code == "h" || code == "hp" || code == "az" || code == "horizontal" || code == "azimuth")
        return CutPlane::horizontal;
    if (code == "v" || code == "vp" || code == "el" || code == "vertical" || code == "elevation")
        return CutPlane::vertical;
    return std::nullopt;  // a cut of the spherical geometry: not read
}

// "H/H", "V/V": co-polar; "H/V", "V/H": cross-polar.
bool nsmaCrossPolar(const std::string& polari) {
    // A value without a slash counts as co-polar.
    const std::size_t slash = polari.find('/');
    if (slash == std::string::npos) return false;
    return asciiLower(trimBlanks(polari.substr(0, slash))) != asciiLower(trimBlanks(polari.substr(slash + 1)));
}

// Cuts kept and checked: at least one horizontal or vertical co-polar cut.
void keepCuts(MeasuredPattern& m, std::vector<RawCut>& raws, const Reader& r) {
    for (RawCut& raw : raws) {
        if (!raw.used) continue;
        // An NSMA cut with neither a count nor points passes closeCut, since 0 equals 0, and is
        // caught here.
        if (raw.cut.angleDeg.empty()) r.fail(raw.lines.empty() ? 1 : raw.lines.front(), "разрез без точек");
        finishCut(raw, r);
        m.cuts.push_back(std::move(raw.cut));
    }
    // Checked after unread planes are dropped, so a co-polar cut in such a plane does not satisfy
    // it.
    if (std::none_of(m.cuts.begin(), m.cuts.end(), [](const PatternCut& c) { return !c.crossPolar; }))
        r.fail("нет ни горизонтального, ни вертикального разреза основной поляризации");
}

}  // namespace

// A small state machine: PATCUT opens a cut, NUPOIN sets `expected`, point lines fill raws.back(),
// and a record that is not part of the cut's own heading closes it. PATFRE holds for the cuts
// opened after it until the next PATFRE.
MeasuredPattern parseNsmaPattern(std::string_view text, const std::string& label) {
    const Reader r(label);
    MeasuredPattern m;
    std::string maker, model;
    std::optional<double> midGain, lowGain, highGain;
    // Without a GUNITS record the gain is taken in dBi and the cuts as relative to the peak.
    bool dbd = false, relative = true;
    double freqMHz = 0;
    std::vector<RawCut> raws;
    bool cutsDbd = false;  // cuts in absolute dBd
    std::size_t expected = 0;
    bool inCut = false, ended = false;
    std::size_t cutLine = 0;
    const std::vector<Line> lines = linesOf(text);
    // Catches a cut with too few points; one too many is refused at its own line. Does nothing
    // when no cut is open, so it may be called at each record.
    auto closeCut = [&](std::size_t atLine) {
        if (inCut && raws.back().cut.angleDeg.size() != expected)
            r.fail(atLine, "в разрезе со строки " + std::to_string(cutLine) + " " +
                               std::to_string(raws.back().cut.angleDeg.size()) + " точек, а NUPOIN = " +
                               std::to_string(expected));
        inCut = false;
    };
    for (const Line& l : lines) {
        const std::string t = trimBlanks(l.text);
        if (t.empty() || ended) continue;
        // A record: a key of letters and digits, ':', the values after a ','
        // ("ENDFIL:EOF" without the comma read as well).
        const std::size_t colon = t.find(':');
        // The key must start with a letter, so a point line such as "-10.5,-3.2" is not taken for
        // a record.
        const bool record = colon != std::string::npos && colon > 0 &&
                            std::isalpha(static_cast<unsigned char>(t[0])) &&
                            std::all_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(colon),
                                        [](unsigned char c) { return std::isalnum(c) != 0; });
        if (!record) {
            if (!inCut) r.fail(l.number, "строка «" + clippedForMessage(t) + "» вне разреза диаграммы");
            // Tested before the comparison with `expected`: with no count yet, 0 points would
            // equal 0 and the message would speak of too many points.
            if (expected == 0)
                r.fail(l.number, "точки разреза со строки " + std::to_string(cutLine) + " без их числа (NUPOIN)");
            if (raws.back().cut.angleDeg.size() == expected)
                r.fail(l.number, "в разрезе со строки " + std::to_string(cutLine) + " больше точек, чем NUPOIN = " +
                                     std::to_string(expected));
            const std::vector<std::string> f = commaFields(t);
            if (f.size() != 2) r.fail(l.number, "точка разреза должна быть «угол,усиление»");
            raws.back().cut.angleDeg.push_back(r.number(f[0], l.number, "угол"));
            raws.back().cut.gainDbi.push_back(r.number(f[1], l.number, "усиление"));
            raws.back().lines.push_back(l.number);
            continue;
        }
        const std::string key = asciiLower(t.substr(0, colon));
        std::string_view after = std::string_view(t).substr(colon + 1);
        if (!after.empty() && after.front() == ',') after.remove_prefix(1);
        const std::vector<std::string> f = commaFields(after);
        const std::string value = f.empty() ? std::string() : f.front();
        // Names keep their commas ("Maker, Inc."), a trailing one dropped.
        std::string whole = trimBlanks(after);
        while (!whole.empty() && whole.back() == ',') whole = trimBlanks(whole.substr(0, whole.size() - 1));
        // These four records may stand between PATCUT and the points, so they leave the cut open.
        // Any other key, even an unknown one, closes it, and a NUPOIN or point line after that is
        // refused.
        if (key != "polari" && key != "nupoin" && key != "fstlst" && key != "numazp") closeCut(l.number);
        // Numeric records with an empty value match no branch and change nothing; unknown keys
        // fall through the same way.
        if (key == "antman") maker = whole;
        else if (key == "modnum") model = whole;
        else if (key == "lowfrq" && !value.empty()) m.lowMHz = r.number(value, l.number, "LOWFRQ");
        else if (key == "hghfrq" && !value.empty()) m.highMHz = r.number(value, l.number, "HGHFRQ");
        else if (key == "mdgain" && !value.empty()) midGain = r.number(value, l.number, "MDGAIN");
        else if (key == "lwgain" && !value.empty()) lowGain = r.number(value, l.number, "LWGAIN");
        else if (key == "hggain" && !value.empty()) highGain = r.number(value, l.number, "HGGAIN");
        else if (key == "gunits") {
            // Gain unit / unit of the cuts: DBI or DBD over DBR (relative), DBI or DBD.
            const std::string u = asciiLower(value);
            // "DBI/DBR" splits into the gain's unit and the cuts' unit; a lone "DBD" means a gain
            // in dBd with relative cuts.
            const std::size_t slash = u.find('/');
            const std::string gain = u.substr(0, slash), cuts = slash == std::string::npos ? "dbr" : u.substr(slash + 1);
            if ((gain != "dbi" && gain != "dbd") || (cuts != "dbr" && cuts != "dbi" && cuts != "dbd"))
                r.fail(l.number, "единицы GUNITS «" + clippedForMessage(value) + "»: допустимо DBI или DBD / DBR, DBI, DBD");
            dbd = gain == "dbd";
            relative = cuts == "dbr";
            cutsDbd = cuts == "dbd";
        } else if (key == "patfre" || key == "patfrq") {
            freqMHz = value.empty() ? 0 : r.number(value, l.number, "PATFRE");
        } else if (key == "patcut") {
            RawCut raw;
            const std::optional<CutPlane> plane = nsmaPlane(value);
            raw.used = plane.has_value();
            // The horizontal plane is just a filler for a cut with used = false, which is pushed
            // all the same so that its point lines have somewhere to go.
            raw.cut.plane = plane.value_or(CutPlane::horizontal);
            raw.cut.freqMHz = freqMHz;
            raws.push_back(std::move(raw));
            inCut = true;
            expected = 0;
            cutLine = l.number;
        } else if (key == "polari") {
            if (!inCut) r.fail(l.number, "POLARI вне разреза (нет PATCUT выше)");
            raws.back().cut.crossPolar = nsmaCrossPolar(value);
        } else if (key == "nupoin" || key == "numazp") {
            if (!inCut) r.fail(l.number, "NUPOIN вне разреза (нет PATCUT выше)");
            const double n = r.number(value, l.number, "NUPOIN");
            // The upper bound also keeps the cast to size_t below in range. A whole number written
            // "361.0" passes.
            if (!(n >= 1 && n <= kMaxCutPoints && n == std::floor(n)))
                r.fail(l.number, "NUPOIN = " + clippedForMessage(value) + ": допустимо целое от 1 до 100000");
            expected = static_cast<std::size_t>(n);
        } else if (key == "endfil") {
            // The cut was already closed above, as "endfil" is not among the excepted keys. Lines
            // after this one are ignored.
            ended = true;
        }
    }
    // Checks the last cut of a text that stops without ENDFIL.
    closeCut(lines.empty() ? 1 : lines.back().number);
    // The mid-band gain wins; failing that, the mean of both band ends, then whichever one is
    // given. LWGAIN 37.6 and HGGAIN 39.0 alone give 38.3.
    const std::optional<double> gain =
        midGain ? midGain : (lowGain && highGain ? std::optional<double>((*lowGain + *highGain) / 2) : lowGain ? lowGain : highGain);
    if (!gain) r.fail("нет усиления антенны (MDGAIN)");
    m.gainDbi = *gain + (dbd ? kDipoleGainDbi : 0);
    m.name = trimBlanks(maker + " " + model);
    if (m.name.empty()) m.name = label;
    // Cut values to dBi: relative ones below the peak, absolute ones in dBd raised.
    const double shift = relative ? m.gainDbi : cutsDbd ? kDipoleGainDbi : 0;
    // Has to run before keepCuts, which moves the cuts out of `raws`.
    for (RawCut& raw : raws)
        for (double& g : raw.cut.gainDbi) g += shift;
    keepCuts(m, raws, r);
    return m;
}

// Differs from the NSMA parser in three ways: the line that opens a cut also declares its count,
// points are attenuations below the peak, and each keyword line closes the open cut. FREQUENCY
// applies to the cuts that follow it.
MeasuredPattern parseMsiPattern(std::string_view text, const std::string& label) {
    const Reader r(label);
    MeasuredPattern m;
    std::optional<double> gain;
    bool dbd = true;  // a GAIN without its unit is in dBd
    double freqMHz = 0;
    std::vector<RawCut> raws;
    std::size_t expected = 0, cutLine = 0;
    bool inCut = false;
    const std::vector<Line> lines = linesOf(text);
    auto closeCut = [&](std::size_t atLine) {
        if (inCut && raws.back().cut.angleDeg.size() != expected)
            r.fail(atLine, "в разрезе со строки " + std::to_string(cutLine) + " " +
                               std::to_string(raws.back().cut.angleDeg.size()) + " точек, а объявлено " +
                               std::to_string(expected));
        inCut = false;
    };
    for (const Line& l : lines) {
        const std::string t = trimBlanks(l.text);
        if (t.empty()) continue;
        const std::size_t sp = t.find_first_of(" \t");
        const std::string word = t.substr(0, sp);
        const std::string rest = sp == std::string::npos ? std::string() : trimBlanks(std::string_view(t).substr(sp));
        // `t` is trimmed and not empty, so `word` has at least one character. A line that does not
        // start with a letter is taken as a point.
        const bool keyword = std::isalpha(static_cast<unsigned char>(word[0]));
        if (!keyword) {
            if (!inCut) r.fail(l.number, "строка «" + clippedForMessage(t) + "» вне разреза диаграммы");
            if (raws.back().cut.angleDeg.size() == expected)
                r.fail(l.number, "в разрезе со строки " + std::to_string(cutLine) + " больше точек, чем объявлено (" +
                                     std::to_string(expected) + ")");
            const std::size_t sp2 = rest.find_first_of(" \t");
            // `rest` is trimmed, so a blank inside it means a third value on the line.
            if (rest.empty() || sp2 != std::string::npos)
                r.fail(l.number, "точка разреза должна быть «угол ослабление»");
            const double a = r.number(word, l.number, "угол");
            const double att = r.number(rest, l.number, "ослабление");
            // The vertical cut's angles grow downwards: elevation is their negative.
            raws.back().cut.angleDeg.push_back(raws.back().cut.plane == CutPlane::vertical ? -a : a);
            raws.back().cut.gainDbi.push_back(-att);  // below the peak; the gain is added at the end
            raws.back().lines.push_back(l.number);
            continue;
        }
        closeCut(l.number);
        const std::string key = asciiLower(word);
        if (key == "name") m.name = rest;
        else if (key == "frequency" && !rest.empty()) {
            // Only the first word is read, as MHz, so "1850 MHz" gives 1850. The single frequency
            // serves as both ends of the band.
            freqMHz = r.number(rest.substr(0, rest.find_first_of(" \t")), l.number, "FREQUENCY");
            m.lowMHz = m.highMHz = freqMHz;
        } else if (key == "gain") {
            // "38 dBi", "38dBi", "35.85 dBd" or "35.85" (dBd).
            std::size_t split = rest.find_first_of(" \t");
            const std::size_t letter = rest.find_first_of("dD");
            // Splits at the unit's "d" when no blank comes before it: "38dBi" gives "38" and
            // "dBi". With neither blank nor letter `split` stays npos and the whole text is the
            // number.
            if (letter != std::string::npos && letter < split) split = letter;
            gain = r.number(rest.substr(0, split), l.number, "GAIN");
            const std::string unitText = split == std::string::npos ? std::string() : trimBlanks(rest.substr(split));
            const std::string unit = unitText.empty() ? "dbd" : asciiLower(unitText);
            if (unit != "dbd" && unit != "dbi")
                r.fail(l.number, "единицы усиления «" + clippedForMessage(unitText) + "»: допустимо dBd или dBi");
            dbd = unit == "dbd";
        } else if (key == "horizontal" || key == "vertical") {
            const double n = r.number(rest, l.number, asciiLower(word) == "horizontal" ? "HORIZONTAL" : "VERTICAL");
            if (!(n >= 1 && n <= kMaxCutPoints && n == std::floor(n)))
                r.fail(l.number, "число точек " + clippedForMessage(rest) + ": допустимо целое от 1 до 100000");
            RawCut raw;
            raw.cut.plane = key == "horizontal" ? CutPlane::horizontal : CutPlane::vertical;
            raw.cut.freqMHz = freqMHz;
            raws.push_back(std::move(raw));
            inCut = true;
            expected = static_cast<std::size_t>(n);
            cutLine = l.number;
        }
        // Other keywords (MAKE, H_WIDTH, TILT, COMMENT, …) describe, not shape, the pattern.
    }
    closeCut(lines.empty() ? 1 : lines.back().number);
    if (!gain) r.fail("нет усиления антенны (GAIN)");
    m.gainDbi = *gain + (dbd ? kDipoleGainDbi : 0);
    if (m.name.empty()) m.name = label;
    // Attenuations were stored negated, so 3 dB under a 17 dBi peak becomes −3 + 17 = 14 dBi.
    for (RawCut& raw : raws)
        for (double& g : raw.cut.gainDbi) g += m.gainDbi;
    keepCuts(m, raws, r);
    return m;
}

// ".adf", ".msi" and ".pln" decide the format in either letter case, whatever the content. The
// text is looked at only for other extensions.
MeasuredPattern readAntennaPatternFile(const std::filesystem::path& path) {
    const std::string text = readInputFile(path, kMaxPatternBytes + 1);
    if (text.size() > kMaxPatternBytes) throw Error("Файл диаграммы антенны «" + path.string() + "» больше 16 МБ");
    const std::string ext = asciiLower(path.extension().string());
    if (ext == ".adf") return parseNsmaPattern(text, path.string());
    if (ext == ".msi" || ext == ".pln") return parseMsiPattern(text, path.string());
    for (const Line& l : linesOf(text)) {
        const std::string t = trimBlanks(l.text);
        if (t.empty()) continue;
        const std::size_t colon = t.find(':');
        // The first non-blank line alone decides: a first colon followed by a comma, as in
        // "ANTMAN:,Name", marks NSMA. Anything else, an empty file included, goes to the MSI
        // parser, which refuses a text without GAIN.
        if (colon != std::string::npos && t.compare(colon, 2, ":,") == 0) return parseNsmaPattern(text, path.string());
        break;
    }
    return parseMsiPattern(text, path.string());
}

}  // namespace lks
