// lks-window-demo: the main window on an initial-data file, with the terrain
// loaded and the calculation run as a user would do it, optionally saving a
// picture of the window and quitting. With --network, a links file opened as
// a network instead, over map tiles drawn from the GeoData terrain.
//
//   lks-window-demo FILE.dat --geodata DIR [--heightmap] [--zones 1|2|12]
//                   [--mast M] [--gain DBI] [--cursor X,Y] [--grab OUT.png]
//                   [--radio TEXT] [--modes] [--grab-modes MODES.png]
//   lks-window-demo --network LINKS.csv --geodata DIR [--cover-from-terrain] [--select ROW]
//                   [--grab OUT.png]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"
#include "files/kmz_parts.hpp"
#include "ui/main_window.hpp"
#include "relief_tiles.hpp"
#include "ui/modes_panel.hpp"
#include "ui/map/map_view.hpp"
#include "ui/network_session.hpp"
#include "ui/network_view.hpp"
#include "ui/prompts.hpp"
#include "ui/qt_translations.hpp"

namespace {

// Waits for one of the window's signals.
template <typename Signal>
bool waitFor(lks::MainWindow& form, Signal signal) {
    // There is no time limit here: the wait lasts until the signal arrives or the loop is ended
    // otherwise, and in the latter case the result stays false. The caller starts the work first,
    // so the signal has to come from an event handled in this loop.
    QEventLoop loop;
    bool result = false;
    QObject::connect(&form, signal, &loop, [&](bool ok) {
        result = ok;
        loop.quit();
    });
    loop.exec();
    return result;
}

// A GeoData folder in `dir` for the network demo: the ITU maps and SRTM3
// tiles of `geoData` linked, and for each terrain tile a land cover made
// from its heights (water at or below 0 m, arable land below 400 m, sparse
// shrubs above), so that the links carry no warning of missing land cover.
std::string coverFromTerrain(const std::string& geoData, const QString& dir) {
    namespace fs = std::filesystem;
    // The result has the layout of an ordinary GeoData folder, so the rest of the program can use
    // its path in place of the original. File system errors are thrown and caught in
    // networkDemo().
    const fs::path root = fs::path(dir.toStdString()) / "GeoData";
    fs::create_directories(root / "LCV");
    // Absolute targets, since a link resolves a relative one from its own folder and not from the
    // current one.
    for (const char* sub : {"ITU", "SRTM3"}) fs::create_directory_symlink(fs::absolute(fs::path(geoData) / sub), root / sub);
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(geoData) / "SRTM3")) {
        const std::string file = e.path().filename().string();
        // Tile archives are named like N53E027.hgt.zip: 7 characters of tile name and 8 of suffix
        // make 15. Anything else in the folder is ignored.
        if (file.size() != 15 || !file.ends_with(".hgt.zip")) continue;
        const std::string tile = file.substr(0, 7);
        std::vector<std::uint8_t> bytes;
        if (!lks::readTerrainTile(e.path().string(), tile, bytes)) continue;
        // Terrain samples take two bytes and land cover classes one, so half the size gives one
        // class per sample on the same grid, in the same order.
        std::string cover(bytes.size() / 2, '\0');
        for (std::size_t k = 0; k < cover.size(); ++k) {
            // Samples are stored high byte first: 0x01 0x90 is 400. The cast to 16 bits restores
            // the sign, so 0xFF 0xFF becomes -1.
            const auto h = static_cast<std::int16_t>((bytes[2 * k] << 8) | bytes[2 * k + 1]);
            // The void mark -32768 is kept out of the water test and falls through to class 11.
            // Otherwise 0 m gives 0, 399 m gives 11 and 400 m gives 9.
            cover[k] = static_cast<char>(h <= 0 && h != -32768 ? 0 : h < 400 ? 11 : 9);
        }
        lks::writeFileAtomic(root / "LCV" / (tile + ".lcv.zip"), lks::zipWithFixedDates({{tile + ".lcv", cover}}));
    }
    // The closing slash matches what main() does to a path given by the user.
    return root.string() + "/";
}

