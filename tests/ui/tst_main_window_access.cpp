// The window as assistive technology and the keyboard meet it: every output
// readable with its value, labelled boxes, described pictures, the map moved
// and the stations placed without the mouse, the focus back after a box.
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChartView>

#include "ui/cursor_readouts.hpp"
#include "ui/map/map_view.hpp"
#include "ui/map/picture_view.hpp"
#include "ui/results_panel.hpp"
#include "ui/window_test_util.hpp"

using namespace lks;
using namespace lks::windowtest;

namespace {

// An object without an accessible interface gives the marker text, not a crash, so a failed
// comparison prints what was wrong.
QString accessibleText(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(o);
    return ai ? ai->text(t) : QStringLiteral("<no interface>");
}

// Results as large as a run can make them (a 4500 km link over NaN-free fields).
LinkResults wideResults() {
    // In the paired fields the first number belongs to the direction 1->2 and the second to 2->1,
    // as the fixed texts in resultsReadWithTheirValues show. The figures only have to be wide;
    // nothing here is calculated.
    LinkResults r;
    r.pathLengthKm = 4514.26;
    r.azimuthDeg = {359, 179};
    r.elevationDeg = -22.5;
    r.potential12 = r.potential21 = 230;
    r.overlapPct = {100, 100};
    // Half the path for each end: 4514.26 / 2 = 2257.13.
    r.overlapDistKm = {2257.13, 2257.13};
    r.freeSpaceLossDb = {219.1, 219.1};
    r.diffractionLossDb = {3409.2, 3409.2};
    r.vegetationLossDb = {25.5, 25.5};
    r.fadingDb = {40.1, 40.1};
    r.atmosphereDb = {12.3, 12.3};
    r.totalLossDb = {3658.4, 3658.4};
    // The first margin is potential12 less the first total loss: 230 - 3658.4 = -3428.4. The
    // second is a figure of its own and does not follow from 230 and 3658.4 in the same way.
    r.marginDb = {-3428.4, -3915.1};
    r.rssiDbm = {-3528.4, -3515.1};
    return r;
}

}  // namespace

// Most tests drive the window that init() has just made, so data or focus left by one test cannot
// reach the next; Qt Test repeats init() and cleanup() for each data row too. The exceptions are
// mapMovesWithTheKeyboard, which works on a MapView of its own, and focusBackAfterAMessageBox,
// which builds a new window for each of its two cases.
class TestMainWindowAccess : public QObject {
    Q_OBJECT
private slots:
    // A new window and recorder for every test.
    void init() { fixture_.start(); }
    void cleanup() { fixture_.end(); }
    void resultsReadWithTheirValues();
    void resultColumnsHoldTheWidestValues();
    void readoutsReadAsTheyShow();
    void seasonAndPolarisationLabelled();
    void picturesDescribed();
    void mapMovesWithTheKeyboard_data();
    void mapMovesWithTheKeyboard();
    void stationPlacedAtTheMapCentre_data();
    void stationPlacedAtTheMapCentre();
    void longitudeShowsItsSign();
    void focusBackAfterAMessageBox();
    void commandButtonsShowTheFocus();

private:
    WindowFixture fixture_;
};

