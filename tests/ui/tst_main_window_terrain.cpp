// Loading terrain into the window, the window states through load, pan, zoom
// and reset, the cursor read-outs and placing stations with the right button.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/numbers.hpp"
#include "ui/window_test_util.hpp"
#include "ui/map/picture_view.hpp"

using namespace lks;
using namespace lks::windowtest;

namespace {

// Two synthetic tiles under the test link: heights rising to the north-east.
void addTiles(testtiles::GeoDataDir& geo) {
    // The western tile has k = 0 and the eastern one k = 1. The 60 * k term makes the heights meet
    // at 28° E: column 1200 of the western tile adds 1200 / 20 = 60, as much as column 0 of the
    // eastern one.
    for (int k = 0; k < 2; ++k) {
        const std::string tile = k == 0 ? "N53E027" : "N53E028";
        // Row 0 is the northern edge, so the south-west corner (1200, 0) is 100 m and the
        // north-west corner (0, 0) is 220 m. No sample is below 100, which lets the tests tell
        // loaded terrain from the 0 of an emptied view.
        geo.addTerrain(tile, [k](int row, int col) { return std::int16_t(100 + (1200 - row) / 10 + col / 20 + 60 * k); });
        geo.addLandCover(tile, std::vector<std::uint8_t>(121 * 121, std::uint8_t(k == 0 ? 5 : 11)));
    }
}

// Both state checks want all five controls to agree. A half-switched window therefore fails this
// one and noTerrainState() alike, so neither can be replaced by negating the other.
bool loadedState(const MainWindow& f) {
    return !page(f).loadButton()->isEnabled() && page(f).runButton()->isEnabled() && page(f).heightMapCheck()->isEnabled() &&
           page(f).zoneCheck(1)->isEnabled() && page(f).zoneCheck(2)->isEnabled();
}
bool noTerrainState(const MainWindow& f) {
    return page(f).loadButton()->isEnabled() && !page(f).runButton()->isEnabled() && !page(f).heightMapCheck()->isEnabled() &&
           !page(f).zoneCheck(1)->isEnabled() && !page(f).zoneCheck(2)->isEnabled();
}

// The sign becomes a hemisphere letter and exactly zero gets none: with "N" and "S", -3.5 gives
// "3.500000° S" and 0 gives "0.000000°".
QString deg(double v, const char* pos, const char* neg) {
    return QString::number(std::abs(v), 'f', 6) + QChar(0x00B0) + (v > 0 ? QString(" ") + pos : v < 0 ? QString(" ") + neg : QString());
}

}  // namespace

// The tests mostly call the window's handlers directly and then compare the widgets with
// session(), so they check that what is shown and what is stored change together.
class TestMainWindowTerrain : public QObject {
    Q_OBJECT
private slots:
    // A new window and recorder for every test.
    void init() { fixture_.start(); }
    // Qt Test runs this after each test function, also when a failed check has returned early from
    // it, so one failure does not leave its window to the next test.
    void cleanup() { fixture_.end(); }
    void statesThroughLoadPanZoomReset();
    void brokenArchiveLeavesNoTerrainState();
    void missingTilesAreNamed();
    void readOuts();
    void placingOnThePicture();
    void placingOnTheMap();

private:
    WindowFixture fixture_;
};

