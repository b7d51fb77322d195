/*
 * Puts calculated series and station data into Russian sentences. The profile and margin texts
 * read the results of a calculation and fall back to the shared no-run phrase when their series
 * are empty, while the station text needs only the initial data. The functions keep no state, and
 * numbers are formatted before they go into a sentence.
 */
#include "ui/view_descriptions.hpp"

#include <algorithm>
#include <cmath>

#include "common/numbers.hpp"

namespace lks {

namespace {

QString num(double v, int decimals) { return QString::fromStdString(formatFixed(v, decimals)); }

// The sign becomes a letter: -55.5 with N and S gives "55.500000° S", and zero takes the positive
// letter.
QString degrees(double v, char pos, char neg) {
    return num(std::abs(v), 6) + QChar(0x00B0) + QLatin1Char(' ') + QLatin1Char(v < 0 ? neg : pos);
}

// Line of sight at x, from its first and last points.
double lineOfSightAt(const ChartSeries& los, double x) {
    // The series must not be empty, which the caller ensures by asking for two points.
    const ChartPoint& a = los.front();
    const ChartPoint& b = los.back();
    // Ends at the same x would divide by zero below.
    if (b.x == a.x) return a.y;
    // From (0, 200) to (10, 300), x = 4 gives 240. An x beyond the ends continues the same line.
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

// Great-circle distance on the sphere of the map's projection, km.
double sphereDistanceKm(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kR = 6378.137, kRad = 3.14159265358979323846 / 180.0;
    const double p1 = lat1 * kRad, p2 = lat2 * kRad, dp = p2 - p1, dl = (lon2 - lon1) * kRad;
    // Haversine formula. The squared sine makes a longitude difference of -358° count as 2°, so a
    // pair across the 180th meridian gets the short way.
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can lift the root just above 1 for opposite points, where asin would return NaN.
    return 2 * kR * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace

QString profileDescription(const PathAnalysis& analysis) {
    const ChartSeries& ground = analysis.chart.hgtSeries;
    if (ground.empty()) return QStringLiteral("Профиль трассы: ") + kNoRunDescription;
    // Of equal heights the first one along the series is named.
    const auto top = std::max_element(ground.begin(), ground.end(),
                                      [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
    QString text = QStringLiteral("Профиль трассы длиной %1 км. Наивысшая точка %2 м на %3 км от станции 1.")
                       .arg(num(analysis.results.pathLengthKm, 2), num(top->y, 0), num(top->x, 2));
    const ChartSeries& los = analysis.chart.hLOSSeries;
    if (los.size() >= 2) {
        const ChartPoint* worst = nullptr;
        double worstClearance = 0;
        for (const ChartPoint& p : ground) {
            // Negative where the ground rises above the line: a line at 240 m over ground at 255 m
            // gives -15, so the minimum finds the deepest obstruction.
            const double c = lineOfSightAt(los, p.x) - p.y;
            // The null check makes the first point the starting value, so the initial 0 is never
            // compared.
            if (!worst || c < worstClearance) {
                worst = &p;
                worstClearance = c;
            }
        }
        if (worst)
            text += QStringLiteral(" Наименьший просвет под линией прямой видимости %1 м на %2 км от станции 1.")
                        .arg(num(worstClearance, 0), num(worst->x, 2));
    }
    const LinkResults& r = analysis.results;
    text += QStringLiteral(" Перекрытие первой зоны Френеля %1 % (1->2), %2 % (2->1).")
                .arg(num(r.overlapPct[0], 0), num(r.overlapPct[1], 0));
    return text;
}

QString marginDescription(const MarginSeries& margin) {
    auto range = [](const ChartSeries& s) -> QString {
        if (s.empty()) return {};
        // Compares heights only; a flat series gives the same figure twice.
        const auto [lo, hi] = std::minmax_element(s.begin(), s.end(),
                                                  [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
        return QStringLiteral("от %1 до %2 дБ").arg(num(lo->y, 1), num(hi->y, 1));
    };
    const QString r12 = range(margin.chart12), r21 = range(margin.chart21);
    // One direction with data is enough for a description; the empty one is then left out.
    if (r12.isEmpty() && r21.isEmpty()) return QStringLiteral("Запас вдоль трассы: ") + kNoRunDescription;
    QString text = QStringLiteral("Запас вдоль трассы");
    if (!r12.isEmpty()) text += QStringLiteral(", 1->2: ") + r12;
    if (!r21.isEmpty()) text += QStringLiteral(", 2->1: ") + r21;
    return text + QLatin1Char('.');
}

QString stationsDescription(const InitialData& id, bool heightMap) {
    const StationParams& s1 = id.station[1];
    const StationParams& s2 = id.station[2];
    // The length comes from the coordinates, not from a run. The flag changes just the opening
    // phrase.
    return QStringLiteral("%1. Станция 1: %2, %3. Станция 2: %4, %5. Длина трассы %6 км.")
        .arg(heightMap ? QStringLiteral("Карта высот загруженной области со станциями и трассой")
                       : QStringLiteral("Карта со станциями и трассой"),
             degrees(s1.lat, 'N', 'S'), degrees(s1.lon, 'E', 'W'), degrees(s2.lat, 'N', 'S'),
             degrees(s2.lon, 'E', 'W'), num(sphereDistanceKm(s1.lat, s1.lon, s2.lat, s2.lon), 1));
}

}  // namespace lks
