// The window's calculation run on a real-terrain link: labels and charts as
// the core computes them, zones on the map and on the height map, cancelling,
// the long-path question and the general error box.
#include <QPushButton>
#include <QProgressDialog>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QGroupBox>
#include <QTest>

#include "link/qt/zone_marks.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "ui/form_test_util.hpp"
#include "ui/picture_view.hpp"

using namespace lks;
using namespace lks::formtest;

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

int covered(const ZoneGrid& z, int station) {
    int n = 0;
    for (double m : z.margins(station)) n += zoneCovered(m);
    return n;
}

}  // namespace

class TestFormRun : public QObject {
    Q_OBJECT
private slots:
    void fullRunShowsTheCoreResults();
    void zonesOnMapAndHeightMap();
    void cancelledZoneDrawsNothingAndKeepsMargins();
    void progressDialogOnlyForLongWork();
    void longPathAsksFirst();
    void runErrorGoesToTheErrorBoxAndKeepsInputs();
    void pathLeavingTheLoadedAreaIsReported();
};

void TestFormRun::fullRunShowsTheCoreResults() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join("|")));
    QVERIFY(form.Button2->isEnabled());

    QVERIFY(run(form));
    QVERIFY(rec.errors.isEmpty());
    QVERIFY(form.lastRun.has_value());

    // The same run through the core.
    ZoneGrid zones;
    const RunResult core = calculationRun(form.initialData, form.geoDataPath, *form.heightGrid, zones);
    const auto texts = resultLabelTexts(core.analysis.results);
    QCOMPARE(int(texts.size()), 27);
    for (const ResultLabel& r : texts) {
        QLabel* l = form.resultLabel(QString::fromLatin1(r.name));
        QVERIFY2(l, r.name);
        QCOMPARE(l->text(), QString::fromStdString(r.text));
        QVERIFY2(!l->text().isEmpty(), r.name);
    }
    const ProfileChartData& c = core.analysis.chart;
    const std::pair<const char*, const ChartSeries*> series[] = {
        {"hgtSeries", &c.hgtSeries},     {"fh1Series", &c.fh1Series},     {"fh2Series", &c.fh2Series},
        {"fl1Series", &c.fl1Series},     {"fl2Series", &c.fl2Series},     {"h1antSeries", &c.h1antSeries},
        {"h2antSeries", &c.h2antSeries}, {"hLOSSeries", &c.hLOSSeries},   {"hlcSeries", &c.hlcSeries},
        {"hblSeries", &c.hblSeries},     {"hwaSeries", &c.hwaSeries},
        {"Chart2LineSeries1", &core.margin.chart12}, {"Chart2LineSeries2", &core.margin.chart21}};
    for (const auto& [name, pts] : series) {
        QChartView* view = QString(name).startsWith("Chart2") ? form.Chart2 : form.Chart1;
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
    QCOMPARE(form.Chart1->chart()->scene(), form.Chart1->scene());

    // A second run gives the same labels and charts, and stacks a second path line.
    const QString dist = form.Label30->text();
    const int lines = form.MapView1->overlays().lineCount();
    QVERIFY(run(form));
    QCOMPARE(form.Label30->text(), dist);
    QCOMPARE(seriesPoints(form.Chart1, "hgtSeries"), pointsOf(c.hgtSeries));
    QCOMPARE(form.MapView1->overlays().lineCount(), lines + 1);

    // traceClear empties all of it.
    form.traceClear();
    for (const ResultLabel& r : texts) QVERIFY(form.resultLabel(QString::fromLatin1(r.name))->text().isEmpty());
    for (QChartView* v : {form.Chart1, form.Chart2})
        for (QAbstractSeries* s : v->chart()->series()) QCOMPARE(static_cast<QXYSeries*>(s)->count(), 0);
    QVERIFY(!form.lastRun);
}

