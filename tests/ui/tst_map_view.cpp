// The map view against a tile server on 127.0.0.1 started by the test.
#include <QBuffer>
#include <QDirIterator>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <set>
#include <tuple>

#include "terrain/view_area.hpp"
#include "ui/loopback_tile_server.hpp"
#include "ui/map/map_providers.hpp"
#include "link/zones.hpp"
#include "ui/map/map_overlays.hpp"
#include "ui/map/map_view.hpp"

using namespace lks;

namespace {

// Each tile is one flat colour telling which tile it is.
QColor tileColour(int zoom, int x, int y) { return QColor(x & 255, y & 255, 100 + zoom); }

QByteArray colourTile(int zoom, int x, int y) {
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(tileColour(zoom, x, y));
    return LoopbackTileServer::png(img);
}

const QColor kNeutral(226, 224, 220);

// Tiles the 512 x 512 view needs at its current place.
std::set<std::tuple<int, int, int>> tilesOf(const MapView& v) {
    const MapViewport vp = v.viewport();
    std::set<std::tuple<int, int, int>> s;
    for (int ty = int(std::floor(vp.originY / 256)); ty <= int(std::floor((vp.originY + 511) / 256)); ++ty)
        for (int tx = int(std::floor(vp.originX / 256)); tx <= int(std::floor((vp.originX + 511) / 256)); ++tx)
            s.insert({vp.zoom, tx, ty});
    return s;
}

// The tile the pixel lies in, and that the picture shows its colour there.
bool showsTileAt(const MapView& v, const QImage& img, QPoint px) {
    const MapViewport vp = v.viewport();
    const int tx = int(std::floor((std::round(vp.originX) + px.x()) / 256));
    const int ty = int(std::floor((std::round(vp.originY) + px.y()) / 256));
    return img.pixelColor(px) == tileColour(vp.zoom, tx, ty);
}

const QList<QPoint> kSamples = {{5, 5}, {256, 256}, {500, 20}, {30, 490}, {506, 506}};

void noGrid(MapView& v) {
    v.grid().enabled = false;
    v.scaleBar().enabled = false;
}

QMouseEvent mouse(QEvent::Type t, QPointF pos, Qt::MouseButton b, Qt::MouseButtons bs) {
    return QMouseEvent(t, pos, pos, b, bs, Qt::NoModifier);
}

void wheel(QWidget& w, QPointF pos, int delta) {
    QWheelEvent e(pos, pos, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&w, &e);
}

}  // namespace

class TestMapView : public QObject {
    Q_OBJECT
private slots:
    void providerTable();
    void zoneLinesWhereTheStationCovers();
    void lineAcrossTheAntimeridian_data();
    void lineAcrossTheAntimeridian();
    void labelsOnlyWhileFewMarkersInView();
    void tilesFetchedCachedAndReused();
    void failedTileRetriedQuietly();
    void damagedCachedTileFetchedAgain_data();
    void damagedCachedTileFetchedAgain();
    void oversizedTilesFitTheirPlace();
    void staleRequestsGiveWay();
    void badInputIgnored();
    void unknownProviderReportedOnce();
    void geometry_data();
    void geometry();
    void zoomClamping();
    void overlaysAtTheirPixels();
    void signalsOnPanAndZoom();
};

void TestMapView::providerTable() {
    QCOMPARE(MapView::providerNames(),
             QStringList({"OpenStreetMap Standard", "Google Maps", "Google Satellite", "Virtual Earth Bing"}));
    // Quadkeys as Bing documents them: tile (3, 5) at level 3 is "213".
    QCOMPARE(tileQuadKey(3, 3, 5), QString("213"));
    QCOMPARE(tileQuadKey(1, 1, 1), QString("3"));
    QCOMPARE(tileQuadKey(2, 0, 3), QString("22"));
    for (const TileProvider& p : tileProviders()) {
        const QString url = tileUrl(p.urlTemplate, p.servers, 12, 2469, 1281);
        QVERIFY2(!url.contains('{'), qPrintable(url));
        QVERIFY(url.startsWith("https://"));
        if (p.urlTemplate.contains("{q}")) QVERIFY(url.contains(tileQuadKey(12, 2469, 1281)));
        else QVERIFY(url.contains("12") && url.contains("2469") && url.contains("1281"));
    }
    QVERIFY(tileUserAgent().startsWith(QByteArray("LKS/") + LKS_VERSION));
}

