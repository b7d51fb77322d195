/*
 * Holds the table of map tile sources and turns a tile's zoom, column and row into a download
 * address. A provider is looked up by its display name, and its template and server list are then
 * passed to tileUrl, which fills in the placeholders.
 */
#include "ui/map/map_providers.hpp"

#include <QtGlobal>

namespace lks {

// Built on the first call and constant from then on, so the pointers findTileProvider returns stay
// valid while the program runs.
const QList<TileProvider>& tileProviders() {
    static const QList<TileProvider> table = {
        {QStringLiteral("OpenStreetMap Standard"), QStringLiteral("osm-standard"),
         QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"), {}, QStringLiteral("MenuItem2")},
        {QStringLiteral("Google Maps"), QStringLiteral("google-maps"),
         QStringLiteral("https://mt{s}.google.com/vt/lyrs=m&hl=ru&x={x}&y={y}&z={z}"),
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, QStringLiteral("MenuItem6")},
        {QStringLiteral("Google Satellite"), QStringLiteral("google-satellite"),
         QStringLiteral("https://mt{s}.google.com/vt/lyrs=s&x={x}&y={y}&z={z}"),
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, QStringLiteral("MenuItem11")},
        {QStringLiteral("Virtual Earth Bing"), QStringLiteral("bing-road"),
         QStringLiteral("https://ecn.t{s}.tiles.virtualearth.net/tiles/r{q}.png?g=1"),
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, QStringLiteral("MenuItem17")},
    };
    return table;
}

QStringList tileProviderNames() {
    QStringList names;
    for (const TileProvider& p : tileProviders()) names << p.name;
    return names;
}

// The match is exact, including case; callers must expect nullptr for an unknown name.
const TileProvider* findTileProvider(const QString& name) {
    for (const TileProvider& p : tileProviders())
        if (p.name == name) return &p;
    return nullptr;
}

// One base-4 digit per zoom level, highest bit first: x's bit adds 1, y's bit 2. Zoom 3, x = 5
// (101), y = 2 (010) gives "121"; zoom 0 gives an empty key.
QString tileQuadKey(int zoom, int x, int y) {
    QString key;
    key.reserve(zoom);
    for (int level = zoom; level > 0; --level) {
        const int mask = 1 << (level - 1);
        int digit = 0;
        if (x & mask) digit += 1;
        if (y & mask) digit += 2;
        key += QChar(u'0' + digit);
    }
    return key;
}

QString tileUrl(const QString& urlTemplate, const QStringList& servers, int zoom, int x, int y) {
    QString url = urlTemplate;
    url.replace(QLatin1String("{z}"), QString::number(zoom));
    url.replace(QLatin1String("{x}"), QString::number(x));
    url.replace(QLatin1String("{y}"), QString::number(y));
    if (url.contains(QLatin1String("{q}"))) url.replace(QLatin1String("{q}"), tileQuadKey(zoom, x, y));
    // The same tile goes to the same server each time: x = 3, y = 4 with four servers picks index
    // 3. Neither x nor y may be negative, or the index could be too.
    if (!servers.isEmpty()) url.replace(QLatin1String("{s}"), servers[(x + y) % servers.size()]);
    return url;
}

QByteArray tileUserAgent() {
    // Starting from a QByteArray makes each + join text; qVersion() is the Qt version running, not
    // the one compiled against.
    return QByteArray("LKS/") + LKS_VERSION + " (radio link planning; Qt " + qVersion() + ")";
}

}  // namespace lks