void TestFormRun::zonesOnMapAndHeightMap() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));

    // Only station 2: zone 1 keeps its margins.
    form.zoneGrid.zoneMargin1.assign(kZoneNodes * kZoneNodes, 0.0);
    form.CheckBox3->setChecked(true);
    QSignalSpy drawn(&form, &TForm1::zoneDrawn);
    QVERIFY(run(form));
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(drawn[0][0].toInt(), 2);
    QCOMPARE(covered(form.zoneGrid, 1), 0);
    const int c2 = covered(form.zoneGrid, 2);
    QVERIFY(c2 > 0);
    QVERIFY(form.Label2->isVisibleTo(form.GroupBox5));
    QVERIFY(!form.Label1->isVisibleTo(form.GroupBox5));
    // On the map: the markers, the path line and one east-west fuchsia line per covered node.
    const MapOverlayList& ov = form.MapView1->overlays();
    QCOMPARE(ov.countOwner(mapOverlayId), ov.size());
    QCOMPARE(ov.markerCount(), 2);
    QCOMPARE(ov.lineCount(), 2 + c2);  // path lines of ClearAll and of the run
    QCOMPARE(ov.countTagged(mapOverlayId, zoneLineTag(2)), c2);

    // A weaker transmitter: the new zone replaces the old marks; the path lines stack.
    form.Edit47->setText("10");
    QVERIFY(run(form));
    const int weaker = covered(form.zoneGrid, 2);
    QVERIFY(weaker > 0 && weaker < c2);
    QCOMPARE(ov.countTagged(mapOverlayId, zoneLineTag(2)), weaker);
    QCOMPARE(ov.lineCount(), 3 + weaker);
    form.Edit47->setText("30");

    // Both zones on the height map: circles on the picture, nothing more on the map.
    form.CheckBox1->setChecked(true);
    form.CheckBox2->setChecked(true);
    drawn.clear();
    QVERIFY(run(form));
    QCOMPARE(drawn.count(), 2);
    QCOMPARE(drawn[0][0].toInt(), 1);
    QVERIFY(!form.Image1->isHidden());
    QVERIFY(form.MapView1->isHidden());
    QCOMPARE(ov.lineCount(), 3 + weaker + 1);  // only the run's path line
    QCOMPARE(covered(form.zoneGrid, 2), c2);
    QVERIFY(covered(form.zoneGrid, 1) > 0);
    QImage expected = heightMapImage(*form.heightGrid, stationPosition(form.initialData, 1), stationPosition(form.initialData, 2));
    drawZoneMarks(expected, form.zoneGrid, 1);
    drawZoneMarks(expected, form.zoneGrid, 2);
    QVERIFY(form.Image1->picture() == expected);

    // "Очистить всё": the map again, two markers and one path line, the margin labels hidden.
    form.Button4Click();
    QVERIFY(form.Image1->isHidden());
    QCOMPARE(ov.markerCount(), 2);
    QCOMPARE(ov.lineCount(), 1);
    QVERIFY(!form.Label1->isVisibleTo(form.GroupBox5));
    QVERIFY(!form.Label2->isVisibleTo(form.GroupBox5));
    QCOMPARE(covered(form.zoneGrid, 2), c2);  // the margins stay
}

void TestFormRun::cancelledZoneDrawsNothingAndKeepsMargins() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    form.runThreads = 1;       // slow enough to cancel in the middle
    form.progressDelayMs = 0;  // the dialog at once
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    form.zoneGrid.zoneMargin1.assign(kZoneNodes * kZoneNodes, 7.0);
    form.zoneGrid.zoneMargin2.assign(kZoneNodes * kZoneNodes, -3.0);
    form.CheckBox2->setChecked(true);
    form.CheckBox3->setChecked(true);
    const int linesBefore = form.MapView1->overlays().lineCount();

    QSignalSpy finished(&form, &TForm1::runFinished);
    QSignalSpy drawn(&form, &TForm1::zoneDrawn);
    form.Button2Click();
    QVERIFY(form.busy());
    // A second click meanwhile starts nothing; the window takes no clicks.
    form.Button2Click();
    QTest::mouseClick(form.Button4, Qt::LeftButton);
    QVERIFY(form.busy());
    QVERIFY(form.CheckBox2->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(form.progressDialog() &&
                                 form.progressDialog()->labelText() == QStringLiteral("Зона связи 1-й станции"),
                             60000);
    QCOMPARE(form.progressDialog()->windowModality(), Qt::WindowModal);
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
    QVERIFY(!form.Label30->text().isEmpty());
    QCOMPARE(form.MapView1->overlays().lineCount(), linesBefore + 1);
    QCOMPARE(covered(form.zoneGrid, 1), kZoneNodes * kZoneNodes);
    QCOMPARE(covered(form.zoneGrid, 2), 0);
    QCOMPARE(form.zoneGrid.zoneMargin2.front(), -3.0);
    QVERIFY(!form.Label1->isVisibleTo(form.GroupBox5));
}

