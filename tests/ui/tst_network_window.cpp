// The network of links in the window: a links file computed in the
// background equals the batch core's results row for row, a results file
// opens without computing, a row opens as a link and is written back, the
// links file is saved, the network's export opens in GDAL/OGR, and a file
// that is no network is refused with the last kept.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <gdal.h>
#include <ogr_api.h>
#include <filesystem>
#include <fstream>

#include "common/numbers.hpp"
#include "files/batch_csv.hpp"
#include "files/config.hpp"
#include "files/initial_data_file.hpp"
#include "files/network_export.hpp"
#include "files/radio_catalogue.hpp"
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

// The same area with a radio of the shipped catalogue named in the row.
const char* const kRadioLinksCsv =
    "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
    "availability,polarization,season,zoom,radio,channelMHz\n"
    "short,53.60,27.60,53.62,27.65,18,18,20,20,20,20,35,35,-80,-80,99.9,V,0,12,Generic 18 GHz,28\n"
    "Минск-Запад,53.90,27.40,53.95,27.70,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,11,,\n";

// The results file lks-calc batch writes for the links text, computed here
// (radios from the catalogue shipped beside the program).
std::string batchResults(const std::string& linksText, const std::filesystem::path& folder) {
    BatchInput input = readBatchCsv(linksText, folder);
    if (namesRadios(input))
        resolveBatchRadios(input, readRadioCatalogue(defaultRadioCataloguePath(
                                      QCoreApplication::applicationDirPath().toStdString())));
    const std::string geo = testdata::geoDataPath();
    const GeoMaps maps = loadGeoMaps(geo);
    GridCache cache(geo, kGridCacheDefaultMb * 1048576);
    const std::vector<BatchOutcome> outcomes = runBatch(input.links, maps, cache);
    std::string text = batchResultsHeader(input.radioColumn, true);
    for (std::size_t k = 0; k < outcomes.size(); ++k)
        text += batchResultsRow(input.rows[k], input.links[k].name, outcomes[k], input.radioColumn,
                                batchResultsInput(linksText, input.totalRows));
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

// `text` with its first `from` replaced by `to`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A results file written without computing: a link with a radio (its
// directions holding 433.4 and 303.3 Mbit/s) and one without, with or
// without the radio's columns; `more` links like the second one after them.
std::string resultsText(bool radioColumns, bool radioRow, std::size_t more = 0) {
    BatchOutcome outcomes[2];
    const double margins[2][2] = {{12.5, 14}, {-3.25, 20}};
    for (int k = 0; k < 2; ++k) {
        outcomes[k].ok = true;
        outcomes[k].results.pathLengthKm = 41.275;
        outcomes[k].results.marginDb = {margins[k][0], margins[k][1]};
        outcomes[k].results.achievedAvailabilityPct = {99.999, 99.9876};
    }
    if (radioRow) {
        RadioModes r;
        r.configuration.radio = "Generic 18 GHz";
        r.configuration.channelMHz = 56;
        r.configuration.modes = {{"QPSK", 86.7, 23, -82}, {"128QAM", 303.3, 20, -66.5}, {"1024QAM", 433.4, 17, -57}};
        r.direction[0].modeAtRequired = 2;
        r.direction[0].capacityAtRequiredMbps = 433.4;
        r.direction[1].modeAtRequired = 1;
        r.direction[1].capacityAtRequiredMbps = 303.3;
        outcomes[0].radio = r;
    }
    const char* names[] = {"Хортиатис - Полигирос", "Салоники - Синдос"};
    std::string text = batchResultsHeader(radioColumns, true);
    for (std::size_t k = 0; k < 2 + more; ++k)
        text += batchResultsRow(k, names[std::min<std::size_t>(k, 1)], outcomes[std::min<std::size_t>(k, 1)], radioColumns,
                                batchResultsInput("links", 2 + more));
    return text;
}

// A links file and the results file of it written without computing: each
// row's outcome given. Returns the results file's path.
struct GivenRow {
    std::string csv;  // the row of the links file (its line end added)
    BatchOutcome outcome;
};
QString writeNetwork(const QTemporaryDir& dir, const std::vector<GivenRow>& rows, bool radio = false,
                     const std::string& between = {}) {
    std::string links =
        "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
        "availability,polarization,season\r\n" + between;
    for (const GivenRow& r : rows) links += r.csv + "\r\n";
    writeFile(dir.filePath("given.csv"), links);
    const BatchInput input = readBatchCsv(links, dir.path().toStdString());
    std::string results = batchResultsHeader(radio, true);
    for (std::size_t k = 0; k < rows.size(); ++k)
        results += batchResultsRow(input.rows[k], input.links[k].name, rows[k].outcome, radio,
                                   batchResultsInput(links, input.totalRows));
    writeFile(dir.filePath("given-out.csv"), results);
    return dir.filePath("given-out.csv");
}

// A row of a links file from its name and ends; the radio values typical.
std::string linkRow(const std::string& name, double lat1, double lon1, double lat2, double lon2) {
    return name + "," + formatRoundTrip(lat1) + "," + formatRoundTrip(lon1) + "," + formatRoundTrip(lat2) + "," +
           formatRoundTrip(lon2) + ",8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0";
}

BatchOutcome computedOutcome(double margin, double availability12 = 99.99, double availability21 = 99.99) {
    BatchOutcome o;
    o.ok = true;
    o.results.pathLengthKm = 20;
    o.results.marginDb = {margin, margin + 1};
    o.results.achievedAvailabilityPct = {availability12, availability21};
    return o;
}

BatchOutcome refusedOutcome(const std::string& error) {
    BatchOutcome o;
    o.error = error;
    return o;
}

// A computed outcome with a radio holding `mbps` in both directions (0: no mode holds).
BatchOutcome radioOutcome(double mbps) {
    BatchOutcome o = computedOutcome(20);
    RadioModes r;
    r.configuration.radio = "Generic";
    r.configuration.channelMHz = 56;
    r.configuration.modes = {{"QPSK", 100, 23, -82}, {"4096QAM", 1500, 17, -50}};
    for (DirectionModes& d : r.direction) {
        d.modeAtRequired = mbps == 0 ? -1 : mbps < 1000 ? 0 : 1;
        d.capacityAtRequiredMbps = mbps;
    }
    o.radio = r;
    return o;
}

double colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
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

    // A row opened, a height changed and written back: the row is computed
    // again as lks-calc batch computes the saved file, which differs from
    // the one read by that cell alone.
    void writtenBackRowEqualsBatchOfTheSavedFile_data() {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("cellsBefore");
        QTest::addColumn<QString>("cellsAfter");
        QTest::newRow("links file, height 1") << "links.csv" << 0 << "Edit41" << "45" << "27,27,30,35,38"
                                              << "27,27,45,35,38";
        // From a marginal link to a failing one.
        QTest::newRow("links file, gain 1") << "links.csv" << 0 << "Edit43" << "20" << "30,35,38,38"
                                            << "30,35,20,38";
        QTest::newRow("results file, height 2")
            << "links-out.csv" << 3 << "Edit49" << "40" << "20,20,20,20,35" << "20,20,20,40,35";
    }
    void writtenBackRowEqualsBatchOfTheSavedFile() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        QFETCH(QString, opened);
        QFETCH(int, row);
        QFETCH(QString, edit);
        QFETCH(QString, value);
        QFETCH(QString, cellsBefore);
        QFETCH(QString, cellsAfter);
        writeFile(dir->filePath("links-out.csv"), batchResults(kLinksCsv, dir->path().toStdString()));
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath(opened));
        QVERIFY(waitFinished(net));
        QCOMPARE(net.linksPath(), dir->filePath("links.csv"));
        const std::vector<std::string> before = net.network().links[std::size_t(row)].values;
        window->openNetworkRow(row);
        const WindowPage p = page(*window);
        QAction* writeBack = p.find<QAction>("MenuItemWriteBack");
        QVERIFY(writeBack->isEnabled());
        p.find<QLineEdit>(edit)->setText(value);
        QSignalSpy changed(&net, &NetworkSession::linkChanged);
        writeBack->trigger();
        QVERIFY2(recorder->errors.isEmpty(), qPrintable(recorder->errors.join('|')));
        QVERIFY(waitFinished(net));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.front().front().toInt(), row);
        QVERIFY(net.modified());
        QVERIFY(window->networkWindow().summary().contains("изменения не сохранены"));
        QVERIFY(net.network().links[std::size_t(row)].values != before);
        QCOMPARE(readFile(dir->filePath("links.csv")), std::string(kLinksCsv));  // not saved yet

        p.find<QAction>("MenuItemSaveNetwork")->trigger();
        QVERIFY(recorder->errors.isEmpty());
        QVERIFY(!net.modified());
        const std::string saved = readFile(dir->filePath("links.csv"));
        QCOMPARE(saved, replacedOnce(kLinksCsv, cellsBefore.toStdString(), cellsAfter.toStdString()));
        QVERIFY(saved != kLinksCsv);
        // Every row as lks-calc batch writes it for the saved file, the
        // edited one recomputed, the others as they were.
        const BatchResultsTable batch = readBatchResults(batchResults(saved, dir->path().toStdString()));
        const Network& n = net.network();
        QCOMPARE(n.links.size(), batch.rows.size());
        for (std::size_t k = 0; k < n.links.size(); ++k) QCOMPARE(n.links[k].values, batch.rows[k].text);
        const NetworkTableModel* model = window->networkWindow().model();
        QCOMPARE(model->index(row, NetworkTableModel::margin12).data(NetworkTableModel::rawTextRole).toString(),
                 QString::fromStdString(batch.text(batch.rows[std::size_t(row)], "marginDb12")));
        // The colours and the count of failing links follow the new values.
        int failing = 0;
        for (const NetworkLink& l : n.links) failing += linkGrade(n, l) == LinkGrade::failing ? 1 : 0;
        QCOMPARE(model->grade(row), linkGrade(n, n.links[std::size_t(row)]));
        QCOMPARE(model->failingCount(), failing);
        QVERIFY(window->networkWindow().summary().contains(QStringLiteral("не выполняют требование %1").arg(failing)));
    }

    // A row naming a radio opens with it chosen; what is written back
    // follows the window's choice: kept, another width, none.
    void radioOfARowFollowsTheWindow_data() {
        QTest::addColumn<QString>("choice");  // the item chosen; empty: as opened
        QTest::addColumn<QString>("cells");   // the row's radio cells after saving
        QTest::newRow("kept") << "" << "Generic 18 GHz,28";
        QTest::newRow("another width") << "«Generic 18 GHz», 56 МГц" << "Generic 18 GHz,56";
        QTest::newRow("none") << "нет" << ",";
    }
    void radioOfARowFollowsTheWindow() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        QFETCH(QString, choice);
        QFETCH(QString, cells);
        writeFile(dir->filePath("radio.csv"), kRadioLinksCsv);
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath("radio.csv"));
        QVERIFY(waitFinished(net));
        window->openNetworkRow(0);
        QComboBox* box = page(*window).radioBox();
        QCOMPARE(box->currentText(), QStringLiteral("«Generic 18 GHz», 28 МГц"));
        if (!choice.isEmpty()) {
            QVERIFY(box->findText(choice) >= 0);
            box->setCurrentIndex(box->findText(choice));
        }
        page(*window).antHeightEdit(2)->setText("25");
        page(*window).find<QAction>("MenuItemWriteBack")->trigger();
        QVERIFY2(recorder->errors.isEmpty(), qPrintable(recorder->errors.join('|')));
        QVERIFY(waitFinished(net));
        window->onSaveNetwork();
        const std::string saved = readFile(dir->filePath("radio.csv"));
        QCOMPARE(saved, replacedOnce(replacedOnce(kRadioLinksCsv, "20,20,20,20,35", "20,20,20,25,35"),
                                     "Generic 18 GHz,28", cells.toStdString()));
        const BatchResultsTable batch = readBatchResults(batchResults(saved, dir->path().toStdString()));
        QCOMPARE(net.network().columns, batch.columns);
        for (std::size_t k = 0; k < batch.rows.size(); ++k) QCOMPARE(net.network().links[k].values, batch.rows[k].text);
    }

    // Thousands of links are drawn without antialiasing, a few smoothly, and
    // the single link's lines are smooth again once the network is off the map.
    void largeNetworkDrawnWithoutAntialiasing() {
        const MapView* map = page(*window).mapView();
        writeFile(dir->filePath("large-out.csv"), resultsText(false, false, 2000));
        window->openNetworkPath(dir->filePath("large-out.csv"));
        QVERIFY(!map->overlays().antialiased());
        writeFile(dir->filePath("small-out.csv"), resultsText(false, false));
        window->openNetworkPath(dir->filePath("small-out.csv"));
        QVERIFY(map->overlays().antialiased());
        window->openNetworkPath(dir->filePath("large-out.csv"));
        window->networkWindow().mapModeCheck()->setChecked(false);
        QVERIFY(map->overlays().antialiased());
    }

    // Stations are labelled with their own names: a "dat" row's two names,
    // none for a row given by coordinates, whose one name is the link's.
    void stationsLabelledWithTheirOwnNames() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        InitialData id = readBatchCsv(kRadioLinksCsv, ".").links[1].id;
        id.stationName = {"", "Север", "Юг"};
        id.station[1].lat += 0.2;  // stations of their own
        id.station[2].lat += 0.2;
        writeInitialDataFile((dir->path() + "/named.dat").toStdString(), id);
        std::string links = kLinksCsv;
        links.replace(links.find("zoom\r\n"), 6, "zoom,dat\r\n");
        const std::size_t firstRowEnd = links.find("\r\n", links.find("Минск-Запад")) + 2;
        links.resize(firstRowEnd);
        links.replace(links.size() - 2, 2, ",\r\nименованная,,,,,,,,,,,,,,,,,,,named.dat\r\n");
        writeFile(dir->filePath("named.csv"), links);
        window->openNetworkPath(dir->filePath("named.csv"));
        QVERIFY(waitFinished(window->network()));
        QCOMPARE(window->network().network().links.size(), std::size_t(2));
        const QStringList names = page(*window).mapView()->overlays().markerNames(networkOverlayId);
        QCOMPARE(names.size(), 4);
        QCOMPARE(names.count(QString()), 2);
        QVERIFY2(names.contains("Север") && names.contains("Юг"), qPrintable(names.join('|')));
    }

    // A "dat" row: the edit goes into its file and the CSV stays; a radio
    // chosen there gives the network the radio columns batch then writes.
    void datRowWritesItsFile() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        InitialData id = readBatchCsv(kRadioLinksCsv, ".").links[0].id;
        id.stationName = {"", "Север", "Юг"};
        writeInitialDataFile((dir->path() + "/short.dat").toStdString(), id);
        const std::string links = "name,dat\r\nкороткая,short.dat\r\n";
        writeFile(dir->filePath("dat.csv"), links);
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath("dat.csv"));
        QVERIFY(waitFinished(net));
        const auto radioColumns = [&] {
            const auto& c = net.network().columns;
            return std::find(c.begin(), c.end(), "modeAtRequired12") != c.end();
        };
        QVERIFY(!radioColumns());
        window->openNetworkRow(0);
        QComboBox* box = page(*window).radioBox();
        box->setCurrentIndex(box->findText(QStringLiteral("«Generic 18 GHz», 28 МГц")));
        page(*window).stationNameEdit(2)->setText("Юг-2");
        page(*window).find<QAction>("MenuItemWriteBack")->trigger();
        QVERIFY2(recorder->errors.isEmpty(), qPrintable(recorder->errors.join('|')));
        QVERIFY(waitFinished(net));
        QVERIFY(!net.modified());
        QCOMPARE(readFile(dir->filePath("dat.csv")), links);
        InitialData written;
        readInitialDataFile((dir->path() + "/short.dat").toStdString(), written);
        QCOMPARE(written.stationName[2], std::string("Юг-2"));
        QVERIFY(written.radio == (RadioChoice{"Generic 18 GHz", 28}));
        QVERIFY(radioColumns());
        const BatchResultsTable batch = readBatchResults(batchResults(links, dir->path().toStdString()));
        QCOMPARE(net.network().columns, batch.columns);
        QCOMPARE(net.network().links[0].values, batch.rows[0].text);
    }

    // Two rows reading one initial-data file: a write-back through either
    // recomputes both, as batch then reads both.
    void rowsSharingADatFileAreRecomputedTogether() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        InitialData id = readBatchCsv(kRadioLinksCsv, ".").links[1].id;
        writeInitialDataFile((dir->path() + "/shared.dat").toStdString(), id);
        const std::string links = "name,dat\r\nпервая,shared.dat\r\nвторая,./shared.dat\r\n";
        writeFile(dir->filePath("shared.csv"), links);
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath("shared.csv"));
        QVERIFY(waitFinished(net));
        const std::vector<std::string> before = net.network().links[1].values;
        window->openNetworkRow(0);
        page(*window).antHeightEdit(1)->setText("5");
        QSignalSpy changed(&net, &NetworkSession::linkChanged);
        page(*window).find<QAction>("MenuItemWriteBack")->trigger();
        QVERIFY2(recorder->errors.isEmpty(), qPrintable(recorder->errors.join('|')));
        QVERIFY(waitFinished(net));
        QCOMPARE(changed.size(), 2);
        QVERIFY(net.network().links[1].values != before);
        const BatchResultsTable batch = readBatchResults(batchResults(links, dir->path().toStdString()));
        for (std::size_t k = 0; k < 2; ++k) QCOMPARE(net.network().links[k].values, batch.rows[k].text);
    }

    // Writing back asks for a row of a network with its links file: the
    // items are off, saying why, without one.
    // A row whose stations stand on one point is refused with the core's
    // message in its error cell, as batch refuses it; the others computed.
    void rowWithStationsAtOnePointIsRefused() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        const std::string links =
            std::string(kRadioLinksCsv) + "одна точка,53.60,27.60,53.60,27.60,18,18,20,20,20,20,35,35,-80,-80,99.9,V,0,12,,\n";
        writeFile(dir->filePath("point.csv"), links);
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath("point.csv"));
        QVERIFY(waitFinished(net));
        const BatchResultsTable expected = readBatchResults(batchResults(links, dir->path().toStdString()));
        const Network& n = net.network();
        QCOMPARE(n.links.size(), std::size_t(3));
        for (std::size_t k = 0; k < n.links.size(); ++k) QCOMPARE(n.links[k].values, expected.rows[k].text);
        QCOMPARE(expected.text(expected.rows[0], "error"), std::string());
        QCOMPARE(expected.text(expected.rows[2], "error"),
                 std::string("Станции стоят в 0 м друг от друга, ближе шага профиля 100 м: трассу между ними "
                             "рассчитать нельзя."));
        QCOMPARE(window->networkWindow().model()->grade(2), LinkGrade::notComputed);
    }

    // A radio of the user's catalogue (radios.cfg, as the window reads it)
    // chosen for a row: the row written back is computed with it.
    void writeBackWithARadioOfTheUsersCatalogue() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        struct Back {
            QString cwd = QDir::currentPath();
            ~Back() { QDir::setCurrent(cwd); }
        } back;
        QVERIFY(QDir::setCurrent(dir->path()));
        writeFile(dir->filePath("mine.csv"),
                  "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
                  "Mine 18 GHz,17.7,19.7,28,QPSK,40,20,-88\nMine 18 GHz,17.7,19.7,28,64QAM,120,18,-76\n");
        writeGeoDataConfig(kRadioConfigFileName, dir->filePath("mine.csv").toStdString());
        QCOMPARE(page(*window).modesPanel()->loadSettingsCatalogue(), QString());
        writeFile(dir->filePath("radio.csv"), kRadioLinksCsv);
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath("radio.csv"));
        QVERIFY(waitFinished(net));
        window->openNetworkRow(0);
        QComboBox* box = page(*window).radioBox();
        const int mine = box->findText(QStringLiteral("«Mine 18 GHz», 28 МГц"));
        QVERIFY(mine >= 0);
        box->setCurrentIndex(mine);
        page(*window).find<QAction>("MenuItemWriteBack")->trigger();
        QVERIFY2(recorder->errors.isEmpty(), qPrintable(recorder->errors.join('|')));
        QVERIFY(waitFinished(net));
        const Network& n = net.network();
        const auto cell = [&](const std::string& column) {
            const auto it = std::find(n.columns.begin(), n.columns.end(), column);
            return it == n.columns.end() ? std::string("(no column)") : n.links[0].values[std::size_t(it - n.columns.begin())];
        };
        QCOMPARE(cell("error"), std::string());
        QVERIFY(!cell("meanCapacityMbps12").empty() && cell("meanCapacityMbps12") != "(no column)");
        window->onSaveNetwork();
        QVERIFY(readFile(dir->filePath("radio.csv")).find("Mine 18 GHz,28") != std::string::npos);
    }

    // Without the shipped catalogue a network naming radios does not open,
    // with the message lks-calc and the window's list give.
    void missingShippedCatalogueIsAnError() {
        namespace fs = std::filesystem;
        const fs::path shipped =
            defaultRadioCataloguePath(QCoreApplication::applicationDirPath().toStdString()).lexically_normal();
        struct Aside {
            fs::path file, aside;
            ~Aside() { fs::rename(aside, file); }
        } aside{shipped, fs::path(shipped.string() + ".aside")};
        fs::rename(aside.file, aside.aside);
        const QString expected = QString::fromStdString("Каталог радио не найден: " + shipped.string());
        QCOMPARE(page(*window).modesPanel()->loadCatalogue(QString()), expected);
        writeFile(dir->filePath("radio.csv"), kRadioLinksCsv);
        window->command([&] { window->openNetworkPath(dir->filePath("radio.csv")); });
        QVERIFY(waitFinished(window->network()));
        QCOMPARE(recorder->errors + recorder->messages, QStringList{expected});
    }

    void writeBackOnlyForARowOfALinksFile() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        const WindowPage p = page(*window);
        QAction* writeBack = p.find<QAction>("MenuItemWriteBack");
        QAction* save = p.find<QAction>("MenuItemSaveNetwork");
        QAction* saveAs = p.find<QAction>("MenuItemSaveNetworkAs");
        QMenu* file = window->findChild<QMenu*>("MenuItem1");
        const auto showMenu = [&] { emit file->aboutToShow(); };
        showMenu();
        QVERIFY(!writeBack->isEnabled() && !save->isEnabled() && !saveAs->isEnabled());
        QVERIFY(save->toolTip().contains("не открыта"));
        QVERIFY(writeBack->toolTip().contains("не из сети"));

        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(window->network()));
        showMenu();
        QVERIFY(save->isEnabled() && saveAs->isEnabled());
        QVERIFY(!writeBack->isEnabled());
        window->openNetworkRow(3);
        QVERIFY(writeBack->isEnabled());
        QCOMPARE(window->openedNetworkRow(), 3);
        // Another link in the window: no longer the row's.
        window->onPreset(1);
        showMenu();
        QVERIFY(!writeBack->isEnabled());
        window->onWriteBackToNetwork();
        QCOMPARE(recorder->messages.size(), 1);
        QVERIFY(recorder->messages.front().contains("не из сети"));

        // A results file alone: nothing to write into or save.
        QTemporaryDir alone;
        writeFile(alone.filePath("out.csv"), batchResults(kLinksCsv, dir->path().toStdString()));
        window->openNetworkPath(alone.filePath("out.csv"));
        showMenu();
        QVERIFY(!save->isEnabled() && !saveAs->isEnabled() && !writeBack->isEnabled());
        QVERIFY(save->toolTip().contains("без файла трасс"));
        window->onSaveNetwork();
        QCOMPARE(recorder->messages.size(), 2);
        QVERIFY(recorder->messages.back().contains("без файла трасс"));
        QCOMPARE(QDir(alone.path()).entryList(QDir::Files), QStringList{"out.csv"});
        QVERIFY(recorder->errors.isEmpty());
    }

    // A link the row cannot hold is refused in one line, the network and
    // its file as they were.
    void editTheRowCannotHoldIsRefused() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        NetworkSession& net = window->network();
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(net));
        const std::vector<std::string> before = net.network().links[1].values;
        window->openNetworkRow(1);
        window->session().initialData.obstacles.height[0] = 12;
        page(*window).find<QAction>("MenuItemWriteBack")->trigger();
        QCOMPARE(recorder->errors.size(), 1);
        QVERIFY2(recorder->errors.front().contains("препятствия"), qPrintable(recorder->errors.front()));
        QVERIFY(!recorder->errors.front().contains('\n'));
        QVERIFY(!net.busy());
        QVERIFY(!net.modified());
        QCOMPARE(net.network().links[1].values, before);
    }

    // Rows written back and not saved: opening another network or closing
    // asks first; "Сохранить сеть как…" writes a copy and the file read stays.
    void unsavedRowsAskBeforeTheyAreDropped() {
        if (!haveRealTerrain()) QSKIP("no real GeoData (LKS_GEODATA)");
        NetworkSession& net = window->network();
        writeFile(dir->filePath("second.csv"), kLinksCsv);
        window->openNetworkPath(dir->filePath("links.csv"));
        QVERIFY(waitFinished(net));
        window->openNetworkRow(0);
        page(*window).antHeightEdit(1)->setText("45");
        page(*window).find<QAction>("MenuItemWriteBack")->trigger();
        QVERIFY(waitFinished(net));
        QVERIFY(net.modified());

        recorder->confirmAnswer = false;
        window->openNetworkPath(dir->filePath("second.csv"));
        QCOMPARE(recorder->questions.size(), 1);
        QVERIFY(recorder->questions.front().contains("links.csv"));
        QCOMPARE(net.path(), dir->filePath("links.csv"));
        QVERIFY(!window->close());
        QCOMPARE(recorder->questions.size(), 2);
        QVERIFY(net.modified());

        recorder->saveAnswer = dir->filePath("copy");  // the extension added
        page(*window).find<QAction>("MenuItemSaveNetworkAs")->trigger();
        QVERIFY(recorder->errors.isEmpty());
        QVERIFY(!net.modified());
        QCOMPARE(net.linksPath(), dir->filePath("copy.csv"));
        QCOMPARE(readFile(dir->filePath("links.csv")), std::string(kLinksCsv));
        QCOMPARE(readFile(dir->filePath("copy.csv")), replacedOnce(kLinksCsv, "27,27,30,35", "27,27,45,35"));
        window->openNetworkPath(dir->filePath("second.csv"));
        QCOMPARE(recorder->questions.size(), 2);  // nothing left to lose
        QCOMPARE(net.path(), dir->filePath("second.csv"));
        QCOMPARE(window->openedNetworkRow(), -1);
        QVERIFY(waitFinished(net));
    }

    // A row naming a radio opens with that radio chosen; a row without one
    // with none, though the window had one.
    void openingARowChoosesItsRadio() {
        const std::string links =
            "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
            "availability,polarization,season,radio,channelMHz\r\n"
            "radio,53.90,27.40,53.95,27.70,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,Generic 8 GHz,28\r\n"
            "plain,53.50,27.90,53.70,28.20,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,,\r\n";
        writeFile(dir->filePath("radio-links.csv"), links);
        std::string results = resultsText(true, true);
        for (std::size_t at; (at = results.find(batchResultsInput("links", 2))) != std::string::npos;)
            results.replace(at, batchResultsInput("links", 2).size(), batchResultsInput(links, 2));
        writeFile(dir->filePath("radio-links-out.csv"), results);
        window->openNetworkPath(dir->filePath("radio-links-out.csv"));
        QVERIFY(recorder->errors.isEmpty());
        QVERIFY(window->network().inputLink(0) != nullptr);
        const QComboBox* box = page(*window).radioBox();
        for (int row : {0, 1, 0}) {
            window->openNetworkRow(row);
            const auto& chosen = window->session().initialData.radio;
            QCOMPARE(chosen.has_value(), row == 0);
            QCOMPARE(window->session().radio.has_value(), row == 0);
            if (row == 0) {
                QCOMPARE(chosen->radio, std::string("Generic 8 GHz"));
                QCOMPARE(chosen->channelMHz, 28.0);
                QVERIFY2(box->currentText().contains("Generic 8 GHz"), qPrintable(box->currentText()));
            } else {
                QCOMPARE(box->currentIndex(), 0);
            }
        }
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

    void capacityColumnAndLegendOnlyWithRadios_data() {
        QTest::addColumn<bool>("radioColumns");
        QTest::addColumn<bool>("radioRow");
        QTest::newRow("no radio columns") << false << false;
        QTest::newRow("radio columns, no radio") << true << false;
        QTest::newRow("a row with a radio") << true << true;
    }
    void capacityColumnAndLegendOnlyWithRadios() {
        QFETCH(bool, radioColumns);
        QFETCH(bool, radioRow);
        writeFile(dir->filePath("plain-out.csv"), resultsText(false, false));
        writeFile(dir->filePath("out.csv"), resultsText(radioColumns, radioRow));
        // Opened after a network without radios, and before one: the table
        // and the legend follow the network opened.
        for (const char* file : {"plain-out.csv", "out.csv", "plain-out.csv"}) {
            const bool mine = QByteArray(file) == "out.csv";
            const bool column = mine && radioColumns, classes = mine && radioRow;
            window->openNetworkPath(dir->filePath(file));
            QVERIFY(recorder->errors.isEmpty() && recorder->messages.isEmpty());
            NetworkWindow& w = window->networkWindow();
            NetworkTableModel* m = w.model();
            QCOMPARE(m->rowCount(), 2);
            QCOMPARE(m->columnCount(), column ? 8 : 7);
            const int capacity = m->section(NetworkTableModel::capacity);
            QCOMPARE(capacity, column ? 5 : -1);
            QCOMPARE(m->section(NetworkTableModel::error), m->columnCount() - 1);
            QCOMPARE(m->section(NetworkTableModel::warnings), m->columnCount() - 2);
            QCOMPARE(m->headerData(m->section(NetworkTableModel::error), Qt::Horizontal, Qt::DisplayRole).toString(),
                     QStringLiteral("Ошибка"));
            if (column) {
                QCOMPARE(m->headerData(capacity, Qt::Horizontal, Qt::DisplayRole).toString(),
                         QStringLiteral("Пропускная, Мбит/с"));
                // The worse direction's capacity; the row without a radio empty.
                QCOMPARE(m->index(0, capacity).data().toString(), classes ? QStringLiteral("303.3") : QString());
                QCOMPARE(m->index(1, capacity).data().toString(), QString());
                const QString tip = m->index(0, capacity).data(Qt::ToolTipRole).toString();
                QCOMPARE(tip.contains("1->2: 1024QAM, 433.4 Мбит/с") && tip.contains("2->1: 128QAM, 303.3 Мбит/с"),
                         classes);
                QCOMPARE(m->rowText(0).contains("Пропускная, Мбит/с: 303.3"), classes);
                QCOMPARE(m->index(0, capacity).data(Qt::AccessibleTextRole).toString(),
                         classes ? QStringLiteral("Пропускная, Мбит/с: 303.3") : QStringLiteral("Пропускная, Мбит/с: нет"));
            }
            // Graded by capacity where a radio was chosen, else by margin; the
            // failing margin is what the filter keeps.
            QCOMPARE(m->grade(0), classes ? LinkGrade::capacityMedium : LinkGrade::good);
            QCOMPARE(m->grade(1), LinkGrade::failing);
            QCOMPARE(m->failingCount(), 1);
            QCOMPARE(m->hasRadios(), classes);
            const auto* legend = w.findChild<QLabel*>("networkLegend");
            QVERIFY(legend);
            QCOMPARE(legend->text().contains("Мбит/с"), classes);
            QCOMPARE(legend->accessibleDescription().contains("с радиостанцией, От 100 до 400 Мбит/с"), classes);
            QVERIFY(legend->accessibleDescription().contains("Запас от 0 до 10 дБ"));
        }
    }

    // At the window's default size every caption and typical value shows
    // whole and every column is in view, beside row numbers of four digits
    // and the vertical scroll bar.
    void columnsShowCaptionsAndValuesWhole_data() {
        QTest::addColumn<bool>("radio");
        QTest::newRow("margins") << false;
        QTest::newRow("capacity") << true;
    }
    void columnsShowCaptionsAndValuesWhole() {
        QFETCH(bool, radio);
        writeFile(dir->filePath("out.csv"), resultsText(radio, radio, 1200));
        window->openNetworkPath(dir->filePath("out.csv"));
        NetworkWindow& w = window->networkWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.table()->scrollToBottom();
        QVERIFY(w.table()->verticalScrollBar()->isVisible());
        QTableView* table = w.table();
        QHeaderView* header = table->horizontalHeader();
        const NetworkTableModel* m = w.model();
        for (int s = 0; s < m->columnCount(); ++s) {
            const QString caption = m->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
            QVERIFY2(header->sectionSize(s) >= header->sectionSizeHint(s), qPrintable(caption));
            const auto c = m->columnAt(s);
            if (c == NetworkTableModel::warnings || c == NetworkTableModel::error) continue;  // long texts: tooltips
            for (int r : {0, 1, m->rowCount() - 1}) {
                QStyleOptionViewItem option;
                option.initFrom(table->viewport());
                const int wanted = table->itemDelegate()->sizeHint(option, table->model()->index(r, s)).width() + 1;
                QVERIFY2(header->sectionSize(s) >= wanted, qPrintable(caption + ": " + table->model()->index(r, s).data().toString()));
            }
        }
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        QVERIFY(header->sectionViewportPosition(m->columnCount() - 1) + 60 <= table->viewport()->width());
    }

    // An availability the model reaches only as a bound reads as the
    // results panel writes it; the column still sorts by the numbers and
    // the filter keeps the failing links.
    void availabilityAtABoundShownAsThePanelShows() {
        BatchOutcome top = computedOutcome(-2, 99.999, 99.999);
        top.results.achievedAvailabilityLimited = {true, true};
        BatchOutcome bottom = computedOutcome(5, 0.001, 40);
        bottom.results.achievedAvailabilityLimited = {true, false};
        const QString path = writeNetwork(*dir, {{linkRow("top", 40, 20, 40.1, 20.1), top},
                                                 {linkRow("plain", 40, 20, 40.1, 20.2), computedOutcome(3, 99.998951, 99.99991)},
                                                 {linkRow("bottom", 40, 20, 40.2, 20.1), bottom}});
        window->openNetworkPath(path);
        NetworkWindow& w = window->networkWindow();
        const int column = w.model()->section(NetworkTableModel::availability);
        QCOMPARE(w.model()->index(0, column).data().toString(), QStringLiteral("≥99.999"));
        // Never rounded up: four decimals would read 99.9990.
        QCOMPARE(w.model()->index(1, column).data().toString(), QStringLiteral("99.99895"));
        QCOMPARE(w.model()->index(2, column).data().toString(), QStringLiteral("≤0.001"));
        QVERIFY(w.model()->rowText(0).contains(QStringLiteral("Доступность, %: ≥99.999")));
        w.table()->sortByColumn(column, Qt::AscendingOrder);
        QStringList order;
        for (int r = 0; r < 3; ++r) order << w.filter()->index(r, 0).data().toString();
        QCOMPARE(order, (QStringList{"bottom", "plain", "top"}));
        w.findChild<QCheckBox*>("networkFailingOnly")->setChecked(true);
        QCOMPARE(w.filter()->rowCount(), 1);
        QCOMPARE(w.filter()->index(0, column).data().toString(), QStringLiteral("≥99.999"));
    }

    // The summary counts the refused rows and names the first ones by the
    // line of the links file they are on, as lks-calc batch does.
    void summaryNamesTheRefusedRowsByTheirLines() {
        // A blank line and a name over two lines: the rows' lines are not their indices.
        const QString path = writeNetwork(*dir,
                                          {{linkRow("\"two\r\nlines\"", 40, 20, 40.1, 20.1), computedOutcome(5)},
                                           {linkRow("bad", 95, 20, 40.1, 20.1), refusedOutcome("Широта 1 = 95: вне")},
                                           {linkRow("ok", 40, 20, 40.1, 20.2), computedOutcome(5)},
                                           {linkRow("worse", 40, 20, 40.1, 20.3), refusedOutcome("Частота 1: вне")}},
                                          false, "\r\n");
        window->openNetworkPath(path);
        const QString summary = window->networkWindow().summary();
        QVERIFY2(summary.contains(
                     QStringLiteral("отклонено строк 2 (строка 5: Широта 1 = 95: вне; строка 7: Частота 1: вне)")),
                 qPrintable(summary));
        QCOMPARE(window->networkWindow().findChild<QLabel*>("networkSummary")->text(), summary);
        // A results file without its links file: no lines to name, the links' names instead.
        QTemporaryDir alone;
        QVERIFY(QFile::copy(path, alone.filePath("out.csv")));
        window->openNetworkPath(alone.filePath("out.csv"));
        const QString named = window->networkWindow().summary();
        QVERIFY2(named.contains(QStringLiteral("отклонено строк 2 («bad»: Широта 1 = 95: вне; «worse»: Частота 1: вне)")),
                 qPrintable(named));

        // Many: the first twenty named, the rest counted.
        std::vector<GivenRow> rows;
        for (int k = 0; k < 26; ++k)
            rows.push_back({linkRow("r" + std::to_string(k), 40, 20, 40.1, 20.1),
                            k == 0 ? computedOutcome(5) : refusedOutcome("отказ " + std::to_string(k))});
        window->openNetworkPath(writeNetwork(*dir, rows));
        const QString many = window->networkWindow().summary();
        QVERIFY2(many.contains(QStringLiteral("отклонено строк 25 (строка 3: отказ 1; ")), qPrintable(many));
        QVERIFY2(many.contains(QStringLiteral("строка 22: отказ 20; и еще 5)")), qPrintable(many));
        QVERIFY(!many.contains(QStringLiteral("отказ 21")));
    }

    // A refused row opened: its error said, the form and the map as they were.
    void refusedRowOpensNothing() {
        const QString path = writeNetwork(*dir, {{linkRow("bad", 95, 27.4, 53.95, 27.7), refusedOutcome("Широта")},
                                                 {linkRow("good", 53.9, 27.4, 53.95, 27.7), computedOutcome(5)}});
        window->openNetworkPath(path);
        const InitialData before = window->session().initialData;
        MapView* map = page(*window).mapView();
        const GeoPoint centre = map->center();
        const int zoom = map->zoom();
        emit window->networkWindow().table()->doubleClicked(window->networkWindow().filter()->index(0, 0));
        QCOMPARE(recorder->errors.size(), 1);
        QVERIFY2(recorder->errors.front().contains(QStringLiteral("отклонена")) &&
                     recorder->errors.front().contains(QStringLiteral("95")),
                 qPrintable(recorder->errors.front()));
        QCOMPARE(window->session().initialData.station[1].lat, before.station[1].lat);
        QCOMPARE(window->session().initialData.station[2].lat, before.station[2].lat);
        QCOMPARE(window->openedNetworkRow(), -1);
        QCOMPARE(map->center().latDeg, centre.latDeg);
        QCOMPARE(map->center().lonDeg, centre.lonDeg);
        QCOMPARE(map->zoom(), zoom);
        // The good row opens.
        window->openNetworkRow(1);
        QCOMPARE(window->session().initialData.station[1].lat, 53.9);
        QCOMPARE(window->openedNetworkRow(), 1);
    }

    // Over a crowd of stations the links show, the failing ones on top,
    // coloured by capacity as by margin.
    void failingLinksDrawnOverTheOthersAndTheStations_data() {
        QTest::addColumn<bool>("capacity");
        QTest::newRow("by margin") << false;
        QTest::newRow("by capacity") << true;
    }
    void failingLinksDrawnOverTheOthersAndTheStations() {
        QFETCH(bool, capacity);
        // The failing link first in the file, crossed by a better one, with a
        // third link's station where they cross.
        const std::vector<GivenRow> rows = {
            {linkRow("failing", 40.0, 20.0, 40.2, 20.2), capacity ? radioOutcome(0) : computedOutcome(-5)},
            {linkRow("better", 40.0, 20.2, 40.2, 20.0), capacity ? radioOutcome(1500) : computedOutcome(20)},
            {linkRow("station", 40.1, 20.1, 40.1, 20.4), computedOutcome(20)}};
        window->openNetworkPath(writeNetwork(*dir, rows, capacity));
        MapView* map = page(*window).mapView();
        map->grid().enabled = map->scaleBar().enabled = false;
        map->setZoom(12);
        map->setCenter(40.1, 20.1);
        const QImage img = map->picture();
        const QPointF at = map->positionToPixel(40.1, 20.1);
        const LinkGradeStyle& red = linkGradeStyle(capacity ? LinkGrade::noMode : LinkGrade::failing);
        const QColor seen = img.pixelColor(at.toPoint());
        QVERIFY2(colourDistance(seen, QColor(red.r, red.g, red.b)) < 60, qPrintable(seen.name()));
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
