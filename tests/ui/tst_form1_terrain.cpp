// Loading terrain into the window, the window states through load, pan, zoom
// and reset, the cursor read-outs and placing stations with the right button.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/numbers.hpp"
#include "ui/form_test_util.hpp"
#include "ui/picture_view.hpp"

using namespace lks;
using namespace lks::formtest;

namespace {

// Two synthetic tiles under the test link: heights rising to the north-east.
void addTiles(testtiles::GeoDataDir& geo) {
    for (int k = 0; k < 2; ++k) {
        const std::string tile = k == 0 ? "N53E027" : "N53E028";
        geo.addTerrain(tile, [k](int row, int col) { return std::int16_t(100 + (1200 - row) / 10 + col / 20 + 60 * k); });
        geo.addLandCover(tile, std::vector<std::uint8_t>(121 * 121, std::uint8_t(k == 0 ? 5 : 11)));
    }
}

bool loadedState(const TForm1& f) {
    return !f.Button1->isEnabled() && f.Button2->isEnabled() && f.CheckBox1->isEnabled() &&
           f.CheckBox2->isEnabled() && f.CheckBox3->isEnabled();
}
bool noTerrainState(const TForm1& f) {
    return f.Button1->isEnabled() && !f.Button2->isEnabled() && !f.CheckBox1->isEnabled() &&
           !f.CheckBox2->isEnabled() && !f.CheckBox3->isEnabled();
}

QString deg(double v, const char* pos, const char* neg) {
    return QString::number(std::abs(v), 'f', 6) + QChar(0x00B0) + (v > 0 ? QString(" ") + pos : v < 0 ? QString(" ") + neg : QString());
}

}  // namespace

class TestFormTerrain : public QObject {
    Q_OBJECT
private slots:
    void statesThroughLoadPanZoomReset();
    void brokenArchiveLeavesNoTerrainState();
    void missingTilesAreNamed();
    void readOuts();
    void placingOnThePicture();
    void placingOnTheMap();
};

void TestFormTerrain::statesThroughLoadPanZoomReset() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(noTerrainState(form));
    form.Button2Click();  // nothing to run on
    QVERIFY(!form.busy());

    QVERIFY(load(form));
    QVERIFY(rec.messages.isEmpty() && rec.errors.isEmpty());
    QVERIFY(loadedState(form));
    QVERIFY(form.Label74->isVisibleTo(form.GroupBox5) && form.Label81->isVisibleTo(form.GroupBox5));
    QVERIFY(form.heightGrid->viewHeightAt(256, 256) > 100);

    // Pan: load again; the ticks and the zone margins stay, heights and names go.
    form.CheckBox2->setChecked(true);
    form.zoneGrid.zoneMargin1.assign(kZoneNodes * kZoneNodes, 4.0);
    form.MapView1->setCenter(53.52, 28.02);
    QVERIFY(noTerrainState(form));
    QVERIFY(form.CheckBox2->isChecked());
    QCOMPARE(form.heightGrid->viewHeightAt(256, 256), std::int16_t(0));
    QVERIFY(form.heightGrid->viewLandCoverName(256, 256).empty());
    QCOMPARE(form.zoneGrid.zoneMargin1[100], 4.0);
    QCOMPARE(form.initialData.mapZoom, 10);

    // Load unticks; zoom clears the margins and remembers the zoom.
    QVERIFY(load(form));
    QVERIFY(loadedState(form));
    QVERIFY(!form.CheckBox2->isChecked());
    form.CheckBox3->setChecked(true);
    form.MapView1->setZoom(11);
    QVERIFY(noTerrainState(form));
    QVERIFY(form.CheckBox3->isChecked());
    QCOMPARE(form.zoneGrid.zoneMargin1[100], 0.0);
    QCOMPARE(form.initialData.mapZoom, 11);

    // Reset: no terrain, unticked, recentred between the stations at the remembered zoom.
    QVERIFY(load(form));
    form.CheckBox1->setChecked(true);
    form.Button4Click();
    QVERIFY(noTerrainState(form));
    for (QCheckBox* c : {form.CheckBox1, form.CheckBox2, form.CheckBox3}) QVERIFY(!c->isChecked());
    QCOMPARE(form.MapView1->zoom(), 11);
    const GeoPoint c = form.MapView1->center();
    QVERIFY(std::abs(c.latDeg - (53.497 + 53.523) / 2) < 1e-6);
    QVERIFY(std::abs(c.lonDeg - (27.795 + 28.2) / 2) < 1e-6);
    QCOMPARE(form.MapView1->overlays().markerCount(), 2);
    QCOMPARE(form.MapView1->overlays().lineCount(), 1);
}