void TestFormRun::progressDialogOnlyForLongWork() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    // Work that outlasts the delay shows the dialog with its stage.
    form.progressDelayMs = 0;
    QSignalSpy loaded(&form, &TForm1::loadFinished);
    form.Button1Click();
    QTRY_VERIFY_WITH_TIMEOUT(form.progressDialog() || !loaded.isEmpty(), 30000);
    QVERIFY(form.progressDialog());
    QCOMPARE(form.progressDialog()->labelText(), QStringLiteral("Загрузка баз рельефа и покрова"));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
    QVERIFY(loaded[0][0].toBool());
    QVERIFY(!form.progressDialog());
    // Work shorter than the delay shows none.
    form.progressDelayMs = 60000;
    QSignalSpy finished(&form, &TForm1::runFinished);
    form.Button2Click();
    while (finished.isEmpty()) {
        QVERIFY(!form.progressDialog());
        QTest::qWait(20);
    }
    QVERIFY(rec.errors.isEmpty());
}

void TestFormRun::longPathAsksFirst() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo(false);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    // A mistyped longitude: 12 degrees east of station 1, about 800 km; then 20 degrees.
    form.Edit16->setText("39.795");
    form.Button2Click();
    QVERIFY(rec.questions.isEmpty());
    QSignalSpy finished(&form, &TForm1::runFinished);
    QVERIFY(form.busy());
    form.cancelWork();
    QVERIFY(finished.wait(60000));

    form.Edit16->setText("47.795");
    rec.confirmAnswer = false;
    form.Button2Click();
    QCOMPARE(rec.questions.size(), 1);
    QVERIFY(rec.questions[0].contains(QStringLiteral("больше 1000 км")));
    QVERIFY(!form.busy());

    // Yes: the run starts and can still be stopped at once.
    rec.confirmAnswer = true;
    finished.clear();
    form.Button2Click();
    QCOMPARE(rec.questions.size(), 2);
    QVERIFY(form.busy());
    form.cancelWork();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished[0][0].toBool(), false);
    QVERIFY(rec.errors.isEmpty());
    QCOMPARE(form.Edit16->text(), QStringLiteral("47.795"));
}

void TestFormRun::runErrorGoesToTheErrorBoxAndKeepsInputs() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo(false);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QCOMPARE(rec.messages.size(), 1);  // the missing land cover
    // The ITU maps go away: linkGeoClimate fails.
    fs::remove(geo.root() / "ITU");
    form.Edit39->setText("5.3");
    QVERIFY(!run(form));
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY(!rec.errors[0].isEmpty());
    QCOMPARE(form.Edit39->text(), QStringLiteral("5.3"));
    QCOMPARE(form.Edit7->text(), QStringLiteral("53.497000"));
    QVERIFY(form.Button2->isEnabled());  // the state stays: loaded
    QVERIFY(!form.busy());
}

// A station typed in beyond the loaded area: the run goes on over the edge of
// the grid, and the window says that the profile left the area.
void TestFormRun::pathLeavingTheLoadedAreaIsReported() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo(false);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QCOMPARE(rec.messages.size(), 1);  // the missing land cover
    QVERIFY(run(form));
    QCOMPARE(rec.messages.size(), 1);  // inside the area: nothing to say
    QCOMPARE(form.lastRun->profile.samplesOutsideArea, std::size_t{0});
    form.Edit8->setText("54.3");  // station 2 north of the loaded tiles
    QVERIFY(run(form));
    QVERIFY(form.lastRun->profile.samplesOutsideArea > 0);
    QCOMPARE(rec.messages.size(), 2);
    QVERIFY(rec.messages.back().contains(QStringLiteral("за пределы загруженной области")));
    QVERIFY(rec.errors.isEmpty());
}

QTEST_MAIN(TestFormRun)
#include "tst_form1_run.moc"