void TestMapView::tilesFetchedCachedAndReused() {
    LoopbackTileServer server(colourTile);
    QVERIFY(server.start());
    QTemporaryDir cache;
    QVERIFY(cache.isValid());

    qputenv(kTileUrlEnv, server.urlTemplate().toUtf8());
    std::set<std::tuple<int, int, int>> expected;
    {
        MapView view;
        qunsetenv(kTileUrlEnv);
        QCOMPARE(view.tileUrlOverride(), server.urlTemplate());
        noGrid(view);
        view.setProvider("Virtual Earth Bing");
        view.setCachePath(cache.path());
        view.setZoom(10);
        view.setCenter(55.01, 37.10);
        view.setActive(true);
        expected = tilesOf(view);
        QCOMPARE(expected.size(), std::size_t(9));  // the centre is not on a tile corner

        view.picture();  // drawing asks for the missing tiles
        QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
        std::set<std::tuple<int, int, int>> got;
        for (const auto& r : server.requests()) {
            got.insert({r.zoom, r.x, r.y});
            QCOMPARE(r.quadKey, tileQuadKey(r.zoom, r.x, r.y));
            QVERIFY2(r.userAgent.startsWith(QByteArray("LKS/") + LKS_VERSION), r.userAgent.constData());
        }
        QCOMPARE(got, expected);
        QCOMPARE(server.requests().size(), qsizetype(9));  // each tile once

        const QImage img = view.picture();
        for (QPoint p : kSamples) QVERIFY2(showsTileAt(view, img, p), qPrintable(QString("pixel %1,%2").arg(p.x()).arg(p.y())));
    }
    int files = 0;
    for (QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++files;
    QCOMPARE(files, 9);

    // A new view finds every tile in the cache: no request, shown at once,
    // also with the server gone.
    server.clearRequests();
    const QString url = server.urlTemplate();
    for (bool serverUp : {true, false}) {
        if (!serverUp) server.stop();
        MapView view;
        noGrid(view);
        view.setTileUrlOverride(url);
        view.setProvider("Virtual Earth Bing");
        view.setCachePath(cache.path());
        view.setZoom(10);
        view.setCenter(55.01, 37.10);
        view.setActive(true);
        const QImage img = view.picture();
        QCOMPARE(view.pendingTiles(), 0);
        for (QPoint p : kSamples) QVERIFY(showsTileAt(view, img, p));
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }
}

void TestMapView::failedTileRetriedQuietly() {
    bool failing = true;
    LoopbackTileServer server([&](int z, int x, int y) { return failing ? QByteArray() : colourTile(z, x, y); });
    QVERIFY(server.start());
    MapView view;
    noGrid(view);
    QSignalSpy unknown(&view, &MapView::unknownProvider);
    view.setRetryDelayMs(1500);
    view.setTileUrlOverride(server.urlTemplate());
    view.setProvider("OpenStreetMap Standard");
    view.setZoom(6);
    view.setCenter(50.3, 30.4);
    view.setActive(true);

    view.picture();
    QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
    const qsizetype firstRound = server.requests().size();
    QCOMPARE(firstRound, qsizetype(tilesOf(view).size()));
    QImage img = view.picture();  // within the retry delay: nothing asked again
    QCOMPARE(view.pendingTiles(), 0);
    for (QPoint p : kSamples) QCOMPARE(img.pixelColor(p), kNeutral);

    failing = false;
    QTRY_VERIFY_WITH_TIMEOUT(showsTileAt(view, view.picture(), {256, 256}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
    img = view.picture();
    for (QPoint p : kSamples) QVERIFY(showsTileAt(view, img, p));
    QCOMPARE(server.requests().size(), 2 * firstRound);
    QCOMPARE(unknown.count(), 0);
}

void TestMapView::damagedCachedTileFetchedAgain_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("keepPercent");  // of the file's bytes; -1: not an image at all
    QTest::newRow("png cut short") << QByteArray("PNG") << 60;
    QTest::newRow("jpeg cut short") << QByteArray("JPEG") << 60;
    QTest::newRow("not an image") << QByteArray("PNG") << -1;
}

void TestMapView::damagedCachedTileFetchedAgain() {
    QFETCH(QByteArray, format);
    QFETCH(int, keepPercent);
    LoopbackTileServer server([&](int z, int x, int y) {
        QImage img(256, 256, QImage::Format_RGB32);
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) img.setPixel(c, r, qRgb((c * 7 + x) & 255, (r * 5 + y) & 255, (c ^ r) + z));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, format.constData());
        return bytes;
    });
    QVERIFY(server.start());
    QTemporaryDir cache;
    auto open = [&](MapView& view) {
        noGrid(view);
        view.setTileUrlOverride(server.urlTemplate());
        view.setProvider("Google Satellite");
        view.setCachePath(cache.path());
        view.setZoom(9);
        view.setCenter(48.3, 11.7);
        view.setActive(true);
    };
    QString file;
    QByteArray whole;
    {
        MapView view;
        open(view);
        view.picture();
        QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
        const auto [z, x, y] = *tilesOf(view).begin();
        for (QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString f = it.next();
            if (f.endsWith(QString("/%1/%2/%3.tile").arg(z).arg(x).arg(y))) file = f;
        }
        QVERIFY(!file.isEmpty());
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    whole = f.readAll();
    f.resize(0);
    f.seek(0);
    f.write(keepPercent < 0 ? QByteArray("<html>captive portal</html>") : whole.left(whole.size() * keepPercent / 100));
    f.close();

    server.clearRequests();
    MapView view;
    open(view);
    view.picture();
    QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
    QCOMPARE(server.requests().size(), qsizetype(1));  // the damaged one alone
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), whole);
}