// The 29 result labels: name = caption, direction and the value shown; the
// caption alone when cleared (no stale value left behind).
void TestMainWindowAccess::resultsReadWithTheirValues() {
    MainWindow& form = fixture_.window();
    // The entries hold pointers to the labels, so the loops below read the text as it is at that
    // moment, first after showResults and later after clearResults.
    const auto& values = page(form).resultsPanel()->values();
    // The loops check only what the list holds. The fixed count makes the test fail when a label
    // drops out of it.
    QCOMPARE(values.size(), std::size_t(29));
    page(form).resultsPanel()->showResults(wideResults());
    for (const ResultsPanel::Value& v : values) {
        // Without this an empty label could still match below, as "caption: " with nothing after
        // it.
        QVERIFY2(!v.label->text().isEmpty(), qPrintable(v.label->objectName()));
        QCOMPARE(accessibleText(v.label, QAccessible::Name), v.caption + QStringLiteral(": ") + v.label->text());
    }
    // Whole texts written out by hand. The loop above builds its expectation from the entry's own
    // caption, so it cannot tell a wrong caption or direction from a right one.
    QCOMPARE(accessibleText(form.resultLabel("Label8"), QAccessible::Name), QStringLiteral("Запас, дБ 1->2: -3428.4"));
    QCOMPARE(accessibleText(form.resultLabel("Label76"), QAccessible::Name), QStringLiteral("RSSI, дБ 2->1: -3515.1"));
    form.clearResults();
    // The ": " has to go together with the value; a name still ending in the separator fails here.
    for (const ResultsPanel::Value& v : values) QCOMPARE(accessibleText(v.label, QAccessible::Name), v.caption);
}

// "-3428.4" in the bold of the margin row fits its column with room to spare
// before the next one.
void TestMainWindowAccess::resultColumnsHoldTheWidestValues() {
    MainWindow& form = fixture_.window();
    page(form).resultsPanel()->showResults(wideResults());
    QLabel* left = form.resultLabel("Label8");
    QLabel* right = form.resultLabel("Label9");
    QVERIFY(left && right);
    for (const ResultsPanel::Value& v : page(form).resultsPanel()->values()) {
        // The same seven characters are measured for all the labels, whatever they show now, each
        // in its own font, so a bold label needs more room than a plain one. The 4 pixels are the
        // spare room.
        const int needed = QFontMetrics(v.label->font()).horizontalAdvance(QStringLiteral("-3428.4")) + 4;
        QVERIFY2(needed <= v.label->width(), qPrintable(v.label->objectName() + " " + QString::number(needed)));
        // A widget's geometry is given in its parent's coordinates and rect() in the widget's own,
        // so the two compare directly for a label placed in the result group.
        QVERIFY2(page(form).resultGroup()->rect().contains(v.label->geometry()), qPrintable(v.label->objectName()));
    }
    // QRect::right() is the last column inside the rectangle: a label at x = 10 and 50 wide ends
    // at 59. A neighbour starting at 60 therefore passes, and one starting at 59 fails.
    QVERIFY(left->geometry().right() < right->geometry().left());
}

// The 8 read-outs: the line as it shows is the name, the caption the description.
void TestMainWindowAccess::readoutsReadAsTheyShow() {
    MainWindow& form = fixture_.window();
    form.session().initialData = link27km();
    form.showInitialData();
    form.clearAll();
    // The handler is called directly with a point, so the test depends neither on a real pointer
    // nor on the window being shown.
    form.onMapMouseMove(QPoint(200, 300));
    CursorReadouts* r = page(form).readouts();
    // The arrays are indexed by station number, 1 and 2. The captions are written out here because
    // they are what the description, or the name of an empty line, is compared with.
    const QList<QPair<QLabel*, QString>> lines = {
        {r->latitude, "Широта курсора"},           {r->longitude, "Долгота курсора"},
        {r->height, "Высота под курсором"},        {r->landCover, "Покров под курсором"},
        {r->distance[1], "Расстояние от станции 1"}, {r->distance[2], "Расстояние от станции 2"},
        {r->margin[1], "Запас от станции 1"},      {r->margin[2], "Запас от станции 2"},
    };
    for (const auto& [label, caption] : lines) {
        // Land cover says nothing before a load.
        QVERIFY2(label == r->landCover || !label->text().isEmpty(), qPrintable(caption));
        // An empty line has no text to serve as its name, so the caption takes that place and the
        // description is not checked.
        if (label->text().isEmpty()) {
            QCOMPARE(accessibleText(label, QAccessible::Name), caption);
            continue;
        }
        QCOMPARE(accessibleText(label, QAccessible::Name), label->text());
        QCOMPARE(accessibleText(label, QAccessible::Description), caption);
    }
    // A fixed beginning, since the loop only compares the name with the label's own text and would
    // accept any wording.
    QVERIFY(accessibleText(r->latitude, QAccessible::Name).startsWith(QStringLiteral("Широта: ")));
    // The second move shows that the name follows the label when its text changes and was not set
    // just once. Only the y coordinate matters for the latitude, and it goes from 300 to 100.
    form.onMapMouseMove(QPoint(300, 100));
    QCOMPARE(accessibleText(r->latitude, QAccessible::Name), r->latitude->text());
}

