// The window's calculation run on a real-terrain link: labels and charts as
// the core computes them, zones on the map and on the height map, cancelling,
// the long-path question and the general error box.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QProgressDialog>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "common/json.hpp"
#include "link/link_checks.hpp"
#include "link/result_fields.hpp"
#include "link/qt/zone_marks.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "ui/availability_view.hpp"
#include "ui/results_panel.hpp"
#include "ui/window_test_util.hpp"
#include "ui/map/picture_view.hpp"

using namespace lks;
using namespace lks::windowtest;

namespace {

QList<QPointF> pointsOf(const ChartSeries& s) {
    QList<QPointF> l;
    for (const ChartPoint& p : s) l << QPointF(p.x, p.y);
    return l;
}

QList<QPointF> seriesPoints(QChartView* view, const QString& name) {
    for (QAbstractSeries* s : view->chart()->series())
        if (s->objectName() == name) return static_cast<QXYSeries*>(s)->points();
    return {};
}

// Holds the run at the first report of `stage` until the user's cancel has
// reached the work (or 60 s have passed).
void holdAt(MainWindow& form, RunStage stage) {
    form.session().progressProbe = [&form, stage](const RunProgress& p) {
        if (p.stage != stage) return;
        for (int k = 0; k < 60000 && !form.session().work().isCanceled(); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

// The user types into a field and leaves it with Tab.
void typeAndLeave(QLineEdit* e, const QString& text) {
    e->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

int covered(const ZoneGrid& z, int station) {
    int n = 0;
    for (double m : z.margins(station)) n += zoneCovered(m);
    return n;
}

}  // namespace

class TestMainWindowRun : public QObject {
    Q_OBJECT
private slots:
    // A new window and recorder for every test.
    void init() { fixture_.start(); }
    void cleanup() { fixture_.end(); }
    void fullRunShowsTheCoreResults();
    void zonesOnMapAndHeightMap();
    void cancelledZoneDrawsNothingAndKeepsMargins();
    void closingDuringARunCancelsAndCloses();
    void linkAcross180Refused();
    void stationsAtOnePointRefused();
    void progressDialogOnlyForLongWork();
    void longPathAsksFirst();
    void runErrorGoesToTheErrorBoxAndKeepsInputs();
    void pathLeavingTheLoadedAreaIsReported();
    void anInputChangedAfterARunDropsItsResults();
    void fullModelRunSaysSo();

private:
    WindowFixture fixture_;
};

void TestMainWindowRun::fullRunShowsTheCoreResults() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join("|")));
    QVERIFY(page(form).runButton()->isEnabled());

    QVERIFY(run(form));
    QVERIFY(rec.errors.isEmpty());
    QVERIFY(form.session().lastRun.has_value());

    // The same run through the core.
    ZoneGrid zones;
    const RunResult core = calculationRun(form.session().initialData, form.session().geoDataPath, *form.session().heightGrid, zones);
    // Every row of the result table: the panel shows the core's value, and
    // the JSON of lks-calc link and the batch column hold the same value.
    const LinkResults& r = core.analysis.results;
    JsonWriter w;
    w.beginObject();
    writeLinkResultsJson(w, r);
    w.endObject();
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(w.str())).object()["linkResults"].toObject();
    int shown = 0;
    for (const ResultField& f : resultFields()) {
        if (!f.caption) continue;
        for (Direction dir : {kDir12, kDir21}) {
            if (dir == kDir21 && !showsBothDirections(f)) continue;
            const auto& values = page(form).resultsPanel()->values();
            const auto it = std::find_if(values.begin(), values.end(),
                                         [&](const ResultsPanel::Value& v) { return v.field == &f && v.dir == dir; });
            QVERIFY2(it != values.end(), f.key);
            const QString text = it->label->text();
            ++shown;
            QCOMPARE(text, QString::fromStdString(panelText(f, r, dir)));
            QVERIFY2(!text.isEmpty(), f.key);
            const QString d = dir == kDir12 ? "12" : "21";
            const QString key = QString::fromLatin1(f.key);
            double fromJson = 0;
            switch (f.shape) {
                case ResultShape::single: fromJson = json[key].toDouble(); break;
                case ResultShape::seenFromBoth: fromJson = (dir == kDir12 ? 1 : -1) * json[key].toDouble(); break;
                case ResultShape::perDirection: fromJson = json[key].toObject()[d].toDouble(); break;
                case ResultShape::directionKeys: fromJson = json[key + d].toDouble(); break;
            }
            const std::vector<std::string> columns = batchColumns(f);
            double fromBatch = batchValue(f, r, columns.size() == 2 && dir == kDir21 ? 1 : 0);
            if (f.shape == ResultShape::seenFromBoth && dir == kDir21) fromBatch = -fromBatch;
            if (f.text) {
                // A text of its own (a bound "≥99.999"); the batch holds the value,
                // lks-calc link writes it beside linkResults.
                QCOMPARE(fromBatch, f.value(r, dir));
                QVERIFY(!f.inLinkResultsJson);
                continue;
            }
            QCOMPARE(QString::fromStdString(formatValue(fromJson, f.panelFormat)), text);
            QCOMPARE(QString::fromStdString(formatValue(fromBatch, f.panelFormat)), text);
        }
    }
    QCOMPARE(shown, 29);  // with the achieved availability of both directions
    const ProfileChartData& c = core.analysis.chart;
    const std::pair<const char*, const ChartSeries*> series[] = {
        {"hgtSeries", &c.hgtSeries},     {"fh1Series", &c.fh1Series},     {"fh2Series", &c.fh2Series},
        {"fl1Series", &c.fl1Series},     {"fl2Series", &c.fl2Series},     {"h1antSeries", &c.h1antSeries},
        {"h2antSeries", &c.h2antSeries}, {"hLOSSeries", &c.hLOSSeries},   {"hlcSeries", &c.hlcSeries},
        {"hblSeries", &c.hblSeries},     {"hwaSeries", &c.hwaSeries},
        {"Chart2LineSeries1", &core.margin.chart12}, {"Chart2LineSeries2", &core.margin.chart21}};
    for (const auto& [name, pts] : series) {
        QChartView* view = QString(name).startsWith("Chart2") ? page(form).marginChart() : page(form).profileChart();
        QCOMPARE(seriesPoints(view, name), pointsOf(*pts));
    }
    QVERIFY(c.hgtSeries.size() > 200);  // about ten samples a kilometre
    QVERIFY(!c.hwaSeries.empty());      // the lake of the land cover