void TestMapView::oversizedTilesFitTheirPlace() {
    // A server of 512-pixel tiles: each quadrant has its own colour.
    LoopbackTileServer server([](int z, int x, int y) {
        QImage img(512, 512, QImage::Format_RGB32);
        img.fill(tileColour(z, x, y));
        QPainter(&img).fillRect(256, 256, 256, 256, QColor(0, 200, 0));
        return LoopbackTileServer::png(img);
    });
    QVERIFY(server.start());
    MapView view;
    noGrid(view);
    view.setTileUrlOverride(server.urlTemplate());
    view.setProvider("OpenStreetMap Standard");
    view.setZoom(7);
    view.setCenter(40.0, -3.7);
    view.setActive(true);
    view.picture();
    QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 10000);
    const QImage img = view.picture();
    const MapViewport vp = view.viewport();
    const int ox = int(std::round(vp.originX)), oy = int(std::round(vp.originY));
    int seen = 0;
    for (int ty = oy / 256; ty <= (oy + 511) / 256; ++ty) {
        for (int tx = ox / 256; tx <= (ox + 511) / 256; ++tx) {
            for (auto [dx, dy, colour] : {std::tuple(40, 40, tileColour(7, tx, ty)), std::tuple(215, 215, QColor(0, 200, 0))}) {
                const QPoint p(tx * 256 + dx - ox, ty * 256 + dy - oy);
                if (!img.rect().contains(p)) continue;
                QCOMPARE(img.pixelColor(p), colour);
                ++seen;
            }
        }
    }
    QVERIFY(seen >= 6);
}

void TestMapView::staleRequestsGiveWay() {
    // Tiles of zoom 10 are never answered; those of zoom 11 at once.
    LoopbackTileServer server(colourTile);
    server.setStall([](int z, int, int) { return z == 10; });
    QVERIFY(server.start());
    {
        MapView view;
        noGrid(view);
        view.setTileUrlOverride(server.urlTemplate());
        view.setProvider("OpenStreetMap Standard");
        view.setZoom(10);
        view.setCenter(59.93, 30.31);
        view.setActive(true);
        view.picture();
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() >= 4, 10000);
        QTest::qWait(50);
        const qsizetype stalled = server.requests().size();
        QVERIFY(stalled <= 4);  // a bounded number at a time

        view.setZoom(11);  // the hung requests are of no use now
        view.picture();
        QTRY_VERIFY_WITH_TIMEOUT(showsTileAt(view, view.picture(), {256, 256}), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(view.pendingTiles(), 0, 5000);
        const QImage img = view.picture();
        for (QPoint p : kSamples) QVERIFY(showsTileAt(view, img, p));

        const qsizetype answered = server.requests().size();
        view.setZoom(10);  // hung again while the view goes away
        view.picture();
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > answered, 5000);
        QVERIFY(view.pendingTiles() > 0);
    }
    QTest::qWait(100);  // nothing of the view is left to answer to
}