void TestMainWindowTerrain::statesThroughLoadPanZoomReset() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(noTerrainState(form));
    // The handler is called directly because the disabled button would pass no click on; it has to
    // refuse by itself.
    form.onRun();  // nothing to run on
    QVERIFY(!form.busy());

    QVERIFY(load(form));
    QVERIFY(rec.messages.isEmpty() && rec.errors.isEmpty());
    QVERIFY(loadedState(form));
    // isVisibleTo() asks whether the label would show if the group did, so the answer does not
    // depend on the group itself being on screen.
    QVERIFY(page(form).heightReadout()->isVisibleTo(page(form).readoutGroup()) && page(form).landCoverReadout()->isVisibleTo(page(form).readoutGroup()));
    QVERIFY(form.session().heightGrid->viewHeightAt(256, 256) > 100);

    // Pan: load again; the ticks and the zone margins stay, heights and names go.
    page(form).zoneCheck(1)->setChecked(true);
    // Margins are written by hand instead of running a calculation. They must be non-zero, or the
    // later check that a zoom clears them would prove nothing.
    form.session().zoneGrid.zoneMargin1.assign(kZoneNodes * kZoneNodes, 4.0);
    // Only the map view is moved; the window has to notice the change and drop the terrain without
    // being called.
    page(form).mapView()->setCenter(53.52, 28.02);
    QVERIFY(noTerrainState(form));
    QVERIFY(page(form).zoneCheck(1)->isChecked());
    QCOMPARE(form.session().heightGrid->viewHeightAt(256, 256), std::int16_t(0));
    QVERIFY(form.session().heightGrid->viewLandCoverName(256, 256).empty());
    QCOMPARE(form.session().zoneGrid.zoneMargin1[100], 4.0);
    QCOMPARE(form.session().initialData.mapZoom, 10);

    // Load unticks; zoom clears the margins and remembers the zoom.
    QVERIFY(load(form));
    QVERIFY(loadedState(form));
    QVERIFY(!page(form).zoneCheck(1)->isChecked());
    page(form).zoneCheck(2)->setChecked(true);
    page(form).mapView()->setZoom(11);
    QVERIFY(noTerrainState(form));
    QVERIFY(page(form).zoneCheck(2)->isChecked());
    QCOMPARE(form.session().zoneGrid.zoneMargin1[100], 0.0);
    QCOMPARE(form.session().initialData.mapZoom, 11);

    // Reset: no terrain, unticked, recentred between the stations at the remembered zoom.
    QVERIFY(load(form));
    // The last load cleared the ticks, so one is set again to give the reset something to undo.
    page(form).heightMapCheck()->setChecked(true);
    form.onClearAll();
    QVERIFY(noTerrainState(form));
    for (QCheckBox* c : {page(form).heightMapCheck(), page(form).zoneCheck(1), page(form).zoneCheck(2)}) QVERIFY(!c->isChecked());
    // The zoom stays at the 11 set above and does not fall back to the 10 the link was shown with.
    QCOMPARE(page(form).mapView()->zoom(), 11);
    const GeoPoint c = page(form).mapView()->center();
    // The expected centre is the mean of the two stations: 53.51° N, 27.9975° E.
    QVERIFY(std::abs(c.latDeg - (53.497 + 53.523) / 2) < 1e-6);
    QVERIFY(std::abs(c.lonDeg - (27.795 + 28.2) / 2) < 1e-6);
    // One marker per station and one line between them. Exact counts also show that redrawing
    // replaces the old overlays instead of adding to them.
    QCOMPARE(page(form).mapView()->overlays().markerCount(), 2);
    QCOMPARE(page(form).mapView()->overlays().lineCount(), 1);
}

void TestMainWindowTerrain::brokenArchiveLeavesNoTerrainState() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    // Taken before the pan below, so the later comparisons show that neither the pan nor a failed
    // load puts another grid in its place.
    const auto loaded = form.session().heightGrid;

    // The bytes do not begin with the "PK" signature of a zip archive, so the tile is present but
    // unreadable. That is an error, unlike an absent tile, which missingTilesAreNamed() expects to
    // load.
    geo.writeRaw("SRTM3/N53E028.hgt.zip", std::vector<std::uint8_t>(5000, 0x5A));
    // The pan brings back the no-terrain state first; the failed load then has to leave it that
    // way.
    page(form).mapView()->setCenter(53.52, 28.0);
    QVERIFY(!load(form));
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY2(rec.errors[0].contains("N53E028"), qPrintable(rec.errors[0]));
    QVERIFY(noTerrainState(form));
    QCOMPARE(form.session().heightGrid, loaded);  // the grid of the last good load stays
    QVERIFY(!form.busy());

    // An area of too many tiles is refused the same way, before anything is read.
    page(form).mapView()->setZoom(4);
    // At zoom 4 the world is 256 * 16 = 4096 pixels wide, so the 512-pixel view spans 45° of
    // longitude, at one degree per tile.
    QVERIFY(!load(form));
    QCOMPARE(rec.errors.size(), 2);
    QVERIFY(noTerrainState(form));
    QCOMPARE(form.session().heightGrid, loaded);
}

void TestMainWindowTerrain::missingTilesAreNamed() {
    testtiles::GeoDataDir geo;  // empty: no SRTM3, no LCV
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    // Absent tiles do not fail the load. They are gathered into a single message, which also
    // mentions sea level and water.
    QVERIFY(load(form));
    QVERIFY(loadedState(form));
    QCOMPARE(rec.messages.size(), 1);
    const QString& m = rec.messages[0];
    QVERIFY2(m.contains("N53E027, N53E028") && m.contains(QStringLiteral("уровень моря")) &&
                 m.contains(QStringLiteral("водной")),
             qPrintable(m));
    QCOMPARE(form.session().lastLoad.missingTerrain.size(), std::size_t(2));
}

