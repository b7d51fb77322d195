// Tile fetching for the map view: a memory cache, a disk cache (one file per
// provider, zoom, x and y) and a small queue of HTTP requests. Tiles that
// cannot be fetched are asked for again after a delay, without any message.
#pragma once
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace lks {

struct TileKey {
    int zoom = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TileKey&, const TileKey&) = default;
};

inline size_t qHash(const TileKey& k, size_t seed = 0) {
    return ::qHash((quint64(quint32(k.zoom)) << 54) ^ (quint64(quint32(k.x)) << 27) ^ quint64(quint32(k.y)), seed);
}

class MapTileSource : public QObject {
    Q_OBJECT
public:
    explicit MapTileSource(QObject* parent = nullptr);
    ~MapTileSource() override;

    // Where tiles come from; an empty template means no tiles at all.
    // Forgets the tiles of the previous source and cancels its requests.
    void setSource(const QString& urlTemplate, const QStringList& servers, const QString& cacheFolder);
    bool hasSource() const { return !template_.isEmpty(); }
    // Root of the disk cache; empty keeps tiles in memory only.
    void setCacheRoot(const QString& dir);
    // Delay before a failed tile is asked for again.
    void setRetryDelayMs(int ms) { retryDelayMs_ = ms; }
    int retryDelayMs() const { return retryDelayMs_; }

    // The tile from memory or from the disk cache; a null image when neither
    // holds it (request() fetches it).
    QImage lookup(const TileKey& key);
    // From memory only (for drawing a coarser tile while the finer one loads).
    QImage lookupMemory(const TileKey& key) const;
    // The tiles the view is waiting for, most wanted first. Replaces the
    // queue of requests not yet sent and cancels those under way for other
    // tiles; tiles that failed less than the retry delay ago are left out.
    void request(const QList<TileKey>& wanted);

    QString cacheFile(const TileKey& key) const;
    int pendingCount() const { return static_cast<int>(queue_.size() + inFlight_.size()); }

signals:
    void tileReady();   // a requested tile has arrived
    void retryDue();    // failed tiles may be asked for again

private:
    void pump();
    void finished(QNetworkReply* reply);
    void markFailed(const TileKey& key);

    QNetworkAccessManager* net_;
    QString template_;
    QStringList servers_;
    QString cacheFolder_;
    QString cacheRoot_;
    quint64 generation_ = 0;
    int retryDelayMs_ = 30000;
    int maxInFlight_ = 4;

    QCache<TileKey, QImage> memory_;
    QSet<TileKey> notOnDisk_;
    QList<TileKey> queue_;
    QHash<TileKey, QNetworkReply*> inFlight_;
    QHash<TileKey, qint64> failedAt_;  // ms of clock_
    QElapsedTimer clock_;
    QTimer retryTimer_;
};

}  // namespace lks