void TestMapView::badInputIgnored() {
    MapView view;
    noGrid(view);
    view.setZoom(19);
    view.setCenter(55.0, 37.0);
    QSignalSpy changes(&view, &MapView::changed);
    const double nan = std::nan(""), inf = INFINITY;
    view.setCenter(nan, 37.0);
    view.setCenter(55.0, nan);
    view.setCenter(55.0, inf);
    QCOMPARE(changes.count(), 0);
    QVERIFY(std::abs(view.center().latDeg - 55.0) < 1e-9);

    const GeoPoint a = view.pixelToPosition({100, 100}), b = view.pixelToPosition({400, 100});
    const GeoPoint withNan[] = {a, {nan, 37.0}};
    QVERIFY(!view.addLine(20, 0, withNan, Qt::red, 1.0));
    const GeoPoint ok[] = {a, b};
    QVERIFY(!view.addLine(20, 0, ok, Qt::red, inf));
    QVERIFY(!view.addLine(20, 0, ok, Qt::red, nan));
    view.addMarker(20, 0, nan, 37.0, "1");
    view.addMarker(20, 0, 55.0, nan, "2");
    QCOMPARE(view.overlays().size(), 0);
    QCOMPARE(view.picture().pixelColor(256, 256), kNeutral);

    // The deepest zoom at the corners of the world.
    view.grid().enabled = view.scaleBar().enabled = true;
    for (auto [lat, lon] : {std::pair(89.9, -180.0), std::pair(-89.9, 179.999999), std::pair(-90.0, 1e6)}) {
        view.setCenter(lat, lon);
        const VisibleArea area = view.visibleArea();
        QVERIFY(std::isfinite(area.visibleNorth) && std::isfinite(area.visibleSouth));
        QVERIFY(area.visibleWest >= -180.0 && area.visibleEast <= 180.0);
        QCOMPARE(view.picture().size(), QSize(512, 512));
    }
}

void TestMapView::unknownProviderReportedOnce() {
    LoopbackTileServer server(colourTile);
    QVERIFY(server.start());
    MapView view;
    noGrid(view);
    QSignalSpy unknown(&view, &MapView::unknownProvider);
    view.setTileUrlOverride(server.urlTemplate());
    view.setActive(true);

    view.setProvider("");  // no provider yet: nothing to report
    QCOMPARE(unknown.count(), 0);
    view.setProvider("Yandex Maps");
    QCOMPARE(unknown.count(), 1);
    QCOMPARE(unknown.at(0).at(0).toString(), QString("Yandex Maps"));
    view.setProvider("Yandex Maps");
    view.setZoom(8);
    const QImage img = view.picture();
    QTest::qWait(50);
    QCOMPARE(unknown.count(), 1);
    QVERIFY(server.requests().isEmpty());
    for (QPoint p : kSamples) QCOMPARE(img.pixelColor(p), kNeutral);

    view.setProvider("Google Satellite");  // a known one brings the tiles back
    view.picture();
    QTRY_VERIFY_WITH_TIMEOUT(showsTileAt(view, view.picture(), {256, 256}), 10000);
    QCOMPARE(unknown.count(), 1);
}

void TestMapView::geometry_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::newRow("z3 equator") << 3 << 0.0 << 10.0;
    QTest::newRow("z8 south") << 8 << -33.9 << 151.2;
    QTest::newRow("z10 preset") << 10 << 55.01 << 37.10;
    QTest::newRow("z14 north") << 14 << 69.35 << 88.2;
    QTest::newRow("z19 west") << 19 << 40.7128 << -74.006;
}