    // Pictures for the report: the charts at their size, with the red Fresnel zone and margin curve.
    for (const QImage& img : {form.profileChartPicture(), form.marginChartPicture()}) {
        QCOMPARE(img.size(), QSize(482, 328));
        int red = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) red += img.pixelColor(x, y) == QColor(255, 0, 0);
        QVERIFY(red > 100);
    }
    QCOMPARE(form.mapPicture().size(), QSize(512, 512));
    QCOMPARE(page(form).profileChart()->chart()->scene(), page(form).profileChart()->scene());

    // A second run gives the same labels and charts, and stacks a second path line.
    const QString dist = form.resultLabel("Label30")->text();
    const int lines = page(form).mapView()->overlays().lineCount();
    QVERIFY(run(form));
    QCOMPARE(form.resultLabel("Label30")->text(), dist);
    QCOMPARE(seriesPoints(page(form).profileChart(), "hgtSeries"), pointsOf(c.hgtSeries));
    QCOMPARE(page(form).mapView()->overlays().lineCount(), lines + 1);

    // traceClear empties all of it.
    form.clearResults();
    for (const ResultsPanel::Value& v : page(form).resultsPanel()->values()) QVERIFY(v.label->text().isEmpty());
    for (QChartView* v : {page(form).profileChart(), page(form).marginChart()})
        for (QAbstractSeries* s : v->chart()->series()) QCOMPARE(static_cast<QXYSeries*>(s)->count(), 0);
    QVERIFY(!form.session().lastRun);
}

