/*
 * Turns the results of a batch run into a network of links and writes it as KML, KMZ or GeoJSON,
 * with a legend. The network is filled whole by networkOf, which joins result rows to the links
 * input by row number, or a row at a time through networkLinkOf; both place the stations with the
 * same helper. A cell is found by turning the column's name into an index, which then serves for
 * the row's texts and its numbers alike. The grade comes from those cells, and one style table
 * gives its colour to the lines and the legend. A link without positions stays in the output with
 * its data but without geometry.
 */
#include "files/network_export.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <span>

#include "common/json.hpp"
#include "common/numbers.hpp"
#include "files/kmz_parts.hpp"

namespace lks {

namespace {

// The order matters: the grades by margin come first, because they are taken as the leading
// kMarginGrades entries, and the labels in networkLegendPng are matched to this table by position.
// A grade added or moved here has to be added or moved there too.
constexpr LinkGradeStyle kGrades[] = {
    {LinkGrade::good, "good", "Запас не меньше 10 дБ", 26, 150, 65},
    {LinkGrade::marginal, "marginal", "Запас от 0 до 10 дБ", 240, 200, 0},
    {LinkGrade::failing, "failing", "Запас меньше 0 дБ", 215, 25, 28},
    {LinkGrade::notComputed, "notComputed", "Не рассчитана: отказ или ошибка", 150, 150, 150},
    // Rows with a radio: light to dark as the capacity grows.
    {LinkGrade::noMode, "noMode", "0 Мбит/с: ни один режим не держится", 215, 25, 28},
    {LinkGrade::capacityLow, "capacityLow", "Меньше 100 Мбит/с", 107, 174, 214},
    {LinkGrade::capacityMedium, "capacityMedium", "От 100 до 400 Мбит/с", 33, 113, 181},
    {LinkGrade::capacityHigh, "capacityHigh", "От 400 до 1000 Мбит/с", 8, 48, 107},
    {LinkGrade::capacityTop, "capacityTop", "Не меньше 1000 Мбит/с", 122, 1, 119},
};
// Splits kGrades into margin and capacity grades. The entry just before the split, notComputed, is
// also the fallback of linkGradeStyle.
constexpr std::size_t kMarginGrades = 4;
constexpr int kLineWidth = 3, kWarnedLineWidth = 6;
constexpr const char* kWarnedCaption = "Толстая линия: есть предупреждения";

// Stations are indexed 1 and 2 here. The range test is written as a negated "inside" so that NaN,
// which fails every comparison, counts as off the globe.
bool located(const InitialData& id) {
    for (int s = 1; s <= 2; ++s) {
        const StationParams& p = id.station[s];
        if (!(std::fabs(p.lat) <= 90 && std::fabs(p.lon) <= 180)) return false;
    }
    return true;
}

// The stations of a link read from the links file; none for a row that was
// not read or whose positions are off the globe.
void placeStations(NetworkLink& l, const BatchLink& b) {
    if (!batchLinkLocated(b)) return;
    l.located = true;
    for (int s = 1; s <= 2; ++s) {
        // InitialData counts its stations from 1, NetworkLink from 0.
        NetworkStation& st = l.station[static_cast<std::size_t>(s - 1)];
        st.name = b.id.stationName[s];
        st.lat = b.id.station[s].lat;
        st.lon = b.id.station[s].lon;
    }
}

// Here k is 0 or 1. A station with no name, or named just like its link, gets the link's name and
// its number: link "A" gives "A (1)" and "A (2)", so the two ends can be told apart.
std::string stationLabel(const NetworkLink& link, int k) {
    const std::string& own = link.station[static_cast<std::size_t>(k)].name;
    if (!own.empty() && own != link.name) return own;
    return link.name + " (" + std::to_string(k + 1) + ")";
}

std::string number(double v) { return formatRoundTrip(v); }

// KML colour: aabbggrr.
std::string kmlColour(const LinkGradeStyle& s) {
    // Eight hex digits and the closing zero. Failing, with r, g, b of 215, 25, 28, gives ff1c19d7:
    // opaque, then blue, green, red.
    char c[9];
    std::snprintf(c, sizeof c, "ff%02x%02x%02x", s.b, s.g, s.r);
    return c;
}

std::string htmlColour(const LinkGradeStyle& s) {
    // A hash sign, six digits and the closing zero; the same failing grade gives #d7191c, red
    // first.
    char c[8];
    std::snprintf(c, sizeof c, "#%02x%02x%02x", s.r, s.g, s.b);
    return c;
}

// The hard spaces give the otherwise empty cell a width, so that its background shows as a colour
// swatch.
std::string legendRows(std::span<const LinkGradeStyle> grades) {
    std::string h = "<table>";
    for (const LinkGradeStyle& s : grades)
        h += "<tr><td style=\"background:" + htmlColour(s) + "\">&#160;&#160;&#160;&#160;</td><td>" +
             xmlText(s.caption) + "</td></tr>";
    return h + "</table>";
}

std::string legendHtml(bool capacity) {
    const std::span<const LinkGradeStyle> all = kGrades;
    std::string h = "<p>Цвет трассы: худшее из двух направлений, запас при требуемой доступности.</p>" +
                    legendRows(all.first(kMarginGrades));
    // The margin classes stay in the legend even when there are radios, since one network can mix
    // rows with and without a radio.
    if (capacity)
        h += "<p>Трасса с радиостанцией: худшее из двух направлений, пропускная способность при требуемой "
             "доступности.</p>" +
             legendRows(all.subspan(kMarginGrades));
    return h + "<p>" + xmlText(kWarnedCaption) + "</p>";
}

}  // namespace

std::span<const LinkGradeStyle> linkGradeStyles(bool capacity) {
    const std::span<const LinkGradeStyle> all = kGrades;
    return capacity ? all : all.first(kMarginGrades);
}

// The reference points into the static table, so it stays valid after the call.
const LinkGradeStyle& linkGradeStyle(LinkGrade grade) {
    for (const LinkGradeStyle& s : kGrades)
        if (s.grade == grade) return s;
    return kGrades[kMarginGrades - 1];  // not computed
}

// The refusal and finiteness tests come first, since NaN would fail both comparisons below and end
// up as failing. Bounds belong to the better class: margins 12 and 3.5 give 3.5, marginal; exactly
// 10 is good, exactly 0 is marginal.
LinkGrade linkGrade(double m12, double m21, bool refused) {
    if (refused || !std::isfinite(m12) || !std::isfinite(m21)) return LinkGrade::notComputed;
    const double worse = std::min(m12, m21);
    if (worse >= kGoodMarginDb) return LinkGrade::good;
    if (worse >= 0) return LinkGrade::marginal;
    return LinkGrade::failing;
}

// A negative capacity counts as not computed, so the exact test for 0 below leaves positive values
// to the classes. Each test relies on the earlier ones having failed, and a bound belongs to the
// class above it: 433 and 380 give 380, capacityMedium, while exactly 400 gives capacityHigh.
LinkGrade capacityGrade(double c12, double c21, bool refused) {
    if (refused || !std::isfinite(c12) || !std::isfinite(c21) || c12 < 0 || c21 < 0) return LinkGrade::notComputed;
    const double worse = std::min(c12, c21);
    if (worse == 0) return LinkGrade::noMode;
    if (worse < kCapacityLowMbps) return LinkGrade::capacityLow;
    if (worse < kCapacityMediumMbps) return LinkGrade::capacityMedium;
    if (worse < kCapacityHighMbps) return LinkGrade::capacityHigh;
    return LinkGrade::capacityTop;
}

bool gradeFails(LinkGrade grade) { return grade == LinkGrade::failing || grade == LinkGrade::noMode; }

// The -1 may be passed straight on to text() and number(), which treat it as an absent cell.
int Network::column(std::string_view name) const {
    const auto it = std::find(columns.begin(), columns.end(), name);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

// Returns a reference, so an absent cell needs a string that outlives the call: the static empty
// one. A row with fewer values than there are columns is covered as well.
const std::string& Network::text(const NetworkLink& l, int c) const {
    static const std::string none;
    return c < 0 || static_cast<std::size_t>(c) >= l.values.size() ? none : l.values[static_cast<std::size_t>(c)];
}

// An absent number is NaN, which the grading functions turn into notComputed.
double Network::number(const NetworkLink& l, int c) const {
    return c < 0 || static_cast<std::size_t>(c) >= l.numbers.size() ? NAN : l.numbers[static_cast<std::size_t>(c)];
}

// One filled capacity cell is enough to grade by capacity; if the other direction's number is NaN,
// the row becomes notComputed and does not fall back to its margins.
LinkGrade linkGrade(const Network& n, const NetworkLink& l) {
    const bool refused = !n.text(l, "error").empty();
    if (linkHasRadio(n, l))
        return capacityGrade(n.number(l, "capacityAtRequiredMbps12"), n.number(l, "capacityAtRequiredMbps21"),
                             refused);
    return linkGrade(n.number(l, "marginDb12"), n.number(l, "marginDb21"), refused);
}

// Tests the text, not the number, so a capacity of "0" still counts as a radio and can reach the
// noMode grade.
bool linkHasRadio(const Network& n, const NetworkLink& l) {
    return !n.text(l, "capacityAtRequiredMbps12").empty() || !n.text(l, "capacityAtRequiredMbps21").empty();
}

bool networkHasRadios(const Network& n) {
    return std::any_of(n.links.begin(), n.links.end(), [&n](const NetworkLink& l) { return linkHasRadio(n, l); });
}

// Looks at the columns, not the cells: it can be true while networkHasRadios is false, when the
// columns are there but empty in every row.
bool networkHasRadioColumns(const Network& n) {
    return std::find(n.columns.begin(), n.columns.end(), "capacityAtRequiredMbps12") != n.columns.end();
}

bool linkWarned(const Network& n, const NetworkLink& l) { return !n.text(l, "warnings").empty(); }

Network networkOf(const BatchResultsTable& results, const BatchInput& input) {
    // Maps a data row's number to its position in input.links, as the two differ once rows are
    // skipped: input.rows of 0 and 2 puts row 2 at position 1. The loop stops at the shorter of
    // the two lists.
    std::map<std::size_t, std::size_t> linkOfRow;
    for (std::size_t k = 0; k < input.rows.size() && k < input.links.size(); ++k) linkOfRow[input.rows[k]] = k;
    Network n;
    n.columns = results.columns;
    n.links.reserve(results.rows.size());
    for (const BatchResultRow& r : results.rows) {
        NetworkLink l;
        l.row = r.row;
        l.name = results.text(r, "name");
        l.values = r.text;
        l.numbers = r.number;
        const auto it = linkOfRow.find(r.row);
        if (it != linkOfRow.end()) placeStations(l, input.links[it->second]);
        n.links.push_back(std::move(l));
    }
    return n;
}

bool batchLinkLocated(const BatchLink& b) { return b.error.empty() && located(b.id); }

// The radio flag has to match the one the network's columns were made with, because cells are
// later looked up by column position.
NetworkLink networkLinkOf(std::size_t row, const BatchLink& link, const BatchOutcome& outcome, bool radio) {
    NetworkLink l;
    l.row = row;
    l.name = link.name;
    BatchResultCells cells = batchResultsCells(row, link.name, outcome, radio);
    l.values = std::move(cells.text);
    l.numbers = std::move(cells.number);
    placeStations(l, link);
    return l;
}

std::string networkKml(const Network& n, bool legendImage) {
    std::string k;
    k += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    k += "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n";
    k += "  <name>Сеть радиолиний</name>\n";
    // Decides the styles and the legend together. Capacity grades arise only in rows with a radio,
    // so when no row has one, the margin styles cover every styleUrl written below.
    const bool capacity = networkHasRadios(n);
    // CDATA lets the legend's HTML tags stand unescaped inside the XML.
    k += "  <description><![CDATA[" + legendHtml(capacity) + "]]></description>\n";
    // Two styles for each grade, thin and thick: 8 without radios, 18 with them. The id with its
    // "Warned" suffix must be built the same way in the placemarks' styleUrl.
    for (const LinkGradeStyle& s : linkGradeStyles(capacity))
        for (bool warned : {false, true}) {
            k += "  <Style id=\"" + std::string(s.id) + (warned ? "Warned" : "") + "\">\n";
            k += "    <LineStyle><color>" + kmlColour(s) + "</color><width>" +
                 std::to_string(warned ? kWarnedLineWidth : kLineWidth) + "</width></LineStyle>\n";
            k += "  </Style>\n";
        }
    k += "  <Folder>\n    <name>Трассы</name>\n";
    for (const NetworkLink& l : n.links) {
        const LinkGradeStyle& s = linkGradeStyle(linkGrade(n, l));
        const bool warned = linkWarned(n, l);
        k += "    <Placemark>\n      <name>" + xmlText(l.name) + "</name>\n";
        k += "      <styleUrl>#" + std::string(s.id) + (warned ? "Warned" : "") + "</styleUrl>\n";
        k += "      <ExtendedData>\n";
        for (std::size_t c = 0; c < n.columns.size(); ++c)
            k += "        <Data name=\"" + xmlText(n.columns[c]) + "\"><value>" + xmlText(n.text(l, int(c))) +
                 "</value></Data>\n";
        k += "        <Data name=\"grade\"><value>" + std::string(s.id) + "</value></Data>\n";
        k += "        <Data name=\"warned\"><value>" + std::string(warned ? "1" : "0") + "</value></Data>\n";
        k += "      </ExtendedData>\n";
        // A link without positions keeps its placemark and data, so no result row is lost from the
        // file.
        if (l.located) {
            // Tessellate lets the line follow the terrain. KML coordinates put longitude before
            // latitude.
            k += "      <LineString><tessellate>1</tessellate><coordinates>";
            k += number(l.station[0].lon) + "," + number(l.station[0].lat) + " " + number(l.station[1].lon) + "," +
                 number(l.station[1].lat);
            k += "</coordinates></LineString>\n";
        }
        k += "    </Placemark>\n";
    }
    k += "  </Folder>\n  <Folder>\n    <name>Станции</name>\n";
    // A second pass over the links, as stations have a folder of their own. A station shared by
    // several links is written once for each of them.
    for (const NetworkLink& l : n.links) {
        if (!l.located) continue;
        for (int s = 0; s < 2; ++s) {
            const NetworkStation& st = l.station[static_cast<std::size_t>(s)];
            k += "    <Placemark>\n      <name>" + xmlText(stationLabel(l, s)) + "</name>\n";
            k += "      <ExtendedData>\n";
            k += "        <Data name=\"row\"><value>" + std::to_string(l.row) + "</value></Data>\n";
            k += "        <Data name=\"station\"><value>" + std::to_string(s + 1) + "</value></Data>\n";
            k += "        <Data name=\"link\"><value>" + xmlText(l.name) + "</value></Data>\n";
            k += "      </ExtendedData>\n";
            k += "      <Point><coordinates>" + number(st.lon) + "," + number(st.lat) + "</coordinates></Point>\n";
            k += "    </Placemark>\n";
        }
    }
    k += "  </Folder>\n";
    if (legendImage) {
        // The name must be the one networkKmz gives the picture in the archive, since the link is
        // relative.
        k += "  <ScreenOverlay>\n    <name>Легенда</name>\n    <Icon><href>legend.png</href></Icon>\n";
        // The picture's lower left corner is placed 10 pixels right of and 40 above the screen's
        // lower left corner.
        k += "    <overlayXY x=\"0\" y=\"0\" xunits=\"fraction\" yunits=\"fraction\"/>\n";
        k += "    <screenXY x=\"10\" y=\"40\" xunits=\"pixels\" yunits=\"pixels\"/>\n";
        k += "    <size x=\"0\" y=\"0\" xunits=\"pixels\" yunits=\"pixels\"/>\n  </ScreenOverlay>\n";
    }
    k += "</Document>\n</kml>\n";
    return k;
}

std::string networkLegendPng(bool capacity) {
    // One row per grade: a line in its colour, then its bound; the grade of
    // a link not computed is marked x.
    const char* labels[] = {">=10 dB", "0-10 dB", "<0 dB", "x",
                            "0 Mbit/s", "<100 Mbit/s", "100-400 Mbit/s", "400-1000 Mbit/s", ">=1000 Mbit/s"};
    // Catches a grade added without a label; it cannot catch a wrong order.
    static_assert(std::size(labels) == std::size(kGrades));
    // Either the whole table or its leading part, so index k means the same grade in grades and in
    // labels.
    const std::span<const LinkGradeStyle> grades = linkGradeStyles(capacity);
    const int rows = static_cast<int>(grades.size());
    // Four pixels are kept free above and below the rows: 4 grades give a height of 88, 9 give
    // 188. The capacity labels are longer and need the wider picture.
    const int width = capacity ? 172 : 120, rowH = 20, scale = 2, height = rowH * rows + 8;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // A white background, slightly transparent so that the map shows through.
    for (std::size_t p = 0; p < rgba.size(); p += 4) {
        rgba[p] = rgba[p + 1] = rgba[p + 2] = 255;
        rgba[p + 3] = 220;
    }
    for (int k = 0; k < rows; ++k) {
        const LinkGradeStyle& s = grades[static_cast<std::size_t>(k)];
        const int top = 4 + k * rowH;
        // A bar 4 pixels high around the row's middle, 30 wide: for the first row y runs from 12
        // to 15 and x from 6 to 35.
        for (int y = top + rowH / 2 - 2; y < top + rowH / 2 + 2; ++y)
            for (int x = 6; x < 36; ++x) {
                std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                px[0] = s.r;
                px[1] = s.g;
                px[2] = s.b;
                px[3] = 255;
            }
        drawGlyphText(rgba, width, height, 44, top + rowH / 2 - 5, labels[k], scale);
    }
    return rgbaPng(width, height, rgba);
}

std::string networkKmz(const Network& n) {
    const std::string kml = networkKml(n, true);
    // Uses the same test for radios as networkKml, so the picture shows the classes the styles
    // cover.
    const std::string legend = networkLegendPng(networkHasRadios(n));
    return zipWithFixedDates({{"doc.kml", kml}, {"legend.png", legend}});
}

std::string networkGeoJson(const Network& n) {
    // A column is written as numbers when every row's value is a number or empty.
    std::vector<bool> numeric(n.columns.size(), true);
    // The type is settled for a whole column before anything is written, so a property does not
    // change type between features. Cells "3.5", "" and "x" make the column text, and 3.5 is then
    // written as a string; a column empty in every row stays numeric and gives nulls.
    for (std::size_t c = 0; c < n.columns.size(); ++c) {
        const std::string& name = n.columns[c];
        // These stay text whatever they hold; otherwise links that are all named by numbers would
        // get numeric names.
        if (name == "name" || name == "warnings" || name == "error") numeric[c] = false;
        for (std::size_t r = 0; r < n.links.size() && numeric[c]; ++r)
            if (!n.text(n.links[r], int(c)).empty() && !std::isfinite(n.number(n.links[r], int(c)))) numeric[c] = false;
    }
    JsonWriter w;
    w.beginObject().field("type", "FeatureCollection").key("features").beginArray();
    // Takes latitude first, as the stations are stored, and writes longitude first, as GeoJSON
    // requires.
    const auto point = [&w](double lat, double lon) { w.beginArray().value(lon).value(lat).endArray(); };
    for (const NetworkLink& l : n.links) {
        w.beginObject().field("type", "Feature").key("geometry");
        if (l.located) {
            w.beginObject().field("type", "LineString").key("coordinates").beginArray();
            point(l.station[0].lat, l.station[0].lon);
            point(l.station[1].lat, l.station[1].lon);
            w.endArray().endObject();
        } else {
            // GeoJSON allows a null geometry, so the link's properties are still written.
            w.null();
        }
        w.key("properties").beginObject();
        for (std::size_t c = 0; c < n.columns.size(); ++c) {
            const std::string& v = n.text(l, int(c));
            w.key(n.columns[c]);
            // The empty cell is tested before the number is used, because its number is NaN, which
            // JSON cannot express.
            if (!numeric[c]) w.value(v);
            else if (v.empty()) w.null();
            else w.value(n.number(l, int(c)));
        }
        const LinkGradeStyle& s = linkGradeStyle(linkGrade(n, l));
        const bool warned = linkWarned(n, l);
        w.field("kind", "link").field("grade", s.id).field("warned", warned);
        // GeoJSON has no shared styles, so each link carries its own colour and width.
        w.field("stroke", htmlColour(s)).field("stroke-width", warned ? kWarnedLineWidth : kLineWidth);
        w.endObject().endObject();
    }
    // Stations go into the same array after all the links; "kind" tells the two apart, and "row"
    // leads back to the link.
    for (const NetworkLink& l : n.links) {
        if (!l.located) continue;
        for (int s = 0; s < 2; ++s) {
            const NetworkStation& st = l.station[static_cast<std::size_t>(s)];
            w.beginObject().field("type", "Feature").key("geometry");
            w.beginObject().field("type", "Point").key("coordinates");
            point(st.lat, st.lon);
            w.endObject();
            w.key("properties").beginObject();
            w.field("kind", "station").field("row", static_cast<std::int64_t>(l.row)).field("station", s + 1);
            w.field("name", stationLabel(l, s)).field("link", l.name);
            w.endObject().endObject();
        }
    }
    w.endArray().endObject();
    return w.str() + "\n";
}

}  // namespace lks
