/*
 * Builds the calculation report as a list of HTML lines and joins them into one document. All file
 * names derive from one base, through the same functions for the links in the document and for the
 * files on disk. The input table comes first, then the results in the order given by the result
 * field table, then an optional table of radio modes. Names from the input are escaped before they
 * enter the markup, and paths are percent-encoded.
 */
#include "files/report.hpp"

#include <algorithm>
#include <ctime>
#include <fstream>

#include "common/error.hpp"
#include "files/atomic_write.hpp"
#include "common/numbers.hpp"
#include "link/result_fields.hpp"

namespace lks {

namespace {

std::string general(double v, int digits = 15) { return formatGeneral(v, digits); }

// The tag is left open on purpose: the caller adds the size attributes, if there are any, and the
// closing bracket.
std::string pictureLink(const std::string& base, int picture) {
    return "<img src=\"" + fileUrl(reportPicturePath(base, picture)) + "\"";
}

}  // namespace

ReportDate todayReportDate() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts months from 0 and years from 1900, so March 2025 arrives as 2 and 125.
    return {tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900};
}

// Month and day are not padded: stations A and B on 7 March 2025 give LKS_A-B_2025-3-7.
std::string proposedReportName(const InitialData& id, const ReportDate& d) {
    return "LKS_" + id.stationName[1] + "-" + id.stationName[2] + "_" + std::to_string(d.year) + "-" +
           std::to_string(d.month) + "-" + std::to_string(d.day);
}

// Checking, encoding and linking all take the name from here, so a change of the pattern reaches
// them together. Base "r" and picture 2 give r-2.jpg.
std::string reportPicturePath(const std::string& base, int picture) {
    return base + "-" + std::to_string(picture) + ".jpg";
}

std::string reportHtmlPath(const std::string& base) { return base + ".htm"; }