void TestMainWindowRun::zonesOnMapAndHeightMap() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));

    // Only station 2: zone 1 keeps its margins.
    form.session().zoneGrid.zoneMargin1.assign(kZoneNodes * kZoneNodes, 0.0);
    page(form).zoneCheck(2)->setChecked(true);
    QSignalSpy drawn(&form, &MainWindow::zoneDrawn);
    QVERIFY(run(form));
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(drawn[0][0].toInt(), 2);
    QCOMPARE(covered(form.session().zoneGrid, 1), 0);
    const int c2 = covered(form.session().zoneGrid, 2);
    QVERIFY(c2 > 0);
    QVERIFY(page(form).marginReadout(2)->isVisibleTo(page(form).readoutGroup()));
    QVERIFY(!page(form).marginReadout(1)->isVisibleTo(page(form).readoutGroup()));
    // On the map: the markers, the path line and one east-west fuchsia line per covered node.
    const MapOverlayList& ov = page(form).mapView()->overlays();
    QCOMPARE(ov.countOwner(mapOverlayId), ov.size());
    QCOMPARE(ov.markerCount(), 2);
    QCOMPARE(ov.lineCount(), 2 + c2);  // path lines of ClearAll and of the run
    QCOMPARE(ov.countTagged(mapOverlayId, zoneLineTag(2)), c2);

    // A weaker transmitter: the new zone replaces the old marks; the path lines stack.
    page(form).txPowerEdit(2)->setText("10");
    QVERIFY(run(form));
    const int weaker = covered(form.session().zoneGrid, 2);
    QVERIFY(weaker > 0 && weaker < c2);
    QCOMPARE(ov.countTagged(mapOverlayId, zoneLineTag(2)), weaker);
    QCOMPARE(ov.lineCount(), 3 + weaker);
    page(form).txPowerEdit(2)->setText("30");

    // Both zones on the height map: circles on the picture, nothing more on the map.
    page(form).heightMapCheck()->setChecked(true);
    page(form).zoneCheck(1)->setChecked(true);
    drawn.clear();
    QVERIFY(run(form));
    QCOMPARE(drawn.count(), 2);
    QCOMPARE(drawn[0][0].toInt(), 1);
    QVERIFY(!page(form).heightMapView()->isHidden());
    QVERIFY(page(form).mapView()->isHidden());
    QCOMPARE(ov.lineCount(), 3 + weaker + 1);  // only the run's path line
    QCOMPARE(covered(form.session().zoneGrid, 2), c2);
    QVERIFY(covered(form.session().zoneGrid, 1) > 0);
    QImage expected = heightMapImage(*form.session().heightGrid, stationPosition(form.session().initialData, 1), stationPosition(form.session().initialData, 2));
    drawZoneMarks(expected, form.session().zoneGrid, 1);
    drawZoneMarks(expected, form.session().zoneGrid, 2);
    QVERIFY(page(form).heightMapView()->picture() == expected);

    // "Очистить всё": the map again, two markers and one path line, the margin labels hidden.
    form.onClearAll();
    QVERIFY(page(form).heightMapView()->isHidden());
    QCOMPARE(ov.markerCount(), 2);
    QCOMPARE(ov.lineCount(), 1);
    QVERIFY(!page(form).marginReadout(1)->isVisibleTo(page(form).readoutGroup()));
    QVERIFY(!page(form).marginReadout(2)->isVisibleTo(page(form).readoutGroup()));
    QCOMPARE(covered(form.session().zoneGrid, 2), c2);  // the margins stay
}