void TestFormTerrain::brokenArchiveLeavesNoTerrainState() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    const auto loaded = form.heightGrid;

    geo.writeRaw("SRTM3/N53E028.hgt.zip", std::vector<std::uint8_t>(5000, 0x5A));
    form.MapView1->setCenter(53.52, 28.0);
    QVERIFY(!load(form));
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY2(rec.errors[0].contains("N53E028"), qPrintable(rec.errors[0]));
    QVERIFY(noTerrainState(form));
    QCOMPARE(form.heightGrid, loaded);  // the grid of the last good load stays
    QVERIFY(!form.busy());

    // An area of too many tiles is refused the same way, before anything is read.
    form.MapView1->setZoom(4);
    QVERIFY(!load(form));
    QCOMPARE(rec.errors.size(), 2);
    QVERIFY(noTerrainState(form));
    QCOMPARE(form.heightGrid, loaded);
}

void TestFormTerrain::missingTilesAreNamed() {
    testtiles::GeoDataDir geo;  // empty: no SRTM3, no LCV
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QVERIFY(loadedState(form));
    QCOMPARE(rec.messages.size(), 1);
    const QString& m = rec.messages[0];
    QVERIFY2(m.contains("N53E027, N53E028") && m.contains(QStringLiteral("уровень моря")) &&
                 m.contains(QStringLiteral("водной")),
             qPrintable(m));
    QCOMPARE(form.lastLoad.missingTerrain.size(), std::size_t(2));
}

void TestFormTerrain::readOuts() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());

    const QPoint px(256, 256);
    const GeoPoint g = form.MapView1->pixelToPosition(QPointF(px));
    // Station 1 right under the cursor, station 2 one degree north of it.
    form.initialData.station[1].lat = g.latDeg;
    form.initialData.station[1].lon = g.lonDeg;
    form.initialData.station[2].lat = g.latDeg + 1;
    form.initialData.station[2].lon = g.lonDeg;
    form.zoneGrid.zoneMargin1[32 * kZoneNodes + 32] = 5.25;
    form.zoneGrid.zoneMargin2[64 * kZoneNodes + 64] = 2.25;

    // Before a load: heights 0 and no class names, distances correct.
    form.MapView1MouseMove(px);
    QCOMPARE(form.Label28->text(), QStringLiteral("Широта: ") + deg(g.latDeg, "N", "S"));
    QCOMPARE(form.Label38->text(), QStringLiteral("Долгота: ") + deg(g.lonDeg, "E", "W"));
    QCOMPARE(form.Label74->text(), QStringLiteral("Высота, м: 0"));
    QCOMPARE(form.Label81->text(), QString());
    QCOMPARE(form.Label79->text(), QStringLiteral("Расстояние от ст. 1: 0 км"));
    QCOMPARE(form.Label22->text(), QStringLiteral("Расстояние от ст. 2: 111.3 км"));  // 6378.137 km · π/180
    QCOMPARE(form.Label1->text(), QStringLiteral("Запас от ст. 1: 5.2 дБ"));         // 5.25 to even
    QCOMPARE(form.Label2->text(), QStringLiteral("Запас от ст. 2: 0 дБ"));

    QVERIFY(load(form));
    form.MapView1MouseMove(px);
    const int h = form.heightGrid->viewHeightAt(256, 256);
    QVERIFY(h > 100);
    QCOMPARE(form.Label74->text(), QStringLiteral("Высота, м: %1").arg(h));
    QCOMPARE(form.Label81->text(), QStringLiteral("Смешанный лес"));  // class 5 of the western tile
    // The last pixel uses node (64, 64); beyond the view nothing changes.
    form.MapView1MouseMove(QPoint(511, 511));
    QCOMPARE(form.Label2->text(), QStringLiteral("Запас от ст. 2: 2.2 дБ"));
    const QString before = form.Label28->text();
    form.MapView1MouseMove(QPoint(513, 100));
    form.MapView1MouseMove(QPoint(-1, 100));
    QCOMPARE(form.Label28->text(), before);
    // Over the picture the height reads differently.
    form.Image1MouseMove(QPoint(256, 256));
    QCOMPARE(form.Label74->text(), QStringLiteral("Высота : %1 м").arg(h));
    QCOMPARE(form.Label1->text(), QStringLiteral("Запас от ст. 1: 5.2 дБ"));
}

