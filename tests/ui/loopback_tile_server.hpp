// A tiny HTTP tile server on 127.0.0.1 for the map demo and the map tests:
// answers GET /<z>/<x>/<y>/<quadkey>.png with a generated PNG tile and keeps
// a record of every request. Header-only, runs in the caller's event loop.
#pragma once
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

namespace lks {

// Serves generated map tiles over real sockets, so that a map can be exercised without a network.
// Each connection is accepted, its bytes are gathered until the blank line that ends an HTTP
// header, the request is parsed and recorded, and the tile maker's bytes or a 404 go back before
// the connection closes. Call start before urlTemplate, because the port is known only then, and
// keep an event loop running, because the work is done in signal handlers.
class LoopbackTileServer {
public:
    struct Request {
        QString path;
        // Stay -1 when the path has fewer than three segments; a segment that is not a number
        // gives 0.
        int zoom = -1, x = -1, y = -1;
        QString quadKey;
        QByteArray userAgent;
    };
    // PNG bytes of a tile; an empty array answers 404.
    using TileMaker = std::function<QByteArray(int zoom, int x, int y)>;

    explicit LoopbackTileServer(TileMaker maker = {}) : maker_(maker ? std::move(maker) : TileMaker(defaultTile)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    }
    // The connected handlers hold this object's address, so it must not be copied.
    LoopbackTileServer(const LoopbackTileServer&) = delete;
    LoopbackTileServer& operator=(const LoopbackTileServer&) = delete;
    ~LoopbackTileServer() { stop(); }

    // Port 0 lets the system pick a free port, which port() then reports.
    bool start(quint16 port = 0) { return server_.listen(QHostAddress::LocalHost, port); }
    void stop() {
        // Stop listening first, so that no connection arrives while the open ones are aborted.
        server_.close();
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (s) s->abort();
        sockets_.clear();
    }
    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString urlTemplate() const {
        // Only %1 is filled here; the braces stay for the map client.
        return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}/{q}.png").arg(port());
    }
    const QList<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // Unlike the constructor, this puts no default in place of an empty maker.
    void setTileMaker(TileMaker maker) { maker_ = std::move(maker); }
    // Tiles for which this says true are never answered (a server that hangs).
    void setStall(std::function<bool(int zoom, int x, int y)> stall) { stall_ = std::move(stall); }

    static QByteArray png(const QImage& img) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    }

    // A pale tile with a thin border and its z/x/y written in the middle.
    static QByteArray defaultTile(int zoom, int x, int y) {
        QImage img(256, 256, QImage::Format_RGB32);
        // A negative odd sum gives -1, which still counts as odd.
        const bool odd = (x + y) % 2;
        img.fill(odd ? QColor(238, 232, 214) : QColor(222, 234, 218));
        QPainter p(&img);
        p.setPen(QPen(QColor(180, 180, 190), 1, Qt::DashLine));
        p.drawRect(0, 0, 255, 255);
        QFont f = p.font();
        f.setPointSize(11);
        p.setFont(f);
        p.setPen(QColor(120, 120, 130));
        p.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(zoom).arg(x).arg(y));
        p.end();
        return png(img);
    }

private:
    void accept() {
        // Sockets already deleted read as null here.
        sockets_.removeIf([](const QPointer<QTcpSocket>& p) { return p.isNull(); });
        // One signal may stand for several waiting connections.
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            sockets_.append(s);
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { readFrom(s); });
        }
    }

    void readFrom(QTcpSocket* s) {
        QByteArray& buf = pending_[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        // The header may arrive in pieces; wait for the rest.
        if (end < 0) return;
        const QByteArray head = buf.left(end);
        // This ends the life of buf, a reference into the hash; head is already a copy.
        pending_.remove(s);

        const QList<QByteArray> lines = head.split('\n');
        Request r;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.path = QString::fromLatin1(first.value(1));
        // 11 is the length of "user-agent:"; trimming also drops the carriage return.
        for (const QByteArray& l : lines)
            if (l.toLower().startsWith("user-agent:")) r.userAgent = l.mid(11).trimmed();
        const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        bool okZ = false, okX = false, okY = false;
        if (parts.size() >= 3) {
            r.zoom = parts[0].toInt(&okZ);
            r.x = parts[1].toInt(&okX);
            r.y = parts[2].toInt(&okY);
            // "/3/1/2/021.png" gives the key "021".
            if (parts.size() >= 4) r.quadKey = parts[3].section(QLatin1Char('.'), 0, 0);
        }
        // Recorded before the answer is chosen, so stalled and 404 requests are listed too.
        requests_.append(r);
        if (stall_ && okZ && okX && okY && stall_(r.zoom, r.x, r.y)) return;

        const QByteArray body = (okZ && okX && okY) ? maker_(r.zoom, r.x, r.y) : QByteArray();
        QByteArray reply;
        if (body.isEmpty()) {
            reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            reply = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
        }
        s->write(reply);
        // Closes after the queued reply has been written.
        s->disconnectFromHost();
    }

    QTcpServer server_;
    TileMaker maker_;
    std::function<bool(int, int, int)> stall_;
    QList<Request> requests_;
    QList<QPointer<QTcpSocket>> sockets_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

}  // namespace lks