void TestMainWindowRun::cancelledZoneDrawsNothingAndKeepsMargins() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    form.session().runThreads = 1;       // slow enough to cancel in the middle
    form.setProgressDelayMs(0);  // the dialog at once
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    form.session().zoneGrid.zoneMargin1.assign(kZoneNodes * kZoneNodes, 7.0);
    form.session().zoneGrid.zoneMargin2.assign(kZoneNodes * kZoneNodes, -3.0);
    page(form).zoneCheck(1)->setChecked(true);
    page(form).zoneCheck(2)->setChecked(true);
    const int linesBefore = page(form).mapView()->overlays().lineCount();
    holdAt(form, RunStage::zone1);

    QSignalSpy finished(&form, &MainWindow::runFinished);
    QSignalSpy drawn(&form, &MainWindow::zoneDrawn);
    form.onRun();
    QVERIFY(form.busy());
    // A second click meanwhile starts nothing; the window takes no clicks.
    form.onRun();
    QTest::mouseClick(page(form).clearButton(), Qt::LeftButton);
    QVERIFY(form.busy());
    QVERIFY(page(form).zoneCheck(1)->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(form.progressDialog() &&
                                 form.progressDialog()->labelText() == QStringLiteral("Зона связи 1-й станции"),
                             60000);
    // The dialog blocks no window (the main window stays closable); the
    // window takes no input meanwhile all the same (above).
    QVERIFY(!QGuiApplication::modalWindow());
    auto* cancel = form.progressDialog()->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
    cancel->click();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished[0][0].toBool(), false);
    QCOMPARE(drawn.count(), 0);
    QVERIFY(!form.busy());
    QVERIFY(!form.progressDialog());
    QVERIFY(rec.errors.isEmpty());
    // The labels and charts of the link are there, no zone line, old margins kept.
    QVERIFY(!form.resultLabel("Label30")->text().isEmpty());
    QCOMPARE(page(form).mapView()->overlays().lineCount(), linesBefore + 1);
    QCOMPARE(covered(form.session().zoneGrid, 1), kZoneNodes * kZoneNodes);
    QCOMPARE(covered(form.session().zoneGrid, 2), 0);
    QCOMPARE(form.session().zoneGrid.zoneMargin2.front(), -3.0);
    QVERIFY(!page(form).marginReadout(1)->isVisibleTo(page(form).readoutGroup()));
}

// Closing the window while the progress shows cancels the run and closes.
void TestMainWindowRun::closingDuringARunCancelsAndCloses() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    QTemporaryDir work;  // lks.cfg is written on closing
    const QString old = QDir::currentPath();
    QDir::setCurrent(work.path());
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    form.session().runThreads = 1;
    form.setProgressDelayMs(0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    page(form).zoneCheck(1)->setChecked(true);
    page(form).zoneCheck(2)->setChecked(true);
    holdAt(form, RunStage::zone1);
    QSignalSpy finished(&form, &MainWindow::runFinished);
    form.onRun();
    QTRY_VERIFY_WITH_TIMEOUT(form.progressDialog() && form.progressDialog()->isVisible(), 30000);
    QVERIFY(form.busy());
    QVERIFY(!QGuiApplication::modalWindow());
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 30000);
    QVERIFY(finished.count() <= 1);
    if (!finished.isEmpty()) QCOMPARE(finished[0][0].toBool(), false);
    QVERIFY(rec.errors.isEmpty());
    QVERIFY(QFile::exists(work.filePath("lks.cfg")));
    QDir::setCurrent(old);
}

// A link across the 180th meridian is refused by the same core check as
// lks-calc's, on loading and on running; nothing is loaded or computed.
void TestMainWindowRun::linkAcross180Refused() {
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    InitialData id = link27km();
    id.station[1].lat = 40.5;
    id.station[1].lon = 179.95;
    id.station[2].lat = 40.6;
    id.station[2].lon = -179.95;
    showLink(form, id, "/nonexistent/");
    // The map shows the path, centred on its middle by 180° (as near as the
    // map's edge lets it), not on Greenwich.
    const GeoPoint centre = page(form).mapView()->center();
    QVERIFY2(std::fabs(centre.lonDeg) > 179 && std::fabs(centre.latDeg - 40.55) < 0.01,
             qPrintable(QStringLiteral("%1, %2").arg(centre.latDeg).arg(centre.lonDeg)));
    QString expected;
    try {
        checkPathNotAcross180(id);
    } catch (const std::exception& e) {
        expected = QString::fromUtf8(e.what());
    }
    QVERIFY(!expected.isEmpty());
    QTest::mouseClick(page(form).loadButton(), Qt::LeftButton);
    QCOMPARE(rec.errors, QStringList{expected});
    QVERIFY(!form.busy());
    QVERIFY(page(form).loadButton()->isEnabled());

    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    rec.errors.clear();
    page(form).lonEdit(1)->setText("179.95");
    page(form).lonEdit(2)->setText("-179.95");
    form.command([&] { form.onRun(); });
    QCOMPARE(rec.errors, QStringList{expected});
    QVERIFY(!form.busy());
    QVERIFY(!form.session().lastRun);
}