void TestFormTerrain::placingOnThePicture() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    form.showHeightMap();
    const VisibleArea a = form.heightGrid->area;
    const InitialData before = form.initialData;

    // Left and middle buttons ask nothing; cancel, "abc" and 3 move nothing.
    form.Image1MouseUp(Qt::LeftButton, QPoint(256, 256));
    form.Image1MouseUp(Qt::MiddleButton, QPoint(256, 256));
    QVERIFY(rec.inputs.isEmpty());
    rec.inputAnswer.reset();
    form.Image1MouseUp(Qt::RightButton, QPoint(256, 256));
    QCOMPARE(rec.inputs, QStringList{QStringLiteral("Номер узла|Введите номер")});
    rec.inputAnswer = QStringLiteral("abc");
    form.command([&] { form.Image1MouseUp(Qt::RightButton, QPoint(256, 256)); });
    QCOMPARE(rec.errors.size(), 1);
    rec.inputAnswer = QStringLiteral("3");
    form.Image1MouseUp(Qt::RightButton, QPoint(256, 256));
    QCOMPARE(rec.messages, QStringList{QStringLiteral("Номер должен быть 1 или 2")});
    QCOMPARE(form.initialData.station[1].lat, before.station[1].lat);
    QCOMPARE(form.initialData.station[2].lon, before.station[2].lon);

    // 1 at (256, 256): station 1 in the middle of the area; the terrain stays loaded.
    rec.inputAnswer = QStringLiteral("1");
    form.Image1MouseUp(Qt::RightButton, QPoint(256, 256));
    const double lat = form.initialData.station[1].lat, lon = form.initialData.station[1].lon;
    QVERIFY(std::abs(lat - (a.visibleNorth + a.visibleSouth) / 2) < 1e-12);
    QVERIFY(std::abs(lon - (a.visibleWest + a.visibleEast) / 2) < 1e-12);
    QCOMPARE(form.Edit7->text(), QString::fromStdString(formatGeneral(lat, 15)));
    QCOMPARE(form.Edit15->text(), QString::fromStdString(formatGeneral(lon, 15)));
    QVERIFY(loadedState(form));
    QVERIFY(!form.Image1->isHidden());
    // The station mark is drawn at the middle of the picture.
    QCOMPARE(form.Image1->picture().pixelColor(256, 259), QColor(255, 0, 0));
}

void TestFormTerrain::placingOnTheMap() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    const QPoint px(100, 400);
    const GeoPoint g = form.MapView1->pixelToPosition(QPointF(px));

    rec.inputAnswer = QStringLiteral("2");
    form.MapView1MouseUp(Qt::RightButton, px);
    QCOMPARE(form.Edit8->text(), QString::fromStdString(formatGeneral(g.latDeg, 15)));
    QCOMPARE(form.Edit16->text(), QString::fromStdString(formatGeneral(g.lonDeg, 15)));
    QCOMPARE(form.initialData.station[2].lat, parseLenient(formatGeneral(g.latDeg, 15)));
    // "Очистить всё" followed: recentred, load needed again, markers and path redrawn.
    QVERIFY(noTerrainState(form));
    QCOMPARE(form.MapView1->overlays().markerCount(), 2);
    QCOMPARE(form.MapView1->overlays().lineCount(), 1);
    const GeoPoint c = form.MapView1->center();
    QVERIFY(std::abs(c.latDeg - (53.497 + form.initialData.station[2].lat) / 2) < 1e-6);

    // Not a number, through the mouse: the general error box, nothing moves.
    const double lat2 = form.initialData.station[2].lat;
    rec.inputAnswer = QStringLiteral("abc");
    QTest::mouseClick(form.MapView1, Qt::RightButton, {}, px);
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY(rec.errors[0].contains("abc"));
    QCOMPARE(form.initialData.station[2].lat, lat2);
    rec.errors.clear();

    // 3: the message, then the reset as well.
    QVERIFY(load(form));
    rec.inputAnswer = QStringLiteral("3");
    form.MapView1MouseUp(Qt::RightButton, px);
    QCOMPARE(rec.messages, QStringList{QStringLiteral("Номер должен быть 1 или 2")});
    QVERIFY(noTerrainState(form));
    QVERIFY(rec.errors.isEmpty());
}

QTEST_MAIN(TestFormTerrain)
#include "tst_form1_terrain.moc"
