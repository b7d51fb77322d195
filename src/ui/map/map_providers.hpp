// Web map tile providers: names, URL templates and the tile addressing
// (x/y/z in the usual slippy-map scheme, quadkeys for Bing).
#pragma once
#include <QString>
#include <QStringList>

namespace lks {

struct TileProvider {
    QString name;         // as the menu "Провайдер" lists it
    QString cacheFolder;  // sub-folder of the tile cache
    QString urlTemplate;  // {z} {x} {y} {q} (quadkey) {s} (server)
    QStringList servers;  // values of {s}; empty when the template has none
    QString menuItemName; // objectName of its menu item; empty: one made from cacheFolder
};

// The built-in providers, in menu order.
const QList<TileProvider>& tileProviders();
QStringList tileProviderNames();
// nullptr for an unknown name.
const TileProvider* findTileProvider(const QString& name);

// Bing quadkey of a tile: one digit 0..3 per level, most significant first.
QString tileQuadKey(int zoom, int x, int y);

// The URL of one tile: the template with {z} {x} {y} {q} and {s} filled in.
// {s} takes one of the servers, chosen by the tile so that a tile always
// comes from the same server.
QString tileUrl(const QString& urlTemplate, const QStringList& servers, int zoom, int x, int y);

// The User-Agent of every tile request: the program and its version.
QByteArray tileUserAgent();

// Name of the environment variable whose template replaces every provider's.
inline constexpr const char* kTileUrlEnv = "LKS_TILE_URL";

}  // namespace lks