// Works in one pass over the input, so the ampersand of an inserted entity is not escaped again.
// The bytes of UTF-8 letters take the default branch unchanged. Both kinds of quote are replaced,
// so the result also fits inside an attribute value.
std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Encodes byte by byte, so a Cyrillic letter becomes two escapes: "М" is D0 9C in UTF-8 and gives
// %D0%9C. The slash is kept as the path separator. The output contains no quotes, ampersands or
// angle brackets, so it can stand in an attribute without htmlEscape.
std::string fileUrl(std::string_view path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : path) {
        // Where char is signed, bytes above 127 are negative, and the shift below would then give
        // a negative index into kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Writes one row per mode for each direction, then one summary row per direction. The entered
// availability is only printed here; the mode and capacity that go with it come ready in modes, so
// it must be the value they were calculated for.
std::vector<std::string> reportModesLines(const RadioModes& modes, double entered) {
    const RadioConfiguration& c = modes.configuration;
    std::vector<std::string> l;
    l.push_back("<table border=\"1\"  width=\"512px\"><tr><th colspan=\"5\">Радиостанция " +
                htmlEscape(configurationName(c)) + "</th></tr>");
    l.push_back("<tr><th>Направление</th><th>Режим</th><th>Пропускная способность, Мбит/с</th>"
                "<th>Доступность, %</th><th>Время в режиме, %</th></tr>");
    const char* dirNames[2] = {"1->2", "2->1"};
    for (int dir : {kDir12, kDir21}) {
        const DirectionModes& d = modes.direction[static_cast<std::size_t>(dir)];
        for (std::size_t m = 0; m < c.modes.size(); ++m) {
            // A result list shorter than the list of modes leaves the cell empty.
            std::string availability = m < d.availabilityPct.size()
                                           ? formatValue(d.availabilityPct[m], ValueFormat::availability)
                                           : std::string();
            // A limited value is only a bound, and its side is told by the half it lies in: a
            // limited 99 is shown with ≥, a limited 1 with ≤.
            if (m < d.availabilityLimited.size() && d.availabilityLimited[m])
                availability = (d.availabilityPct[m] > 50 ? "≥" : "≤") + availability;
            const std::string time = m < d.timeInModePct.size() ? formatFixed(d.timeInModePct[m], 4) : std::string();
            // A negative modeAtRequired matches no row, so nothing is marked when no mode holds.
            const bool marked = static_cast<int>(m) == d.modeAtRequired;
            const std::string name = htmlEscape(c.modes[m].name) + (marked ? " ◄" : "");
            const std::string cells[5] = {dirNames[dir], name, general(c.modes[m].capacityMbps), availability, time};
            std::string row = "<tr>";
            for (const std::string& cell : cells) row += marked ? "<td><b>" + cell + "</b></td>" : "<td>" + cell + "</td>";
            l.push_back(row + "</tr>");
        }
    }
    for (int dir : {kDir12, kDir21}) {
        const DirectionModes& d = modes.direction[static_cast<std::size_t>(dir)];
        std::string text = std::string(dirNames[dir]) + ": средняя пропускная способность " +
                           formatFixed(d.meanCapacityMbps, 1) + " Мбит/с, нет связи " +
                           formatFixed(d.unavailableMinutesPerYear, 1) + " мин в год; при доступности " + general(entered) +
                           " % ";
        // The range test protects the index below and also selects the wording for the case that
        // no mode holds.
        if (d.modeAtRequired >= 0 && d.modeAtRequired < static_cast<int>(c.modes.size()))
            text += "◄ " + htmlEscape(c.modes[static_cast<std::size_t>(d.modeAtRequired)].name) + ", " +
                    general(d.capacityAtRequiredMbps) + " Мбит/с";
        else
            text += "не держится ни один режим";
        l.push_back("<tr><td colspan=\"5\">" + text + "</td></tr>");
    }
    l.push_back("</table>");
    return l;
}

std::vector<std::string> reportLines(const InitialData& id, const LinkResults& r, const std::string& base,
                                     const ReportDate& date, bool availabilityChart, const RadioModes* modes,
                                     PropagationModel model) {
    // Escaped once here, because the names are used both in the heading and in the table head.
    const std::string name1 = htmlEscape(id.stationName[1]);
    const std::string name2 = htmlEscape(id.stationName[2]);
    const StationParams& s1 = id.station[1];
    const StationParams& s2 = id.station[2];
    // The caption carries the opening tags of the row up to the cell of the first value. Values
    // are inserted as they are, so free text must pass through htmlEscape first, as the
    // polarization does below.
    auto pair = [](const char* caption, const std::string& a, const std::string& b, const char* end = "</td></tr>") {
        return std::string(caption) + a + "</td><td>" + b + end;
    };
    auto single = [](const char* caption, const std::string& v) { return std::string(caption) + v + "</td></tr>"; };

    std::vector<std::string> l;
    l.reserve(40);
    l.push_back("<h3>ООО «МИРВЕКС»</h3>");
    l.push_back("<h3>Отчет о расчете радиоканала " + name1 + "-" + name2 + " </h3>");
    l.push_back("<h3>" + std::to_string(date.day) + "." + std::to_string(date.month) + "." +
                std::to_string(date.year) + " г. </h3><br>");
    l.push_back(pictureLink(base, 0) + "><h5></h5>");
    l.push_back("<ul>Зоны:");
    l.push_back("<li>Вертикальные - 1-й станции, горизонтальные - 2-й:</li>");
    l.push_back("<li>Красная - зона связи 1-й станции.</li>");
    l.push_back("<li>Фиолетовая - зона связи 2-й станции.</li>");
    l.push_back("</ul>");
    l.push_back(pictureLink(base, 1) + " width=\"512\"height=\"256\"><h5></h5>");
    l.push_back(pictureLink(base, 2) + " width=\"512\"height=\"256\"><h5></h5>");
    // The flag and modes must match the pictures really written, otherwise the document links to a
    // missing file; encodeReport derives both from the same conditions.
    if (availabilityChart) l.push_back(pictureLink(base, 3) + " width=\"512\"height=\"256\"><h5></h5>");
    if (modes)
        l.push_back(pictureLink(base, kReportCapacityPicture) + " width=\"512\"height=\"256\"><h5></h5>");
    l.push_back("<table border=\"1\"  width=\"512px\"><tr><th>Исходные данные</th><th>" + name1 + "</th><th>" + name2 +
                "</th></tr>");
    l.push_back(pair("<tr><td>Широта</td><td>", general(s1.lat), general(s2.lat)));
    l.push_back(pair("<tr><td>Долгота</td><td>", general(s1.lon), general(s2.lon)));
    l.push_back(pair("<tr><td>Частота, ГГц</td><td>", general(s1.freqGHz, 8), general(s2.freqGHz, 8), "</td>"));
    l.push_back(pair("<tr><td>Мощность передатчика, дБм</td><td>", general(s1.txPowerDbm, 4),
                     general(s2.txPowerDbm, 4), "</td>"));
    l.push_back(pair("<tr><td>Высота антенны, м</td><td>", general(s1.antHeightM, 6), general(s2.antHeightM, 6)));
    l.push_back(pair("<tr><td>Эфф. КУ антенны, дБи</td><td>", general(s1.antGainDbi, 4), general(s2.antGainDbi, 4)));
    l.push_back(pair("<tr><td>Реальная чувств., дБм</td><td>", general(s1.sensitivityDbm, 6),
                     general(s2.sensitivityDbm, 6)));
    l.push_back(single("<tr><td>Поляризация</td><td colspan=\"2\">", htmlEscape(id.polarization)));
    l.push_back(single("<tr><td>Сезон</td><td colspan=\"2\">", id.season == 0 ? "лето" : "зима"));
    l.push_back(single("<tr><td>Доступность канала, % времени</td><td colspan=\"2\">", general(id.availabilityPct)));
    l.push_back(single("<tr><td>Ширина спектра, МГц</td><td colspan=\"2\">", general(id.bandwidthMHz)));
    l.push_back(single("<tr><td>База</td><td colspan=\"2\">", general(id.signalBase)));
    if (model == PropagationModel::full)
        l.push_back(single("<tr><td>Модель распространения</td><td colspan=\"2\">", kReportFullModelText));
    l.push_back("<tr><th colspan=\"3\">Результаты расчета</th></tr>");
    // The results in the report's order.
    std::vector<const ResultField*> rows;
    // A field without a report caption is left out of the report.
    for (const ResultField& f : resultFields())
        if (f.reportCaption) rows.push_back(&f);
    // The stable sort keeps fields of equal rank in the order of the field table. Only pointers
    // are moved, so the table itself is not reordered.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ResultField* a, const ResultField* b) { return a->reportRank < b->reportRank; });
    for (const ResultField* f : rows) {
        const std::string caption = f->reportCaption;
        // Both directions are formatted up front, though a spanned row shows only the first,
        // having one value for the whole link.
        const std::string a = valueText(*f, r, kDir12, f->reportFormat);
        const std::string b = valueText(*f, r, kDir21, f->reportFormat);
        switch (f->reportRow) {
            case ReportRow::spanned:
                l.push_back("<tr colspan=\"2\"><td>" + caption + "</td><td colspan=\"2\">" + a + "</td></tr>");
                break;
            case ReportRow::pair: l.push_back("<tr><td>" + caption + "</td><td>" + a + "</td><td>" + b + "</td></tr>"); break;
            case ReportRow::spacedCell:
                l.push_back("<tr><td>" + caption + "</td><td>" + a + "</td><td >" + b + "</td></tr>");
                break;
            case ReportRow::italic:
                l.push_back("<tr><td><i>" + caption + "</i></td><td><i>" + a + "</i></td><td><i>" + b + "</i></td></tr>");
                break;
        }
    }
    l.push_back("</table>");
    // The returned vector lives until the loop ends, so its lines can be moved out instead of
    // copied.
    if (modes)
        for (std::string& line : reportModesLines(*modes, id.availabilityPct)) l.push_back(std::move(line));
    return l;
}

std::string reportHtml(const InitialData& id, const LinkResults& r, const std::string& base, const ReportDate& date,
                       bool availabilityChart, const RadioModes* modes, PropagationModel model) {
    // Every line, the last one included, ends with CR LF.
    std::string out;
    for (const auto& line : reportLines(id, r, base, date, availabilityChart, modes, model)) {
        out += line;
        out += "\r\n";
    }
    return out;
}

// Writes the document alone; the pictures it links to are not touched.
void writeReportHtml(const std::string& base, const std::string& html) {
    writeFileAtomic(reportHtmlPath(base), html);
}

}  // namespace lks
