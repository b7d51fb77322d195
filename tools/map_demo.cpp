// lks-map-demo: the map view over the area of the "ДМВ" preset, with the path
// line, the two station markers, the grid and the scale bar. Tiles come from
// LKS_TILE_URL when it is set, otherwise from a loopback server on 127.0.0.1
// that draws plain numbered tiles.
//
//   lks-map-demo [--grab FILE.png] [--cache DIR] [--provider NAME] [--zoom N]
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "ui/loopback_tile_server.hpp"
#include "ui/map/map_providers.hpp"
#include "ui/map/map_view.hpp"

namespace {

constexpr int kOverlayId = 20;
constexpr double kLat1 = 54.8572, kLon1 = 37.03161;     // station 1 of "ДМВ"
constexpr double kLat2 = 55.163144, kLon2 = 37.165442;  // station 2

QString positionText(const lks::GeoPoint& g) {
    return QStringLiteral("%1° %2   %3° %4")
        .arg(std::abs(g.latDeg), 0, 'f', 6)
        .arg(g.latDeg >= 0 ? 'N' : 'S')
        .arg(std::abs(g.lonDeg), 0, 'f', 6)
        .arg(g.lonDeg >= 0 ? 'E' : 'W');
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("The map view over the area of a preset."));
    cli.addHelpOption();
    const QCommandLineOption grabOpt("grab", "Save the map picture to FILE and quit.", "FILE");
    const QCommandLineOption cacheOpt("cache", "Tile cache folder (default: a temporary one).", "DIR");
    const QCommandLineOption providerOpt("provider", "Provider name.", "NAME", "OpenStreetMap Standard");
    const QCommandLineOption zoomOpt("zoom", "Zoom level.", "N", "10");
    cli.addOptions({grabOpt, cacheOpt, providerOpt, zoomOpt});
    cli.process(app);

    // Tiles: the user's template, or our own server on the loopback address.
    lks::LoopbackTileServer server;
    QString tileUrl = qEnvironmentVariable(lks::kTileUrlEnv);
    if (tileUrl.isEmpty()) {
        if (!server.start()) {
            std::fprintf(stderr, "lks-map-demo: cannot listen on 127.0.0.1\n");
            return 1;
        }
        tileUrl = server.urlTemplate();
    }
    QTemporaryDir tempCache;
    const QString cache = cli.isSet(cacheOpt) ? cli.value(cacheOpt) : tempCache.path();

    QWidget window;
    window.setWindowTitle(QStringLiteral("LKS — карта (ДМВ)"));
    auto* layout = new QVBoxLayout(&window);
    auto* view = new lks::MapView(&window);
    view->setFixedSize(lks::kViewPixels, lks::kViewPixels);
    auto* readout = new QLabel(&window);
    layout->addWidget(view);
    layout->addWidget(readout);

    QObject::connect(view, &lks::MapView::unknownProvider, [readout](const QString& name) {
        readout->setText(QStringLiteral("Неизвестный провайдер: ") + name);
    });
    view->setTileUrlOverride(tileUrl);
    view->setProvider(cli.value(providerOpt));
    view->setCachePath(cache);
    view->setActive(true);
    view->setZoom(cli.value(zoomOpt).toInt());
    view->setCacheOnDisk(true);
    view->setCenter((kLat1 + kLat2) / 2, (kLon1 + kLon2) / 2);

    const lks::GeoPoint path[] = {{kLat1, kLon1}, {kLat2, kLon2}};
    view->addLine(kOverlayId, 0, path, QColor(255, 0, 0), 1.0);
    view->addMarker(kOverlayId, 0, kLat1, kLon1, QStringLiteral("1"));
    view->addMarker(kOverlayId, 0, kLat2, kLon2, QStringLiteral("2"));

    QObject::connect(view, &lks::MapView::mouseMove, [view, readout](QPoint p) {
        readout->setText(positionText(view->pixelToPosition(p)) + QStringLiteral("   zoom %1").arg(view->zoom()));
    });
    QObject::connect(view, &lks::MapView::mouseUp, [view, readout](Qt::MouseButton b, QPoint p) {
        if (b == Qt::RightButton)
            readout->setText(QStringLiteral("Правая кнопка: ") + positionText(view->pixelToPosition(p)));
    });

    if (!cli.isSet(grabOpt)) {
        window.show();
        return app.exec();
    }

    // Grab: draw until every tile has come (or 15 s have passed), then save.
    const QString file = cli.value(grabOpt);
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    int result = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        view->picture();  // asks for missing tiles
        if (view->pendingTiles() > 0 && clock.elapsed() < 15000) return;
        poll.stop();
        const lks::VisibleArea a = view->visibleArea();
        std::printf("zoom %d, visible area N %.6f S %.6f W %.6f E %.6f, tiles still missing: %d\n", view->zoom(),
                    a.visibleNorth, a.visibleSouth, a.visibleWest, a.visibleEast, view->pendingTiles());
        if (!view->picture().save(file)) {
            std::fprintf(stderr, "lks-map-demo: cannot write %s\n", qPrintable(file));
            result = 1;
        }
        app.exit(result);
    });
    poll.start(50);
    return app.exec();
}