// A screen reader reads the caption that labels a combo box before its value.
void TestMainWindowAccess::seasonAndPolarisationLabelled() {
    MainWindow& form = fixture_.window();
    // Pairs of a box and the caption expected to label it. The list lives for the whole loop, so
    // the references to its elements stay valid.
    for (const auto& [box, caption] : {std::pair{page(form).seasonBox(), QStringLiteral("Сезон")},
                                       std::pair{page(form).polarizationBox(), QStringLiteral("Поляризация")}}) {
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(box);
        QVERIFY(ai);
        QStringList labels;
        // The names of all labelling objects are collected before the check, so that a failure
        // prints which captions the box does have.
        for (const auto& [other, relation] : ai->relations(QAccessible::Label)) labels << other->text(QAccessible::Name);
        QVERIFY2(labels.contains(caption), qPrintable(labels.join(", ")));
    }
}

// Two halves: first the descriptions of a window with a link but no run, then those after a real
// load and run. Only the second half needs terrain data.
void TestMainWindowAccess::picturesDescribed() {
    MainWindow& form = fixture_.window();
    form.session().initialData = link27km();
    form.showInitialData();
    form.clearAll();
    QVERIFY(accessibleText(page(form).profileChart(), QAccessible::Description).contains(QStringLiteral("нет расчета")));
    QVERIFY(accessibleText(page(form).marginChart(), QAccessible::Description).contains(QStringLiteral("нет расчета")));
    const QString map = accessibleText(page(form).mapView(), QAccessible::Description);
    // The position of station 1 in link27km, with six decimals and the hemisphere as a letter.
    QVERIFY2(map.contains(QStringLiteral("Станция 1: 53.497000° N, 27.795000° E")), qPrintable(map));
    // Accepts 26.0 to 27.9 with exactly one decimal, so a small change in how the distance is
    // worked out does not break the test.
    QVERIFY2(map.contains(QRegularExpression(QStringLiteral("Длина трассы 2[67]\\.\\d км"))), qPrintable(map));
    // A chart view draws in its viewport, which is a widget of its own and can be met separately
    // by assistive technology. It needs a name besides the description on the view.
    QVERIFY(!accessibleText(page(form).profileChart()->viewport(), QAccessible::Name).isEmpty());
    QVERIFY(!accessibleText(page(form).marginChart()->viewport(), QAccessible::Name).isEmpty());
    QVERIFY(!accessibleText(form.centralWidget(), QAccessible::Name).isEmpty());

    // The skip stands here and not at the top, so that the checks above run on a machine without
    // terrain data as well.
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    DialogRecorder& rec = fixture_.recorder();
    showLink(form, link27km(), geo.path());
    page(form).mapView()->setActive(false);
    // The order matters: the run works on the terrain that the load brings in.
    QVERIFY(load(form));
    QVERIFY(run(form));
    const QString profile = accessibleText(page(form).profileChart(), QAccessible::Description);
    // The length is taken from the label of the results panel, so the description has to give the
    // same figure with the same rounding.
    QVERIFY2(profile.contains(QStringLiteral("длиной ") + form.resultLabel("Label30")->text() + QStringLiteral(" км")),
             qPrintable(profile));
    QVERIFY2(profile.contains(QStringLiteral("Наивысшая точка")), qPrintable(profile));
    QVERIFY2(profile.contains(QStringLiteral("Наименьший просвет")), qPrintable(profile));
    const QString margin = accessibleText(page(form).marginChart(), QAccessible::Description);
    QVERIFY2(margin.contains(QStringLiteral("1->2: от ")) && margin.contains(QStringLiteral("2->1: от ")),
             qPrintable(margin));
}