// Both stations on one point: the run is refused with the core's message,
// nothing computed, the inputs kept.
void TestMainWindowRun::stationsAtOnePointRefused() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    rec.errors.clear();
    for (int station : {1, 2}) {  // both as typed, the first station's place
        page(form).latEdit(station)->setText(QStringLiteral("53.497"));
        page(form).lonEdit(station)->setText(page(form).lonEdit(1)->text());
    }
    QSignalSpy done(&form, &MainWindow::runFinished);
    form.command([&] { form.onRun(); });
    if (form.busy()) QVERIFY(done.wait(60000));
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY2(rec.errors[0].startsWith(QStringLiteral("Станции стоят в ")) &&
                 rec.errors[0].endsWith(QStringLiteral(
                     " м друг от друга, ближе шага профиля 100 м: трассу между ними рассчитать нельзя.")),
             qPrintable(rec.errors[0]));
    QVERIFY(!form.session().lastRun);
    QCOMPARE(page(form).latEdit(2)->text(), QStringLiteral("53.497"));
}

void TestMainWindowRun::progressDialogOnlyForLongWork() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    // Work that outlasts the delay shows the dialog with its stage.
    form.setProgressDelayMs(0);
    QSignalSpy loaded(&form, &MainWindow::loadFinished);
    form.onLoadTerrain();
    QTRY_VERIFY_WITH_TIMEOUT(form.progressDialog() || !loaded.isEmpty(), 30000);
    QVERIFY(form.progressDialog());
    QCOMPARE(form.progressDialog()->labelText(), QStringLiteral("Загрузка баз рельефа и покрова"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
    QVERIFY(loaded[0][0].toBool());
    QVERIFY(!form.progressDialog());
    // Work shorter than the delay shows none.
    form.setProgressDelayMs(60000);
    QSignalSpy finished(&form, &MainWindow::runFinished);
    form.onRun();
    while (finished.isEmpty()) {
        QVERIFY(!form.progressDialog());
        QTest::qWait(20);
    }
    QVERIFY(rec.errors.isEmpty());
}

void TestMainWindowRun::longPathAsksFirst() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo(false);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    // A mistyped longitude: 12 degrees east of station 1, about 800 km; then 20 degrees.
    page(form).lonEdit(2)->setText("39.795");
    form.onRun();
    QVERIFY(rec.questions.isEmpty());
    QSignalSpy finished(&form, &MainWindow::runFinished);
    QVERIFY(form.busy());
    form.cancelWork();
    QVERIFY(finished.wait(60000));

    page(form).lonEdit(2)->setText("47.795");
    rec.confirmAnswer = false;
    form.onRun();
    QCOMPARE(rec.questions.size(), 1);
    QVERIFY(rec.questions[0].contains(QStringLiteral("больше 1000 км")));
    QVERIFY(!form.busy());

    // Yes: the run starts and can still be stopped at once.
    rec.confirmAnswer = true;
    finished.clear();
    form.onRun();
    QCOMPARE(rec.questions.size(), 2);
    QVERIFY(form.busy());
    form.cancelWork();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished[0][0].toBool(), false);
    QVERIFY(rec.errors.isEmpty());
    QCOMPARE(page(form).lonEdit(2)->text(), QStringLiteral("47.795"));
}

void TestMainWindowRun::runErrorGoesToTheErrorBoxAndKeepsInputs() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo(false);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QCOMPARE(rec.messages.size(), 1);  // the missing land cover
    // The ITU maps go away: linkGeoClimate fails.
    fs::remove(geo.root() / "ITU");
    page(form).freqEdit(1)->setText("5.3");
    QVERIFY(!run(form));
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY(!rec.errors[0].isEmpty());
    QCOMPARE(page(form).freqEdit(1)->text(), QStringLiteral("5.3"));
    QCOMPARE(page(form).latEdit(1)->text(), QStringLiteral("53.497000"));
    QVERIFY(page(form).runButton()->isEnabled());  // the state stays: loaded
    QVERIFY(!form.busy());
}

