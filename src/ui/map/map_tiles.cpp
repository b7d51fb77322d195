/*
 * Supplies map tiles from memory, then from disk, then over HTTP. lookup() serves the two caches;
 * request() takes the tiles the view still lacks, and pump() sends them while fewer than
 * maxInFlight_ are under way. finished() stores a good tile and calls pump() again, so a completed
 * request makes room for the next. A reply counts only while its generation_ and its entry in
 * inFlight_ still match, which is how cancelled requests are told apart. Failed tiles wait in
 * failedAt_ until retryDue() prompts the owner to ask again.
 */
#include "ui/map/map_tiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "ui/map/map_providers.hpp"

namespace lks {

namespace {

constexpr int kTransferTimeoutMs = 20000;
constexpr int kMemoryTiles = 192;  // about 48 MB of 256 x 256 tiles

constexpr int kTilePx = 256;

// A null image means the bytes are unusable: lookup() then deletes the file, finished() marks the
// tile as failed.
QImage decodeTile(const QByteArray& bytes) {
    // A JPEG cut short still decodes (the rest grey): it must end with its
    // end-of-image marker, which cannot occur inside the coded data.
    if (bytes.startsWith("\xFF\xD8") && !bytes.right(16).contains("\xFF\xD9")) return {};
    QImage img;
    if (!img.loadFromData(bytes) || img.isNull()) return {};
    // Every tile is held and drawn at 256 x 256, whatever the server sent.
    if (img.size() != QSize(kTilePx, kTilePx))
        img = img.scaled(kTilePx, kTilePx, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

MapTileSource::MapTileSource(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {
    // Tiles are inserted at the default cost of 1, so this limit counts tiles, not bytes.
    memory_.setMaxCost(kMemoryTiles);
    clock_.start();
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &MapTileSource::retryDue);
    connect(net_, &QNetworkAccessManager::finished, this, &MapTileSource::finished);
}

MapTileSource::~MapTileSource() {
    // abort() emits the finished signal; without this disconnect the slot could run on an object
    // being destroyed.
    disconnect(net_, nullptr, this, nullptr);
    ++generation_;
    const auto replies = inFlight_.values();
    inFlight_.clear();
    for (QNetworkReply* r : replies) r->abort();
}

void MapTileSource::setSource(const QString& urlTemplate, const QStringList& servers, const QString& cacheFolder) {
    if (urlTemplate == template_ && servers == servers_ && cacheFolder == cacheFolder_) return;
    // The new generation and the emptied inFlight_ come before abort(), which may enter finished()
    // straight away; the old replies are then only deleted, not counted as failures.
    ++generation_;
    const auto replies = inFlight_.values();
    inFlight_.clear();
    for (QNetworkReply* r : replies) r->abort();
    queue_.clear();
    memory_.clear();
    notOnDisk_.clear();
    failedAt_.clear();
    template_ = urlTemplate;
    servers_ = servers;
    cacheFolder_ = cacheFolder;
}

void MapTileSource::setCacheRoot(const QString& dir) {
    if (dir == cacheRoot_) return;
    cacheRoot_ = dir;
    // Misses were noted for the old root; tiles in memory stay valid, as the source is the same.
    notOnDisk_.clear();
}

QString MapTileSource::cacheFile(const TileKey& key) const {
    if (cacheRoot_.isEmpty() || cacheFolder_.isEmpty()) return {};
    return QDir(cacheRoot_).filePath(QStringLiteral("%1/%2/%3/%4.tile")
                                         .arg(cacheFolder_)
                                         .arg(key.zoom)
                                         .arg(key.x)
                                         .arg(key.y));
}

QImage MapTileSource::lookupMemory(const TileKey& key) const {
    if (const QImage* img = memory_.object(key)) return *img;
    return {};
}

QImage MapTileSource::lookup(const TileKey& key) {
    if (template_.isEmpty()) return {};
    if (const QImage* img = memory_.object(key)) return *img;
    // A known miss spares a file access on each repaint.
    if (notOnDisk_.contains(key)) return {};
    const QString path = cacheFile(key);
    if (path.isEmpty()) return {};
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        QImage img = decodeTile(f.readAll());
        f.close();
        if (!img.isNull()) {
            memory_.insert(key, new QImage(img));
            return img;
        }
        QFile::remove(path);  // a damaged file is fetched again
    }
    notOnDisk_.insert(key);
    return {};
}

void MapTileSource::request(const QList<TileKey>& wanted) {
    queue_.clear();
    if (template_.isEmpty()) return;
    // Requests for tiles no longer wanted give their places to those that are.
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        QNetworkReply* r = it.value();
        // Erased before abort(), so finished() finds no entry and returns without changing the
        // hash under this iterator or marking the tile failed.
        it = inFlight_.erase(it);
        r->abort();
    }
    const qint64 now = clock_.elapsed();
    qint64 nextRetry = -1;  // ms until the earliest failed tile is due again
    for (const TileKey& k : wanted) {
        if (inFlight_.contains(k) || memory_.contains(k)) continue;
        if (auto it = failedAt_.constFind(k); it != failedAt_.cend() && now - *it < retryDelayMs_) {
            // With a delay of 30000 ms, a tile that failed at 5000 and is wanted at 12000 waits
            // 23000 ms more.
            const qint64 wait = retryDelayMs_ - (now - *it);
            if (nextRetry < 0 || wait < nextRetry) nextRetry = wait;
            continue;
        }
        queue_.append(k);
    }
    if (nextRetry >= 0 && (!retryTimer_.isActive() || retryTimer_.remainingTime() > nextRetry))
        retryTimer_.start(static_cast<int>(nextRetry) + 1);
    pump();
}

void MapTileSource::pump() {
    while (!queue_.isEmpty() && inFlight_.size() < maxInFlight_) {
        const TileKey k = queue_.takeFirst();
        QNetworkRequest req(QUrl(tileUrl(template_, servers_, k.zoom, k.x, k.y)));
        req.setHeader(QNetworkRequest::UserAgentHeader, tileUserAgent());
        req.setTransferTimeout(kTransferTimeoutMs);
        QNetworkReply* reply = net_->get(req);
        // The reply carries its key and generation because finished() is given nothing but the
        // reply.
        reply->setProperty("lksGeneration", generation_);
        reply->setProperty("lksZoom", k.zoom);
        reply->setProperty("lksX", k.x);
        reply->setProperty("lksY", k.y);
        inFlight_.insert(k, reply);
    }
}

void MapTileSource::markFailed(const TileKey& key) {
    failedAt_.insert(key, clock_.elapsed());
    if (!retryTimer_.isActive()) retryTimer_.start(retryDelayMs_);
}

void MapTileSource::finished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->property("lksGeneration").toULongLong() != generation_) return;
    const TileKey k{reply->property("lksZoom").toInt(), reply->property("lksX").toInt(),
                    reply->property("lksY").toInt()};
    // The same tile may have been cancelled and requested again; only the reply now registered for
    // it counts.
    if (inFlight_.value(k) != reply) return;
    inFlight_.remove(k);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage img;
    QByteArray bytes;
    // Status 0 means there is no HTTP status, as with a file: URL.
    if (reply->error() == QNetworkReply::NoError && (status == 0 || status == 200)) {
        bytes = reply->readAll();
        img = decodeTile(bytes);
    }
    if (img.isNull()) {
        markFailed(k);
    } else {
        failedAt_.remove(k);
        memory_.insert(k, new QImage(img));
        const QString path = cacheFile(k);
        if (!path.isEmpty()) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            // QSaveFile replaces the target only on commit(), so a failed write leaves no partial
            // tile behind. The server's bytes are stored as received.
            QSaveFile f(path);
            if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) f.commit();
            notOnDisk_.remove(k);
        }
        emit tileReady();
    }
    pump();
}

}  // namespace lks