void TestMainWindowTerrain::readOuts() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());

    const QPoint px(256, 256);
    // The position is taken from the view itself, so station 1 can be put exactly under the cursor
    // and its distance reads a plain 0.
    const GeoPoint g = page(form).mapView()->pixelToPosition(QPointF(px));
    // Station 1 right under the cursor, station 2 one degree north of it.
    form.session().initialData.station[1].lat = g.latDeg;
    form.session().initialData.station[1].lon = g.lonDeg;
    form.session().initialData.station[2].lat = g.latDeg + 1;
    form.session().initialData.station[2].lon = g.lonDeg;
    // Nodes lie 8 pixels apart and are stored row by row, so pixel 256 reads node 256 / 8 = 32.
    // Pixel 511 gives 63.875, which rounds up to node 64.
    form.session().zoneGrid.zoneMargin1[32 * kZoneNodes + 32] = 5.25;
    form.session().zoneGrid.zoneMargin2[64 * kZoneNodes + 64] = 2.25;

    // Before a load: heights 0 and no class names, distances correct.
    form.onMapMouseMove(px);
    QCOMPARE(page(form).latReadout()->text(), QStringLiteral("Широта: ") + deg(g.latDeg, "N", "S"));
    QCOMPARE(page(form).lonReadout()->text(), QStringLiteral("Долгота: ") + deg(g.lonDeg, "E", "W"));
    QCOMPARE(page(form).heightReadout()->text(), QStringLiteral("Высота, м: 0"));
    QCOMPARE(page(form).landCoverReadout()->text(), QString());
    QCOMPARE(page(form).distanceReadout(1)->text(), QStringLiteral("Расстояние от ст. 1: 0 км"));
    QCOMPARE(page(form).distanceReadout(2)->text(), QStringLiteral("Расстояние от ст. 2: 111.3 км"));  // 6378.137 km · π/180
    // 5.25 and 2.25 are exact in binary, so they are true ties: rounding half away from zero would
    // show 5.3 and 2.3 instead of 5.2 and 2.2.
    QCOMPARE(page(form).marginReadout(1)->text(), QStringLiteral("Запас от ст. 1: 5.2 дБ"));         // 5.25 to even
    // Only node (64, 64) of the second grid was set, so the middle still reads 0, written without
    // a decimal.
    QCOMPARE(page(form).marginReadout(2)->text(), QStringLiteral("Запас от ст. 2: 0 дБ"));

    // The margins set above have to survive this load, as the read-outs below still expect them.
    QVERIFY(load(form));
    form.onMapMouseMove(px);
    const int h = form.session().heightGrid->viewHeightAt(256, 256);
    QVERIFY(h > 100);
    QCOMPARE(page(form).heightReadout()->text(), QStringLiteral("Высота, м: %1").arg(h));
    QCOMPARE(page(form).landCoverReadout()->text(), QStringLiteral("Смешанный лес"));  // class 5 of the western tile
    // The last pixel uses node (64, 64); beyond the view nothing changes.
    form.onMapMouseMove(QPoint(511, 511));
    QCOMPARE(page(form).marginReadout(2)->text(), QStringLiteral("Запас от ст. 2: 2.2 дБ"));
    const QString before = page(form).latReadout()->text();
    // The last accepted position was in row 511. Row 100 has another latitude, so the text would
    // change if either of these moves were taken.
    form.onMapMouseMove(QPoint(513, 100));
    form.onMapMouseMove(QPoint(-1, 100));
    QCOMPARE(page(form).latReadout()->text(), before);
    // Over the picture the height reads differently.
    form.onHeightMapMouseMove(QPoint(256, 256));
    QCOMPARE(page(form).heightReadout()->text(), QStringLiteral("Высота : %1 м").arg(h));
    QCOMPARE(page(form).marginReadout(1)->text(), QStringLiteral("Запас от ст. 1: 5.2 дБ"));
}