// Only the direction of a move is fixed here, as a sign: Left lowers the longitude (-1), Up raises
// the latitude (1). How far one key press goes is left open.
void TestMainWindowAccess::mapMovesWithTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("dx");  // sign of the change of longitude
    QTest::addColumn<int>("dy");  // sign of the change of latitude
    QTest::addColumn<int>("dzoom");
    QTest::newRow("left") << int(Qt::Key_Left) << -1 << 0 << 0;
    QTest::newRow("right") << int(Qt::Key_Right) << 1 << 0 << 0;
    QTest::newRow("up") << int(Qt::Key_Up) << 0 << 1 << 0;
    QTest::newRow("down") << int(Qt::Key_Down) << 0 << -1 << 0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << 0 << 0 << 1;
    QTest::newRow("equal (+ without Shift)") << int(Qt::Key_Equal) << 0 << 0 << 1;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << 0 << -1;
}

void TestMainWindowAccess::mapMovesWithTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, dzoom);
    MapView view;
    // The size makes (256, 256) the middle of the view, the pixel read before and after the key.
    view.resize(512, 512);
    view.setActive(false);
    view.setZoom(10);
    view.setCenter(53.5, 28.0);
    const GeoPoint before = view.pixelToPosition(QPointF(256, 256));
    // The key is sent straight to the view, which is never shown here and needs no focus.
    QTest::keyClick(&view, Qt::Key(key));
    const GeoPoint after = view.pixelToPosition(QPointF(256, 256));
    QCOMPARE(view.zoom(), 10 + dzoom);
    // A change under 1e-9 degrees counts as none, so rounding in the pixel conversion does not
    // look like a move. A longitude going from 28.0 to 27.9 gives -1.
    auto sign = [](double d) { return std::abs(d) < 1e-9 ? 0 : (d > 0 ? 1 : -1); };
    QCOMPARE(sign(after.lonDeg - before.lonDeg), dx);
    QCOMPARE(sign(after.latDeg - before.latDeg), dy);
}

void TestMainWindowAccess::stationPlacedAtTheMapCentre_data() {
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("item");
    QTest::newRow("station 1") << 1 << QStringLiteral("MenuItemStation1");
    QTest::newRow("station 2") << 2 << QStringLiteral("MenuItemStation2");
}

void TestMainWindowAccess::stationPlacedAtTheMapCentre() {
    QFETCH(int, station);
    QFETCH(QString, item);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    form.session().initialData = link27km();
    form.showInitialData();
    form.clearAll();
    page(form).mapView()->setActive(false);
    page(form).mapView()->setCenter(53.7, 27.9);
    // The expected position is read back from the middle pixel, not taken as 53.7 and 27.9, so it
    // includes any rounding the view applies to its centre.
    const GeoPoint centre = page(form).mapView()->pixelToPosition(QPointF(256, 256));
    // 3 - station is the other station: 2 for 1, and 1 for 2. It is a copy, taken before the
    // action runs, so it keeps the old position.
    const StationParams other = form.session().initialData.station[3 - station];
    form.findChild<QAction*>(item)->trigger();
    QCOMPARE(form.session().initialData.station[station].lat, centre.latDeg);
    QCOMPARE(form.session().initialData.station[station].lon, centre.lonDeg);
    // QCOMPARE takes two doubles as equal only within about one part in 10^12, so the text has to
    // give the latitude practically unrounded.
    QCOMPARE(page(form).latEdit(station)->text().toDouble(), centre.latDeg);
    QCOMPARE(form.session().initialData.station[3 - station].lat, other.lat);
    QVERIFY(rec.inputs.isEmpty());  // no question asked: the item says which station
}