void TestMapView::geometry() {
    QFETCH(int, zoom);
    QFETCH(double, lat);
    QFETCH(double, lon);
    MapView view;
    view.setZoom(zoom);
    view.setCenter(lat, lon);
    QCOMPARE(view.zoom(), zoom);

    const VisibleArea got = view.visibleArea();
    const VisibleArea want = lks::visibleArea(zoom, lat, lon);
    const double tol = 1e-9;
    QVERIFY(std::abs(got.visibleNorth - want.visibleNorth) < tol);
    QVERIFY(std::abs(got.visibleSouth - want.visibleSouth) < tol);
    QVERIFY(std::abs(got.visibleWest - want.visibleWest) < tol);
    QVERIFY(std::abs(got.visibleEast - want.visibleEast) < tol);

    const QPointF c = view.positionToPixel(lat, lon);
    QVERIFY(std::abs(c.x() - 256) < 1e-6 && std::abs(c.y() - 256) < 1e-6);
    const GeoPoint tl = view.pixelToPosition({0, 0});
    QVERIFY(std::abs(tl.latDeg - want.visibleNorth) < tol && std::abs(tl.lonDeg - want.visibleWest) < tol);

    for (QPointF px : {QPointF(0, 0), QPointF(17.5, 300), QPointF(511, 511), QPointF(512, 0), QPointF(256.25, 3)}) {
        const GeoPoint g = view.pixelToPosition(px);
        const QPointF back = view.positionToPixel(g.latDeg, g.lonDeg);
        QVERIFY2(std::abs(back.x() - px.x()) < 1e-6 && std::abs(back.y() - px.y()) < 1e-6,
                 qPrintable(QString("%1,%2 -> %3,%4").arg(px.x()).arg(px.y()).arg(back.x()).arg(back.y())));
    }
    // One pixel to the east is 360 / (256 * 2^zoom) degrees of longitude.
    const double dLon = view.pixelToPosition({101, 50}).lonDeg - view.pixelToPosition({100, 50}).lonDeg;
    QVERIFY(std::abs(dLon - 360.0 / worldPixels(zoom)) < 1e-9);
}

void TestMapView::zoomClamping() {
    MapView view;
    QSignalSpy zooms(&view, &MapView::zoomChanged);
    QSignalSpy changes(&view, &MapView::changed);
    view.setZoom(0);
    QCOMPARE(view.zoom(), 1);  // already at the lowest level: nothing happens
    QCOMPARE(zooms.count(), 0);
    view.setZoom(25);
    QCOMPARE(view.zoom(), 19);
    view.setZoom(19);
    QCOMPARE(zooms.count(), 1);
    QCOMPARE(zooms.at(0).at(0).toInt(), 19);
    view.setZoom(-4);
    QCOMPARE(view.zoom(), 1);
    QCOMPARE(changes.count(), 2);
    // Zoom 1 shows the whole width of the world.
    const VisibleArea a = view.visibleArea();
    QCOMPARE(a.visibleWest, -180.0);
    QCOMPARE(a.visibleEast, 180.0);
}

