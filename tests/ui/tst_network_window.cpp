// The network of links in the window: a links file computed in the
// background equals the batch core's results row for row, a results file
// opens without computing, a row opens as a link, the network's export opens
// in GDAL/OGR, and a file that is no network is refused with the last kept.
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <gdal.h>
#include <ogr_api.h>
#include <fstream>

#include "files/batch_csv.hpp"
#include "files/network_export.hpp"
#include "link/batch.hpp"
#include "propagation/itu_maps.hpp"
#include "terrain/grid_cache.hpp"
#include "ui/network_session.hpp"
#include "ui/network_view.hpp"
#include "ui/window_test_util.hpp"

using namespace lks;
using namespace lks::windowtest;

namespace {

// Links in the area of the real tiles N53E027 and N53E028, one refused
// (availability over 100 %), one failing (a weak transmitter over 40 km).
const char* const kLinksCsv =
    "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
    "availability,polarization,season,zoom\r\n"
    "Минск-Запад,53.90,27.40,53.95,27.70,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,11\r\n"
    "\"Речь, север\",53.50,27.90,53.70,28.20,15,15,10,10,25,25,30,30,-70,-70,99.999,H,1,10\r\n"
    "refused,53.50,27.90,53.70,28.20,8,8.2,27,27,30,35,38,38,-85,-86,100.5,V,0,10\r\n"
    "short,53.60,27.60,53.62,27.65,18,18,20,20,20,20,35,35,-80,-80,99.9,V,0,12\r\n"
    "long weak,53.20,27.20,53.55,27.80,8,8,0,0,10,10,20,20,-60,-60,99.99,V,0,9\r\n";

void writeFile(const QString& path, const std::string& bytes) {
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << bytes;
}

std::string readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The results file lks-calc batch writes for the links text, computed here.
std::string batchResults(const std::string& linksText, const std::filesystem::path& folder) {
    const BatchInput input = readBatchCsv(linksText, folder);
    const std::string geo = testdata::geoDataPath();
    const GeoMaps maps = loadGeoMaps(geo);
    GridCache cache(geo, kGridCacheDefaultMb * 1048576);
    const std::vector<BatchOutcome> outcomes = runBatch(input.links, maps, cache);
    std::string text = batchResultsFingerprint(linksText, input.totalRows) + batchResultsHeader(input.radioColumn);
    for (std::size_t k = 0; k < outcomes.size(); ++k)
        text += batchResultsRow(input.rows[k], input.links[k].name, outcomes[k], input.radioColumn);
    return text;
}

// The save dialog answers with a path set by the test.
struct SavingRecorder : DialogRecorder {
    QString saveAnswer;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return saveAnswer; }
};

// Waits for the network's computation to end; whether it completed.
bool waitFinished(NetworkSession& s, int timeoutMs = 120000) {
    if (!s.busy()) return true;
    QSignalSpy spy(&s, &NetworkSession::finished);
    if (!spy.wait(timeoutMs)) return false;
    return spy.front().front().toBool();
}

int featureCount(const QString& path) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr,
                                 nullptr);
    if (!ds) return -1;
    int count = 0;
    for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l)
        count += static_cast<int>(OGR_L_GetFeatureCount(GDALDatasetGetLayer(ds, l), TRUE));
    GDALClose(ds);
    return count;
}

}  // namespace

class TestNetworkWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<SavingRecorder> recorder;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init() {
        recorder = std::make_unique<SavingRecorder>();
        window = std::make_unique<MainWindow>();
        window->session().geoDataPath = testdata::geoDataPath();
        dir = std::make_unique<QTemporaryDir>();
        writeFile(dir->filePath("links.csv"), kLinksCsv);
    }
    void cleanup() {
        window.reset();
        recorder.reset();
        dir.reset();
    }

    void linksFileEqualsBatchRowForRow() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        NetworkSession& net = window->network();
        net.chunkLinks = 2;  // the rows come in three chunks
        QSignalSpy added(&net, &NetworkSession::linksAdded);
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(net));
        QVERIFY(recorder->errors.isEmpty());
        QCOMPARE(added.size(), 3);
        const BatchResultsTable expected = readBatchResults(batchResults(kLinksCsv, dir->path().toStdString()));
        const Network& n = net.network();
        QCOMPARE(n.columns, expected.columns);
        QCOMPARE(n.links.size(), expected.rows.size());
        const NetworkTableModel* model = window->networkWindow().model();
        QCOMPARE(model->rowCount(), 5);
        for (std::size_t k = 0; k < n.links.size(); ++k) {
            QCOMPARE(n.links[k].values, expected.rows[k].text);
            const int r = static_cast<int>(k);
            QCOMPARE(model->index(r, NetworkTableModel::name).data().toString().toStdString(),
                     expected.text(expected.rows[k], "name"));
            QCOMPARE(model->index(r, NetworkTableModel::margin12).data(NetworkTableModel::rawTextRole)
                         .toString()
                         .toStdString(),
                     expected.text(expected.rows[k], "marginDb12"));
            QCOMPARE(model->index(r, NetworkTableModel::error).data().toString().toStdString(),
                     expected.text(expected.rows[k], "error"));
        }
        // The grades the map colours by: the refused row apart, the weak one failing.
        QCOMPARE(model->grade(2), LinkGrade::notComputed);
        QCOMPARE(model->grade(4), LinkGrade::failing);
        QVERIFY(model->index(0, 0).data(Qt::AccessibleDescriptionRole).toString().contains("Запас 1->2, дБ: "));
        // Drawn chunk by chunk, the map holds what one drawing of the whole
        // network holds: five links, eight stations each once.
        MapView* map = page(*window).mapView();
        const int drawn = map->overlays().countOwner(networkOverlayId);
        QVERIFY(drawn >= 5 + 8);
        window->networkWindow().mapModeCheck()->setChecked(false);
        window->networkWindow().mapModeCheck()->setChecked(true);
        QCOMPARE(map->overlays().countOwner(networkOverlayId), drawn);
    }

    void cancelStopsAndKeepsWhatFinished() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        NetworkSession& net = window->network();
        net.chunkLinks = 1;
        QSignalSpy finished(&net, &NetworkSession::finished);
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(net.busy());
        net.cancel();  // before the maps are read: no link is reached
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.front().at(0).toBool(), false);
        QCOMPARE(finished.front().at(1).toString(), QString());
        QVERIFY(!net.busy());
        QCOMPARE(window->networkWindow().model()->rowCount(), int(net.network().links.size()));
        QVERIFY(net.network().links.size() < 5);
        QVERIFY(recorder->messages.isEmpty() && recorder->errors.isEmpty());
        // Opened again, it computes to the end.
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(net));
        QCOMPARE(window->networkWindow().model()->rowCount(), 5);
    }

    void failingFilterAndMapDescription() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(window->network()));
        NetworkWindow& w = window->networkWindow();
        const int failing = w.model()->failingCount();
        QVERIFY(failing >= 1);
        w.findChild<QCheckBox*>("networkFailingOnly")->setChecked(true);
        QCOMPARE(w.filter()->rowCount(), failing);
        for (int r = 0; r < w.filter()->rowCount(); ++r)
            QCOMPARE(w.filter()->index(r, 0).data(NetworkTableModel::gradeRole).toInt(), int(LinkGrade::failing));
        // The map mode, on once a network opens: a line per located link
        // over every station, the description counts them.
        QVERIFY(w.mapModeCheck()->isChecked());
        MapView* map = page(*window).mapView();
        QVERIFY(map->overlays().lineCount() >= 5);
        QVERIFY(std::abs(map->center().latDeg - 53.575) < 0.05);
        QVERIFY(std::abs(map->center().lonDeg - 27.70) < 0.05);
        QVERIFY(map->accessibleDescription().startsWith(
            QStringLiteral("Сеть: трасс 5, не выполняют требование %1").arg(failing)));
        w.mapModeCheck()->setChecked(false);
        QCOMPARE(map->overlays().countOwner(networkOverlayId), 0);
    }

    // A table sorted before the links come in is sorted when they are all
    // there, and its filter holds, whatever order they were computed in.
    void sortedTableSortedAtTheEnd_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("failingOnly");
        QTest::newRow("margin 1->2, all") << int(NetworkTableModel::margin12) << false;
        QTest::newRow("length, failing only") << int(NetworkTableModel::length) << true;
        QTest::newRow("name, all") << int(NetworkTableModel::name) << false;
    }
    void sortedTableSortedAtTheEnd() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        QFETCH(int, column);
        QFETCH(bool, failingOnly);
        NetworkWindow& w = window->networkWindow();
        w.table()->sortByColumn(column, Qt::DescendingOrder);
        w.findChild<QCheckBox*>("networkFailingOnly")->setChecked(failingOnly);
        window->network().chunkLinks = 1;
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(window->network()));
        const NetworkFilterModel* f = w.filter();
        QCOMPARE(f->rowCount(), failingOnly ? w.model()->failingCount() : 5);
        for (int r = 1; r < f->rowCount(); ++r) {
            const QVariant above = f->index(r - 1, column).data(NetworkTableModel::sortRole);
            const QVariant below = f->index(r, column).data(NetworkTableModel::sortRole);
            QVERIFY2(QVariant::compare(above, below) != QPartialOrdering::Less, qPrintable(QString::number(r)));
        }
        // The sort keys follow their rows: the failing link sorts by its own margin.
        for (int r = 0; r < f->rowCount(); ++r) {
            const int source = f->mapToSource(f->index(r, 0)).row();
            const double raw = w.model()->index(source, NetworkTableModel::margin12).data(NetworkTableModel::rawTextRole)
                                   .toString()
                                   .toDouble();
            const double key = w.model()->index(source, NetworkTableModel::margin12).data(NetworkTableModel::sortRole)
                                   .toDouble();
            if (key > -1e299) QCOMPARE(key, raw);
        }
    }

    void resultsFileOpensWithoutComputing() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        const std::string results = batchResults(kLinksCsv, dir->path().toStdString());
        writeFile(dir->filePath("links-out.csv"), results);
        NetworkSession& net = window->network();
        QSignalSpy progressed(&net, &NetworkSession::progressed);
        window->openNetworkPath(dir->filePath("links-out.csv"));
        QVERIFY(!net.busy());
        QVERIFY(net.fromResults());
        QCOMPARE(progressed.size(), 0);
        const BatchResultsTable expected = readBatchResults(results);
        QCOMPARE(net.network().links.size(), expected.rows.size());
        for (std::size_t k = 0; k < expected.rows.size(); ++k) {
            QCOMPARE(net.network().links[k].values, expected.rows[k].text);
            // The stations from the links file beside it.
            QVERIFY(net.network().links[k].located);
            QVERIFY(net.inputLink(k) != nullptr);
        }
    }

    void openingARowLoadsItsLink_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("first, double-click") << 0 << false;
        QTest::newRow("second, Enter") << 1 << true;
        QTest::newRow("last, Enter") << 4 << true;
    }
    void openingARowLoadsItsLink() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        QFETCH(int, row);
        QFETCH(bool, byEnter);
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(window->network()));
        const BatchInput input = readBatchCsv(kLinksCsv, dir->path().toStdString());
        const InitialData& id = input.links[std::size_t(row)].id;
        NetworkWindow& w = window->networkWindow();
        QTableView* table = w.table();
        const QModelIndex cell = w.filter()->index(row, 0);
        table->setCurrentIndex(cell);
        if (byEnter) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(table, &enter);
        } else {
            emit table->doubleClicked(cell);
        }
        QVERIFY(recorder->errors.isEmpty());
        const WindowPage p = page(*window);
        QCOMPARE(p.stationNameEdit(1)->text().toStdString(), id.stationName[1]);
        QCOMPARE(p.stationNameEdit(2)->text().toStdString(), id.stationName[2]);
        QCOMPARE(window->session().initialData.station[1].lat, id.station[1].lat);
        QCOMPARE(window->session().initialData.station[2].lon, id.station[2].lon);
        QCOMPARE(window->session().initialData.station[1].freqGHz, id.station[1].freqGHz);
        QCOMPARE(p.mapView()->zoom(), id.mapZoom);
        // The network stays on the map beside the opened link.
        QVERIFY(p.mapView()->overlays().countOwner(networkOverlayId) >= 5 + 8);
        // Ready to load the terrain: not loaded yet, no results.
        QVERIFY(!window->terrainLoaded());
        QVERIFY(p.loadButton()->isEnabled());
    }

    // A link with its stations either side of the 180th meridian (refused by
    // the calculation, drawn as not computed) goes the short way on the map:
    // a stub at each edge of the world, nothing across the view; and so does
    // the path line of the same link opened in the window.
    void linkAcrossTheAntimeridianDrawnTheShortWay_data() {
        QTest::addColumn<double>("viewLon");
        QTest::addColumn<int>("drawnX");
        QTest::addColumn<int>("emptyX");
        QTest::newRow("east edge") << 179.9 << 490 << 200;
        QTest::newRow("west edge") << -179.9 << 20 << 300;
    }
    void linkAcrossTheAntimeridianDrawnTheShortWay() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        QFETCH(double, viewLon);
        QFETCH(int, drawnX);
        QFETCH(int, emptyX);
        writeFile(dir->filePath("date-line.csv"),
                  "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
                  "availability,polarization,season\r\n"
                  "Fiji,0,179.5,0,-179.6,8,8,27,27,30,30,38,38,-85,-85,99.99,V,0\r\n");
        window->openNetworkPath(dir->filePath("date-line.csv"));
        QVERIFY(waitFinished(window->network()));
        QCOMPARE(window->networkWindow().model()->grade(0), LinkGrade::notComputed);
        MapView* map = page(*window).mapView();
        map->grid().enabled = map->scaleBar().enabled = false;
        map->setZoom(7);
        map->setCenter(0, viewLon);
        const QImage img = map->picture();
        const LinkGradeStyle& grey = linkGradeStyle(LinkGrade::notComputed);
        const QColor line(grey.r, grey.g, grey.b);
        const int y = qRound(map->positionToPixel(0, viewLon).y());
        QCOMPARE(img.pixelColor(drawnX, y), line);
        QVERIFY(img.pixelColor(emptyX, y) != line);
        // Opened as the window's link, its red path line does the same.
        window->openNetworkRow(0);
        window->networkWindow().mapModeCheck()->setChecked(false);
        map->setZoom(7);
        map->setCenter(0, viewLon);
        const QImage single = map->picture();
        QCOMPARE(single.pixelColor(drawnX, y), QColor(Qt::red));
        QVERIFY(single.pixelColor(emptyX, y) != QColor(Qt::red));
    }

    void exportOpensInOgr_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("kml");
        QTest::newRow("KMZ") << "net.kmz" << true;
        QTest::newRow("KML") << "net.kml" << true;
        QTest::newRow("GeoJSON") << "net.geojson" << false;
    }
    void exportOpensInOgr() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        QFETCH(QString, file);
        QFETCH(bool, kml);
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(window->network()));
        recorder->saveAnswer = dir->filePath(file);
        if (kml)
            window->onExportNetworkKml();
        else
            window->onExportNetworkGeoJson();
        const Network& n = window->network().network();
        const std::string written = readFile(dir->filePath(file));
        const std::string expected =
            file.endsWith(".kmz") ? networkKmz(n) : file.endsWith(".kml") ? networkKml(n, false) : networkGeoJson(n);
        QVERIFY(written == expected);
        // Five links and their stations (the refused row's too: it was read).
        QVERIFY(featureCount(dir->filePath(file)) >= 5);
    }

    void notANetworkIsRefusedAndTheLastKept_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "none.csv" << QByteArray() << "не найден";
        QTest::newRow("no header") << "empty.csv" << QByteArray("") << "";
        QTest::newRow("no link columns") << "other.csv" << QByteArray("a,b\r\n1,2\r\n") << "";
        QTest::newRow("damaged results") << "cut.csv" << QByteArray("# lks-calc batch\r\nrow,name\r\n") << "";
    }
    void notANetworkIsRefusedAndTheLastKept() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        if (file != "none.csv") writeFile(dir->filePath(file), bytes.toStdString());
        window->command([&] { window->openNetworkPath(dir->filePath(file)); });
        QCOMPARE(recorder->errors.size() + recorder->messages.size(), 1);
        const QString said = recorder->errors.isEmpty() ? recorder->messages.front() : recorder->errors.front();
        QVERIFY2(!said.contains('\n'), qPrintable(said));
        QVERIFY2(said.contains(message), qPrintable(said));
        QVERIFY(window->network().path().isEmpty());
        QVERIFY(window->network().network().links.empty());
    }
};

QTEST_MAIN(TestNetworkWindow)
#include "tst_network_window.moc"