void TestMainWindowTerrain::placingOnThePicture() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    form.showHeightMap();
    const VisibleArea a = form.session().heightGrid->area;
    // A copy by value, so it keeps the old coordinates while the session's own change.
    const InitialData before = form.session().initialData;

    // Left and middle buttons ask nothing; cancel, "abc" and 3 move nothing.
    form.onHeightMapMouseUp(Qt::LeftButton, QPoint(256, 256));
    form.onHeightMapMouseUp(Qt::MiddleButton, QPoint(256, 256));
    QVERIFY(rec.inputs.isEmpty());
    // No answer at all stands for a cancelled dialog. The question is still recorded, as title and
    // prompt joined by "|".
    rec.inputAnswer.reset();
    form.onHeightMapMouseUp(Qt::RightButton, QPoint(256, 256));
    QCOMPARE(rec.inputs, QStringList{QStringLiteral("Номер узла|Введите номер")});
    rec.inputAnswer = QStringLiteral("abc");
    // Text that is no number is reported through command(), which turns it into one recorded
    // error. The real click in placingOnTheMap() needs no such wrapper.
    form.command([&] { form.onHeightMapMouseUp(Qt::RightButton, QPoint(256, 256)); });
    QCOMPARE(rec.errors.size(), 1);
    rec.inputAnswer = QStringLiteral("3");
    form.onHeightMapMouseUp(Qt::RightButton, QPoint(256, 256));
    QCOMPARE(rec.messages, QStringList{QStringLiteral("Номер должен быть 1 или 2")});
    QCOMPARE(form.session().initialData.station[1].lat, before.station[1].lat);
    QCOMPARE(form.session().initialData.station[2].lon, before.station[2].lon);

    // 1 at (256, 256): station 1 in the middle of the area; the terrain stays loaded.
    rec.inputAnswer = QStringLiteral("1");
    form.onHeightMapMouseUp(Qt::RightButton, QPoint(256, 256));
    const double lat = form.session().initialData.station[1].lat, lon = form.session().initialData.station[1].lon;
    // The middle row is the plain mean of the north and south edges, because the picture is linear
    // in latitude. On the Mercator map the middle row would miss that mean by far more than 1e-12.
    QVERIFY(std::abs(lat - (a.visibleNorth + a.visibleSouth) / 2) < 1e-12);
    QVERIFY(std::abs(lon - (a.visibleWest + a.visibleEast) / 2) < 1e-12);
    QCOMPARE(page(form).latEdit(1)->text(), QString::fromStdString(formatGeneral(lat, 15)));
    QCOMPARE(page(form).lonEdit(1)->text(), QString::fromStdString(formatGeneral(lon, 15)));
    // Placing on the picture keeps the terrain, whereas placing on the map ends in a reset.
    QVERIFY(loadedState(form));
    QVERIFY(!page(form).heightMapView()->isHidden());
    QVERIFY(page(form).mapView()->isHidden());  // covered, so no key moves it
    // The station mark is drawn at the middle of the picture.
    QCOMPARE(page(form).heightMapView()->picture().pixelColor(256, 259), QColor(255, 0, 0));
}

void TestMainWindowTerrain::placingOnTheMap() {
    testtiles::GeoDataDir geo;
    addTiles(geo);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    const QPoint px(100, 400);
    // Must be read before the station is placed: the reset that follows recentres the map, and the
    // same pixel then means another position.
    const GeoPoint g = page(form).mapView()->pixelToPosition(QPointF(px));

    rec.inputAnswer = QStringLiteral("2");
    form.onMapMouseUp(Qt::RightButton, px);
    QCOMPARE(page(form).latEdit(2)->text(), QString::fromStdString(formatGeneral(g.latDeg, 15)));
    QCOMPARE(page(form).lonEdit(2)->text(), QString::fromStdString(formatGeneral(g.lonDeg, 15)));
    // The station holds the value parsed back from the 15-digit text in the edit field, not the
    // raw double, so the expected value makes the same round trip.
    QCOMPARE(form.session().initialData.station[2].lat, parseLenient(formatGeneral(g.latDeg, 15)));
    // "Очистить всё" followed: recentred, load needed again, markers and path redrawn.
    QVERIFY(noTerrainState(form));
    QCOMPARE(page(form).mapView()->overlays().markerCount(), 2);
    QCOMPARE(page(form).mapView()->overlays().lineCount(), 1);
    const GeoPoint c = page(form).mapView()->center();
    // Station 1 kept its 53.497°, so the new centre lies halfway between it and the station just
    // placed.
    QVERIFY(std::abs(c.latDeg - (53.497 + form.session().initialData.station[2].lat) / 2) < 1e-6);

    // Not a number, through the mouse: the general error box, nothing moves.
    const double lat2 = form.session().initialData.station[2].lat;
    rec.inputAnswer = QStringLiteral("abc");
    // A real click goes through the map view's own events, so this also covers the connection from
    // the view to the window.
    QTest::mouseClick(page(form).mapView(), Qt::RightButton, {}, px);
    QCOMPARE(rec.errors.size(), 1);
    QVERIFY(rec.errors[0].contains("abc"));
    QCOMPARE(form.session().initialData.station[2].lat, lat2);
    // Emptied so that the check at the end speaks for the next case alone.
    rec.errors.clear();

    // 3: the message, then the reset as well.
    QVERIFY(load(form));
    rec.inputAnswer = QStringLiteral("3");
    form.onMapMouseUp(Qt::RightButton, px);
    QCOMPARE(rec.messages, QStringList{QStringLiteral("Номер должен быть 1 или 2")});
    QVERIFY(noTerrainState(form));
    QVERIFY(rec.errors.isEmpty());
}

// Supplies main() with a QApplication, which widgets need. The .moc include has to follow because
// the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestMainWindowTerrain)
#include "tst_main_window_terrain.moc"