// "-179.950000" in its narrow field shows from its sign.
void TestMainWindowAccess::longitudeShowsItsSign() {
    MainWindow& form = fixture_.window();
    form.session().initialData.station[1].lon = -179.95;
    form.session().initialData.station[2].lon = 179.95;
    form.showInitialData();
    QCOMPARE(page(form).lonEdit(1)->text(), QStringLiteral("-179.950000"));
    // QLineEdit scrolls to keep its cursor in sight, and setText leaves the cursor at the end. In
    // a field too narrow for the text the sign would then be cut off, so the cursor has to be back
    // at 0.
    for (QLineEdit* e : {page(form).lonEdit(1), page(form).lonEdit(2), page(form).latEdit(1), page(form).freqEdit(1)})
        QCOMPARE(e->cursorPosition(), 0);
}

// After a box the focus is where it was, so that the keyboard goes on there.
// After a message box the focus is back in the field it was in, also when
// the box follows a file dialog (as "Сохранить отчет" does) that has just
// closed and left the window not yet active again.
void TestMainWindowAccess::focusBackAfterAMessageBox() {
    for (const bool afterADialog : {false, true}) {
        MainWindow form;
        form.show();
        // A widget gets the keyboard focus only in the active window; without the wait setFocus
        // would be remembered but hasFocus could still be false.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        page(form).freqEdit(2)->setFocus();
        QTRY_VERIFY(page(form).freqEdit(2)->hasFocus());
        if (afterADialog) {
            // A plain window does for the file dialog: it takes the activation and then
            // disappears.
            QWidget fileDialog;
            fileDialog.show();
            QVERIFY(QTest::qWaitForWindowActive(&fileDialog));
            fileDialog.hide();
            // Makes sure the case is really set up. If the field still had the focus, its return
            // after the box would prove nothing.
            QVERIFY(QApplication::focusWidget() != page(form).freqEdit(2));
        }
        bool closed = false;
        // Queued before the box opens, because information() blocks until the box is closed. The
        // timer fires inside the box's own event loop and accepts it there; the flag proves that a
        // message box was really met.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box) {
                box->accept();
                closed = true;
            }
        });
        Prompts().information(&form, QStringLiteral("Проверка"));
        QVERIFY(closed);
        // The window is made active again first, since the field can report the focus only then.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_VERIFY2(page(form).freqEdit(2)->hasFocus(), afterADialog ? "after a dialog" : "alone");
    }
}

// The cyan panel's buttons look different when they have the focus.
void TestMainWindowAccess::commandButtonsShowTheFocus() {
    MainWindow& form = fixture_.window();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (QPushButton* b : {page(form).loadButton(), page(form).clearButton()}) {
        // The focus is put elsewhere at the start of each pass, so the first picture shows the
        // button without it.
        page(form).stationNameEdit(1)->setFocus();
        QTRY_VERIFY(page(form).stationNameEdit(1)->hasFocus());
        const QImage plain = b->grab().toImage();
        // The Tab reason makes this a focus change by keyboard, the case in which a style is
        // expected to show the focus.
        b->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(b->hasFocus());
        const QImage focused = b->grab().toImage();
        // The loop reads both pictures at the same coordinates, so their sizes have to agree
        // first.
        QCOMPARE(focused.size(), plain.size());
        // A closed frame one pixel thick has 2 * (width + height) - 4 pixels, so the limit below
        // is about half of it. For a button of 90 x 25 that is 226 pixels in the frame, and more
        // than 115 have to change.
        int changed = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x) changed += plain.pixel(x, y) != focused.pixel(x, y);
        // A frame round the button, not a dot: a good share of its border.
        QVERIFY2(changed > plain.width() + plain.height(), qPrintable(b->objectName() + " " + QString::number(changed)));
    }
}

// The test class is declared in this .cpp, so the generated .moc has to be included after it;
// otherwise its meta-object code would be missing at link time.
QTEST_MAIN(TestMainWindowAccess)
#include "tst_main_window_access.moc"