// The network of a links file over relief tiles; with `grab`, the window
// above the "Сеть" window in one picture.
int networkDemo(QApplication& app, const QString& links, std::string geoData, bool cover, int select,
                const QString& grab) {
    // First of the locals, so it is removed last, after the window and the tile drawer that use
    // the GeoData folder inside it.
    QTemporaryDir work;
    if (cover) {
        try {
            geoData = coverFromTerrain(geoData, work.path());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lks-window-demo: %s\n", e.what());
            return 1;
        }
    }
    // Must be declared before the server, whose callback holds a reference to it. It is built
    // after geoData may have been replaced, so the map and the calculation use the same folder.
    lks::ReliefTiles relief(geoData);
    lks::LoopbackTileServer server([&relief](int z, int x, int y) { return relief.tile(z, x, y); });
    if (!server.start()) {
        std::fprintf(stderr, "lks-window-demo: cannot listen on 127.0.0.1\n");
        return 1;
    }
    // A fresh cache for each run, so tiles stored under the same provider name by an earlier run,
    // drawn from other terrain, cannot appear.
    QTemporaryDir cache;
    lks::MainWindow form;
    form.session().geoDataPath = geoData;
    auto* map = form.centralWidget()->findChild<lks::MapView*>("MapView1");
    map->setCachePath(cache.path());
    // The tiles come from the loopback server, although the provider set below is a public one.
    // The override is in place before the map is made active.
    map->setTileUrlOverride(server.urlTemplate());
    map->setProvider(QStringLiteral("OpenStreetMap Standard"));
    map->setActive(true);
    form.showInitialData();
    form.clearAll();
    form.show();
    try {
        form.openNetworkPath(links);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lks-window-demo: %s\n", e.what());
        return 1;
    }
    lks::NetworkSession& network = form.network();
    // If the session is not busy once the file is opened, there is nothing to wait for and the
    // network counts as completed. Otherwise the finished signal decides, and a loop that ends
    // without it leaves the value false.
    bool completed = !network.busy();
    if (network.busy()) {
        QEventLoop loop;
        QObject::connect(&network, &lks::NetworkSession::finished, &loop, [&](bool ok, const QString& error) {
            completed = ok;
            if (!error.isEmpty()) std::fprintf(stderr, "lks-window-demo: %s\n", qPrintable(error));
            loop.quit();
        });
        loop.exec();
    }
    if (!completed) return 1;
    lks::NetworkWindow& table = form.networkWindow();
    // The row is counted in the table as displayed. The default of -1 and a row past the end
    // select nothing.
    if (select >= 0 && select < table.filter()->rowCount()) {
        // The selected link's data in the window; the map stays on the whole network.
        const int zoom = map->zoom();
        // Zoom and centre are noted before the row is opened and put back afterwards, since
        // opening a link may move the map.
        const lks::GeoPoint centre = map->center();
        table.table()->selectRow(select);
        try {
            // openNetworkRow() takes a row of the source model, while the table shows the filter's
            // rows. If filtering leaves source rows 4 and 7, select = 1 has to be mapped to 7.
            form.openNetworkRow(table.filter()->mapToSource(table.filter()->index(select, 0)).row());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "lks-window-demo: %s\n", e.what());
            return 1;
        }
        map->setZoom(zoom);
        map->setCenter(centre.latDeg, centre.lonDeg);
    }
    // In interactive use the event loop runs here, while the window, the server and the temporary
    // folders are still alive.
    if (grab.isEmpty()) return app.exec();

    // Every tile in (or 30 s gone), then the picture.
    QElapsedTimer clock;
    clock.start();
    // Missing tiles are asked for only when the picture is drawn, so the pending count can be zero
    // before the first request. The loop therefore lasts at least 500 ms, and after 30 s the
    // picture is taken with whatever tiles have come.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        // Called for its side effect of requesting missing tiles; the picture itself is dropped.
        map->picture();
    } while ((map->pendingTiles() > 0 || clock.elapsed() < 500) && clock.elapsed() < 30000);
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    const QImage main = form.grab().toImage(), net = table.grab().toImage();
    constexpr int gap = 12;
    // Wide enough for the wider window and as high as both plus the gap: 1000 x 700 above 900 x
    // 300 gives 1000 x 1012. A new QImage holds undefined pixels, so the fill also covers the gap
    // and the strip beside the narrower window.
    QImage out(std::max(main.width(), net.width()), main.height() + gap + net.height(), QImage::Format_RGB32);
    out.fill(QColor(200, 200, 204));
    QPainter p(&out);
    p.drawImage(0, 0, main);
    p.drawImage(0, main.height() + gap, net);
    // Ends the painting before the image is saved; otherwise the painter would stay active on it
    // until the function returns.
    p.end();
    if (!out.save(grab)) {
        std::fprintf(stderr, "lks-window-demo: cannot write %s\n", qPrintable(grab));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LKS"));
    // tr() looks its text up at the moment of the call, so the translations are installed before
    // the parser and the windows are created.
    lks::installQtTranslations();
    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("The main window on an initial-data file: load, calculate, show."));
    cli.addHelpOption();
    cli.addPositionalArgument("FILE.dat", "Initial-data file.");
    const QCommandLineOption geoOpt("geodata", "The GeoData folder.", "DIR");
    const QCommandLineOption heightOpt("heightmap", "Tick \"Карта высот\".");
    const QCommandLineOption zonesOpt("zones", "Zones to tick: 1, 2 or 12.", "Z", "");
    const QCommandLineOption mastOpt("mast", "Antenna height of both stations, m.", "M");
    const QCommandLineOption gainOpt("gain", "Antenna gain of both stations, dBi.", "DBI");
    const QCommandLineOption cursorOpt("cursor", "Read-outs at this pixel of the map.", "X,Y", "");
    const QCommandLineOption grabOpt("grab", "Save a picture of the window to FILE and quit.", "FILE");
    const QCommandLineOption radioOpt("radio", "Choose the first radio of \"Радиостанция\" whose name holds TEXT.",
                                      "TEXT");
    const QCommandLineOption modesOpt("modes", "Open \"Пропускная способность\" after the run.");
    const QCommandLineOption grabModesOpt("grab-modes", "Save a picture of the modes window to FILE.", "FILE");
    const QCommandLineOption networkOpt("network", "Open a links file as a network instead of FILE.dat.", "CSV");
    const QCommandLineOption selectOpt("select", "With --network, select this row of the table.", "ROW", "-1");
    const QCommandLineOption coverOpt("cover-from-terrain",
                                      "With --network, land cover made from the terrain's heights (water, arable "
                                      "land, shrubs) in a temporary GeoData.");
    cli.addOptions({geoOpt, heightOpt, zonesOpt, mastOpt, gainOpt, cursorOpt, grabOpt, radioOpt, modesOpt, grabModesOpt,
                    networkOpt, selectOpt, coverOpt});
    cli.process(app);
    // With --network no positional argument is allowed, without it exactly one is needed, and
    // --geodata is required in both cases. showHelp() ends the process with code 2 and does not
    // return.
    if (cli.positionalArguments().size() != (cli.isSet(networkOpt) ? 0 : 1) || !cli.isSet(geoOpt)) cli.showHelp(2);
    if (cli.isSet(grabOpt)) {
        // Nothing may wait for a click: messages go to stderr.
        static lks::ConsolePrompts console;
        // Set before the branch below, so that both the network and the single-link demo run
        // without message boxes. The object is static because it must outlive this block.
        lks::setPrompts(&console);
    }
    if (cli.isSet(networkOpt)) {
        std::string geo = cli.value(geoOpt).toStdString();
        // "DIR" becomes "DIR/". An empty path stays empty, since a slash added to it would name
        // the root folder.
        if (!geo.empty() && geo.back() != '/') geo += '/';
        return networkDemo(app, cli.value(networkOpt), geo, cli.isSet(coverOpt), cli.value(selectOpt).toInt(),
                           cli.isSet(grabOpt) ? cli.value(grabOpt) : QString());
    }

    lks::MainWindow form;
    try {
        lks::readInitialDataFile(cli.positionalArguments().front().toStdString(), form.session().initialData);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lks-window-demo: %s\n", e.what());
        return 1;
    }
    // Options are applied over the values read from the file, and only those given, so the file's
    // own heights and gains stay otherwise. Text that is no number reads as 0.
    for (int n = 1; n <= 2; ++n) {
        if (cli.isSet(mastOpt)) form.session().initialData.station[n].antHeightM = cli.value(mastOpt).toDouble();
        if (cli.isSet(gainOpt)) form.session().initialData.station[n].antGainDbi = cli.value(gainOpt).toDouble();
    }
    form.session().geoDataPath = cli.value(geoOpt).toStdString();
    if (!form.session().geoDataPath.empty() && form.session().geoDataPath.back() != '/') form.session().geoDataPath += '/';
    form.centralWidget()->findChild<lks::MapView*>("MapView1")->setProvider(QString::fromStdString(form.session().initialData.mapProvider));
    form.showInitialData();
    form.clearAll();
    form.show();
    if (cli.isSet(radioOpt)) {
        auto* box = form.centralWidget()->findChild<QComboBox*>("radioBox");
        // MatchContains ignores case unless told otherwise, and findText() returns the first hit,
        // or -1 when no entry holds the text.
        const int k = box->findText(cli.value(radioOpt), Qt::MatchContains);
        if (k < 0) {
            std::fprintf(stderr, "lks-window-demo: no radio \"%s\" for these frequencies\n", qPrintable(cli.value(radioOpt)));
            return 1;
        }
        box->setCurrentIndex(k);
    }

    // click() runs the connected slots before it returns, as a user's click would. The load must
    // then report through a later event, which waitFor() catches.
    form.centralWidget()->findChild<QPushButton*>("Button1")->click();
    if (!waitFor(form, &lks::MainWindow::loadFinished)) return 1;
    form.centralWidget()->findChild<QCheckBox*>("CheckBox1")->setChecked(cli.isSet(heightOpt));
    // The option is searched for each digit, so "12" ticks both zones and "2" only the second. The
    // boxes are set between the load and the run.
    form.centralWidget()->findChild<QCheckBox*>("CheckBox2")->setChecked(cli.value(zonesOpt).contains('1'));
    form.centralWidget()->findChild<QCheckBox*>("CheckBox3")->setChecked(cli.value(zonesOpt).contains('2'));
    form.centralWidget()->findChild<QPushButton*>("Button2")->click();
    if (!waitFor(form, &lks::MainWindow::runFinished)) return 1;

    const QStringList xy = cli.value(cursorOpt).split(',');
    // Exactly two parts are needed: "330,300" gives the point (330, 300), while a lone number is
    // skipped without a message.
    if (xy.size() == 2) {
        const QPoint p(xy[0].toInt(), xy[1].toInt());
        // The height map and the web map have separate mouse handlers, so the call follows which
        // of them was ticked above.
        if (cli.isSet(heightOpt))
            form.onHeightMapMouseMove(p);
        else
            form.onMapMouseMove(p);
    }
    auto* modes = form.findChild<lks::ModesView*>("modesView");
    // Asking for a picture of the modes window opens it even without --modes.
    if (cli.isSet(modesOpt) || cli.isSet(grabModesOpt)) modes->showOver(&form);
    if (cli.isSet(grabModesOpt)) {
        QApplication::processEvents();
        if (!modes->grab().save(cli.value(grabModesOpt))) {
            std::fprintf(stderr, "lks-window-demo: cannot write %s\n", qPrintable(cli.value(grabModesOpt)));
            return 1;
        }
    }
    // Only --grab ends the program here; with --grab-modes alone the picture is saved and the
    // window stays open.
    if (!cli.isSet(grabOpt)) {
        form.centralWidget()->findChild<QPushButton*>("Button2")->setFocus();
        return app.exec();
    }
    // The picture without a focus mark: no control has the focus.
    QApplication::processEvents();
    if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
    // Selected text stays highlighted in a field after it loses the focus, so the selections are
    // cleared separately.
    for (QLineEdit* e : form.findChildren<QLineEdit*>()) e->deselect();
    if (!form.grab().save(cli.value(grabOpt))) {
        std::fprintf(stderr, "lks-window-demo: cannot write %s\n", qPrintable(cli.value(grabOpt)));
        return 1;
    }
    return 0;
}