// A station typed in beyond the loaded area: the run goes on over the edge of
// the grid, and the window says that the profile left the area.
void TestMainWindowRun::pathLeavingTheLoadedAreaIsReported() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo(false);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QCOMPARE(rec.messages.size(), 1);  // the missing land cover
    QVERIFY(run(form));
    QCOMPARE(rec.messages.size(), 1);  // inside the area: nothing to say
    QCOMPARE(form.session().lastRun->profile.samplesOutsideArea, std::size_t{0});
    page(form).latEdit(2)->setText("54.3");  // station 2 north of the loaded tiles
    QVERIFY(run(form));
    QVERIFY(form.session().lastRun->profile.samplesOutsideArea > 0);
    QCOMPARE(rec.messages.size(), 2);
    QVERIFY(rec.messages.back().contains(QStringLiteral("за пределы загруженной области")));
    QVERIFY(rec.errors.isEmpty());
}

// The full model of the settings: the panel's title names it, the values are
// the core's full-model run, and going back to sub-model 1 makes the results
// those of another model.
void TestMainWindowRun::fullModelRunSaysSo() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    form.session().propagationModel = PropagationModel::full;
    QVERIFY(run(form));
    QCOMPARE(form.session().lastRun->model, PropagationModel::full);
    QCOMPARE(page(form).resultGroup()->title(), QStringLiteral("Результаты (полная модель P.2001)"));
    ZoneGrid zones;
    RunOptions o;
    o.lossModel.model = PropagationModel::full;
    const RunResult core = calculationRun(form.session().initialData, form.session().geoDataPath, *form.session().heightGrid,
                                          zones, o);
    const ResultField* margin = resultField("marginDb");
    QVERIFY(margin);
    QCOMPARE(form.resultLabel(QStringLiteral("Label8"))->text(),
             QString::fromStdString(panelText(*margin, core.analysis.results, kDir12)));
    QVERIFY(form.session().lastRunIsCurrent());
    form.session().propagationModel = PropagationModel::subModel1;
    QVERIFY(!form.session().lastRunIsCurrent());
    QVERIFY(run(form));
    QCOMPARE(page(form).resultGroup()->title(), QStringLiteral("Результаты"));
}

QTEST_MAIN(TestMainWindowRun)
#include "tst_main_window_run.moc"

// Results are shown, saved and exported only while they are those of the
// inputs shown: an input changed after the run clears them at once (a name,
// or a number typed again unchanged, leaves them).
void TestMainWindowRun::anInputChangedAfterARunDropsItsResults() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    struct Case {
        const char* what;
        std::function<void()> edit;
        bool kept;
    };
    const QString height = page(form).antHeightEdit(1)->text();
    const Case cases[] = {
        {"the same height", [&] { typeAndLeave(page(form).antHeightEdit(1), height + QStringLiteral(".0")); }, true},
        {"a name", [&] { typeAndLeave(page(form).stationNameEdit(2), QStringLiteral("Karaburun")); }, true},
        {"a height", [&] { typeAndLeave(page(form).antHeightEdit(1), QStringLiteral("60")); }, false},
        {"a frequency", [&] { typeAndLeave(page(form).freqEdit(2), QStringLiteral("18,2")); }, false},
        {"a height out of range", [&] { typeAndLeave(page(form).antHeightEdit(2), QStringLiteral("9000")); }, false},
        {"the season", [&] { page(form).seasonBox()->setCurrentIndex(1 - page(form).seasonBox()->currentIndex()); }, false},
        {"the polarisation",
         [&] { page(form).polarizationBox()->setCurrentIndex(1 - page(form).polarizationBox()->currentIndex()); }, false},
    };
    for (const Case& c : cases) {
        form.session().initialData = link27km();
        form.showInitialData();
        QVERIFY2(run(form), c.what);
        QLabel* margin = form.resultLabel(QStringLiteral("Label8"));
        QVERIFY(!margin->text().isEmpty());
        c.edit();
        QCOMPARE(form.session().lastRun.has_value(), c.kept);
        QCOMPARE(!margin->text().isEmpty(), c.kept);
        QCOMPARE(margin->accessibleName().contains(margin->text()) && !margin->text().isEmpty(), c.kept);
        QCOMPARE(page(form).availabilityButton()->isEnabled(), c.kept);
        QCOMPARE(page(form).availabilityView()->hasFigures(), c.kept);
    }
}