void TestMapView::overlaysAtTheirPixels() {
    MapView view;  // no tiles: the neutral background
    noGrid(view);
    view.setZoom(12);
    view.setCenter(55.0, 37.1);
    const double mm = view.logicalDpiX() / 25.4;

    // A horizontal red line across the middle, 1 mm wide.
    const GeoPoint a = view.pixelToPosition({100, 200}), b = view.pixelToPosition({400, 200});
    const GeoPoint line[] = {a, b};
    QVERIFY(view.addLine(20, 0, line, Qt::red, 1.0));
    // A blue line of a higher z-order added first, crossing it at x = 250.
    const GeoPoint c = view.pixelToPosition({250.5, 150}), d = view.pixelToPosition({250.5, 300.5}),
                   e = view.pixelToPosition({300, 300.5});
    const GeoPoint blue[] = {c, d, e};
    QVERIFY(view.addLine(7, 1, blue, Qt::blue, 0.5));
    const GeoPoint single[] = {a};
    QVERIFY(!view.addLine(20, 0, single, Qt::red, 1.0));
    view.addMarker(20, 0, view.pixelToPosition({150, 400}).latDeg, view.pixelToPosition({150, 400}).lonDeg, "1");

    QImage img = view.picture();
    QCOMPARE(img.size(), QSize(512, 512));
    QCOMPARE(img.pixelColor(180, 200), QColor(Qt::red));
    QCOMPARE(img.pixelColor(180, 200 + int(mm / 2) - 1), QColor(Qt::red));
    QCOMPARE(img.pixelColor(180, 200 + int(std::ceil(mm / 2)) + 1), kNeutral);
    QCOMPARE(img.pixelColor(50, 200), kNeutral);    // beyond the end points
    QCOMPARE(img.pixelColor(250, 200), QColor(Qt::blue));  // higher z-order on top
    QCOMPARE(img.pixelColor(250, 250), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(280, 300), QColor(Qt::blue));  // second segment of the polyline
    // The marker sits on its position; its label background is white at 0.55.
    const QColor m = img.pixelColor(150, 400);
    QVERIFY(m.blue() > 120 && m.red() < 60);
    bool labelSeen = false;
    const int labelBg = qRound(0.55 * 255 + 0.45 * kNeutral.red());
    for (int y = 370; y < 400 && !labelSeen; ++y)
        for (int x = 150; x < 175 && !labelSeen; ++x)
            labelSeen = std::abs(img.pixelColor(x, y).red() - labelBg) <= 1 && img.pixelColor(x, y).red() > kNeutral.red();
    QVERIFY(labelSeen);

    // The same picture follows the map: moved 100 pixels to the left.
    view.setCenter(view.pixelToPosition({356, 256}).latDeg, view.pixelToPosition({356, 256}).lonDeg);
    img = view.picture();
    QCOMPARE(img.pixelColor(80, 200), QColor(Qt::red));
    QCOMPARE(img.pixelColor(150, 250), QColor(Qt::blue));

    view.removeOverlays(20);
    QCOMPARE(view.overlays().size(), 1);
    img = view.picture();
    QCOMPARE(img.pixelColor(80, 200), kNeutral);
    QCOMPARE(img.pixelColor(150, 250), QColor(Qt::blue));
    view.clearOverlays();
    QCOMPARE(view.picture().pixelColor(150, 250), kNeutral);
}

void TestMapView::signalsOnPanAndZoom() {
    MapView view;
    view.setZoom(10);
    view.setCenter(55.01, 37.10);
    QSignalSpy changes(&view, &MapView::changed);
    QSignalSpy zooms(&view, &MapView::zoomChanged);
    QSignalSpy moves(&view, &MapView::mouseMove);
    QSignalSpy ups(&view, &MapView::mouseUp);

    view.setCenter(55.01, 37.10);  // the same place: nothing moves
    view.setZoom(10);
    QCOMPARE(changes.count(), 0);

    // Left drag: one changed per step that moves, the map follows the cursor.
    const GeoPoint grabbed = view.pixelToPosition({100, 100});
    auto press = mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    QCoreApplication::sendEvent(&view, &press);
    QCOMPARE(changes.count(), 0);
    for (QPointF p : {QPointF(110, 104), QPointF(130, 110), QPointF(130, 110)}) {
        auto move = mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::sendEvent(&view, &move);
    }
    QCOMPARE(changes.count(), 2);  // the last step did not move
    QCOMPARE(moves.count(), 3);
    QCOMPARE(moves.last().at(0).toPoint(), QPoint(130, 110));
    const GeoPoint under = view.pixelToPosition({130, 110});
    QVERIFY(std::abs(under.latDeg - grabbed.latDeg) < 1e-9 && std::abs(under.lonDeg - grabbed.lonDeg) < 1e-9);
    auto release = mouse(QEvent::MouseButtonRelease, {130, 110}, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendEvent(&view, &release);
    QCOMPARE(ups.count(), 1);
    QCOMPARE(ups.last().at(0).value<Qt::MouseButton>(), Qt::LeftButton);

    // Moving without a button and the right button: passed out, the map stays.
    auto hover = mouse(QEvent::MouseMove, {300, 200}, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(&view, &hover);
    auto rpress = mouse(QEvent::MouseButtonPress, {300, 200}, Qt::RightButton, Qt::RightButton);
    auto rmove = mouse(QEvent::MouseMove, {320, 220}, Qt::NoButton, Qt::RightButton);
    auto rrelease = mouse(QEvent::MouseButtonRelease, {320, 220}, Qt::RightButton, Qt::NoButton);
    QCoreApplication::sendEvent(&view, &rpress);
    QCoreApplication::sendEvent(&view, &rmove);
    QCoreApplication::sendEvent(&view, &rrelease);
    QCOMPARE(ups.count(), 2);
    QCOMPARE(ups.last().at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(ups.last().at(1).toPoint(), QPoint(320, 220));
    QCOMPARE(changes.count(), 2);
    QCOMPARE(zooms.count(), 0);

    // Wheel: one level per notch about the cursor; half notches add up.
    const GeoPoint atCursor = view.pixelToPosition({400, 100});
    wheel(view, {400, 100}, 120);
    QCOMPARE(view.zoom(), 11);
    QCOMPARE(changes.count(), 3);
    QCOMPARE(zooms.count(), 1);
    QCOMPARE(zooms.last().at(0).toInt(), 11);
    const GeoPoint after = view.pixelToPosition({400, 100});
    QVERIFY(std::abs(after.latDeg - atCursor.latDeg) < 1e-9 && std::abs(after.lonDeg - atCursor.lonDeg) < 1e-9);
    wheel(view, {400, 100}, -60);
    QCOMPARE(changes.count(), 3);
    wheel(view, {400, 100}, -60);
    QCOMPARE(view.zoom(), 10);
    QCOMPARE(changes.count(), 4);
    QCOMPARE(zooms.count(), 2);
    // A fast wheel: two notches in one event are one step of two levels.
    wheel(view, {400, 100}, 240);
    QCOMPARE(view.zoom(), 12);
    QCOMPARE(changes.count(), 5);
    QCOMPARE(zooms.count(), 3);
    const GeoPoint after2 = view.pixelToPosition({400, 100});
    QVERIFY(std::abs(after2.latDeg - atCursor.latDeg) < 1e-9 && std::abs(after2.lonDeg - atCursor.lonDeg) < 1e-9);
    wheel(view, {400, 100}, -240);
    QCOMPARE(view.zoom(), 10);
    QCOMPARE(changes.count(), 6);

    // At the limits nothing moves, so nothing is signalled.
    view.setZoom(19);
    changes.clear();
    zooms.clear();
    wheel(view, {256, 256}, 240);
    view.setZoom(1);
    changes.clear();
    auto press2 = mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    QCoreApplication::sendEvent(&view, &press2);
    auto drag = mouse(QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::LeftButton);
    QCoreApplication::sendEvent(&view, &drag);  // zoom 1 shows the whole world: it cannot move
    wheel(view, {256, 256}, -120);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(zooms.count(), 1);  // only the programmatic setZoom(1)
}

// A zone on the map: a line per covered node, one step north for station 1
// and east for station 2, tagged so that the next zone replaces it.
void TestMapView::zoneLinesWhereTheStationCovers() {
    ZoneGrid zones;
    zones.zoneLatStep = 0.01;
    zones.zoneLonStep = 0.02;
    for (int k = 0; k < kZoneNodes; ++k) {
        zones.zoneLat[k] = 54.0 - k * 0.01;
        zones.zoneLon[k] = 27.0 + k * 0.02;
    }
    zones.zoneMargin1[3 * kZoneNodes + 4] = 5;    // covered
    zones.zoneMargin1[5 * kZoneNodes + 6] = 0;    // 0 dB: not covered
    zones.zoneMargin1[7 * kZoneNodes + 8] = -2;
    zones.zoneMargin2[1 * kZoneNodes + 2] = 0.5;
    zones.zoneMargin2[2 * kZoneNodes + 1] = 12;
    struct Case {
        int station;
        int lines;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}}) {
        MapOverlayList list;
        QCOMPARE(addZoneLines(list, 20, c.station, zones, c.station, Qt::red), c.lines);
        QCOMPARE(list.countTagged(20, c.station), c.lines);
    }
    MapView view;
    view.setZoneLines(20, 1, zones, 1, Qt::red);
    view.setZoneLines(20, 1, zones, 1, Qt::red);  // replaces, does not add
    QCOMPARE(view.overlays().countTagged(20, 1), 1);
    view.setZoneLines(20, 2, zones, 2, Qt::magenta);
    QCOMPARE(view.overlays().lineCount(), 3);
}

// A line whose ends lie either side of the 180th meridian goes the short way:
// at zoom 7 over the equator, a stub from the station to the edge of the
// world on each side, never the 359° back across the view.
void TestMapView::lineAcrossTheAntimeridian_data() {
    QTest::addColumn<QList<double>>("lons");  // the line's points, west to east or back
    QTest::addColumn<double>("viewLon");       // the view's centre (held inside the world)
    QTest::addColumn<int>("drawnX");           // a pixel of the stub on the equator
    QTest::addColumn<int>("emptyX");           // where the long way would pass
    QTest::newRow("east edge, 1 -> 2") << QList<double>{179.5, -179.6} << 179.9 << 490 << 200;
    QTest::newRow("west edge, 1 -> 2") << QList<double>{179.5, -179.6} << -179.9 << 20 << 300;
    QTest::newRow("east edge, 2 -> 1") << QList<double>{-179.6, 179.5} << 179.9 << 490 << 200;
    QTest::newRow("west edge, 2 -> 1") << QList<double>{-179.6, 179.5} << -179.9 << 20 << 300;
    QTest::newRow("three points, east") << QList<double>{179.2, 179.7, -179.6} << 179.9 << 470 << 150;
    QTest::newRow("three points, west") << QList<double>{179.2, 179.7, -179.6} << -179.9 << 20 << 300;
}

void TestMapView::lineAcrossTheAntimeridian() {
    QFETCH(QList<double>, lons);
    QFETCH(double, viewLon);
    QFETCH(int, drawnX);
    QFETCH(int, emptyX);
    MapView view;
    noGrid(view);
    view.setZoom(7);
    view.setCenter(0, viewLon);
    std::vector<GeoPoint> pts;
    for (double lon : lons) pts.push_back({0, lon});
    QVERIFY(view.addLine(20, 0, pts, Qt::red, 1.0));
    const QImage img = view.picture();
    const int y = qRound(view.positionToPixel(0, viewLon).y());
    QCOMPARE(img.pixelColor(drawnX, y), QColor(Qt::red));
    QCOMPARE(img.pixelColor(emptyX, y), kNeutral);
    // Nothing of it away from the stub's side of the view.
    for (int x = 0; x < 512; x += 4) {
        if (std::abs(x - drawnX) < 60) continue;
        QVERIFY2(img.pixelColor(x, y) == kNeutral, qPrintable(QString::number(x)));
    }
}

// Station names show while few markers are in view; of a crowd, only the
// discs, and of a large crowd smaller discs.
void TestMapView::labelsOnlyWhileFewMarkersInView() {
    struct Case {
        int markers;
        bool labelled;
        bool fullDisc;
    };
    for (const Case c : {Case{1, true, true}, Case{MapOverlayList::kMaxLabels, true, true},
                         Case{MapOverlayList::kMaxLabels + 1, false, true},
                         Case{MapOverlayList::kCrowdedMarkers, false, true},
                         Case{MapOverlayList::kCrowdedMarkers + 1, false, false}}) {
        MapView view;
        noGrid(view);
        view.setZoom(10);
        view.setCenter(55.0, 37.0);
        // The first marker alone in the upper left, the rest in the lower right.
        const GeoPoint first = view.pixelToPosition({100, 100});
        view.addMarker(20, 0, first.latDeg, first.lonDeg, "WWWWWW");
        for (int k = 1; k < c.markers; ++k) {
            const GeoPoint p = view.pixelToPosition({300.0 + (k % 40) * 5, 250.0 + (k / 40) * 5});
            view.addMarker(20, 0, p.latDeg, p.lonDeg, "x");
        }
        const QImage img = view.picture();
        const QString what = QString::number(c.markers);
        // The label sits up and to the right of its marker.
        int lighter = 0;
        for (int y = 70; y < 100; ++y)
            for (int x = 106; x < 160; ++x) lighter += img.pixelColor(x, y).red() > kNeutral.red();
        QVERIFY2((lighter > 0) == c.labelled, qPrintable(what));
        // 0.3 mm right of the centre: inside the full disc, off the half one's blue.
        const QColor at = img.pixelColor(qRound(100 + 0.3 * view.viewport().pixelsPerMm()), 100);
        QVERIFY2((at.blue() > 120 && at.red() < 60) == c.fullDisc, qPrintable(what + " " + at.name()));
    }
}

QTEST_MAIN(TestMapView)
#include "tst_map_view.moc"
