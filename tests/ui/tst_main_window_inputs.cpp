// The window's inputs: validation on leaving a field, SetID/GetID, the
// layout, hints, Tab order, accessible names and Qt's Russian buttons.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtCharts/QChartView>

#include "ui/window_test_util.hpp"
#include "ui/map/picture_view.hpp"
#include "ui/qt_translations.hpp"

using namespace lks;
using namespace lks::windowtest;

// The tests follow the input data both ways between the controls and the session's initialData.
// showInitialData writes the data into the controls, readInitialData reads all of it back, and
// onFieldEdited checks and stores a single field when it is left. Each test, and each data row,
// starts with a new window, so values set in one do not show up in another.
class TestMainWindowInputs : public QObject {
    Q_OBJECT
private slots:
    // A new window and recorder for every test.
    void init() { fixture_.start(); }
    void cleanup() { fixture_.end(); }
    void fieldValidation_data();
    void fieldValidation();
    void leavingAFieldWithTheKeyboard();
    void setIdFormats();
    void getIdReadsEveryControl();
    void layoutAndInitialState();
    void fieldsShowTheirWholeText();
    void hintsAndAccessibleNames();
    void tabOrderReachesEveryField();
    void qtButtonsInRussian();

private:
    WindowFixture fixture_;
};

// "accepted" and "stored" are separate on purpose. A number outside its range is refused, which
// blanks the field, yet it is still stored; a text that is no finite number is refused and stores
// nothing. So "180" for a longitude gives false with 180, while "abc" gives false with the 12345
// set beforehand.
void TestMainWindowInputs::fieldValidation_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stored");
    // The longitude range is open at one end: 180 is refused, while 179.99999 and -180 are taken.
    QTest::newRow("lon 180") << "Edit15" << "180" << false << 180.0;
    QTest::newRow("lon 179.99999") << "Edit16" << "179.99999" << true << 179.99999;
    QTest::newRow("lon -180") << "Edit15" << "-180" << true << -180.0;
    // For the antenna height the lower limit 0 is outside the range and the upper limit 8000 is
    // inside it.
    QTest::newRow("height 0") << "Edit41" << "0" << false << 0.0;
    QTest::newRow("height 8000") << "Edit49" << "8000" << true << 8000.0;
    QTest::newRow("height 8000.5") << "Edit41" << "8000.5" << false << 8000.5;
    QTest::newRow("freq 50") << "Edit39" << "50" << true << 50.0;
    QTest::newRow("freq 0.02") << "Edit46" << "0.02" << false << 0.02;
    // The comma is a decimal separator; what is no finite number is refused
    // and leaves the value as it was (12345), never a silent 0.
    QTest::newRow("lat 40,3") << "Edit7" << "40,3" << true << 40.3;
    QTest::newRow("power 1,5") << "Edit40" << "1,5" << true << 1.5;
    // The comma is read before the range is checked: the text becomes 1.5, which is stored and
    // then refused as too high, while -120.5 in the next row is taken.
    QTest::newRow("sensitivity 1,5") << "Edit44" << "1,5" << false << 1.5;
    QTest::newRow("sensitivity -120,5") << "Edit52" << "-120,5" << true << -120.5;
    QTest::newRow("lat abc") << "Edit7" << "abc" << false << 12345.0;
    QTest::newRow("lat nan") << "Edit8" << "nan" << false << 12345.0;
    QTest::newRow("lon inf") << "Edit15" << "inf" << false << 12345.0;
    QTest::newRow("lon -inf") << "Edit16" << "-inf" << false << 12345.0;
    // 1e300 is still a finite double, so it is stored although far out of range. 1e400 in the next
    // row exceeds what a double can hold and counts as no number, so the old value stays.
    QTest::newRow("lat 1e300") << "Edit7" << "1e300" << false << 1e300;
    QTest::newRow("lat 1e400") << "Edit7" << "1e400" << false << 12345.0;
    // With the commas read as points this is "1.2.3", which is no number. The next row mixes both
    // separators, with the same result.
    QTest::newRow("freq 1,2,3") << "Edit39" << "1,2,3" << false << 12345.0;
    QTest::newRow("gain 1.5,2") << "Edit43" << "1.5,2" << false << 12345.0;
    // A blank field is not an error: it is accepted, stores 0 and keeps its text.
    QTest::newRow("lat blank") << "Edit8" << "  " << true << 0.0;
    QTest::newRow("availability 99.999") << "Edit17" << "99.999" << true << 99.999;
    QTest::newRow("availability 100") << "Edit17" << "100" << false << 100.0;
    QTest::newRow("gain -10") << "Edit51" << "-10" << true << -10.0;
    // The space in front does not stop the number from being read. 83.1 is refused only because
    // the latitude ends at 83.
    QTest::newRow("lat 83.1") << "Edit8" << " 83.1" << false << 83.1;
}

void TestMainWindowInputs::fieldValidation() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, stored);
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    auto* e = form.findChild<QLineEdit*>(edit);
    QVERIFY(e);
    // The table names the controls; the handler and the data are reached through the field's id,
    // so a name without a field stops the test here.
    const auto id = fieldByControl(edit.toStdString());
    QVERIFY(id);
    // A value that no row stores by itself, so finding it afterwards means the edit left the data
    // alone.
    fieldValue(form.session().initialData, *id) = 12345;
    e->setText(text);
    // setText does not count as the user finishing an edit, so the handler is called by hand.
    form.onFieldEdited(*id);
    QCOMPARE(fieldValue(form.session().initialData, *id), stored);
    // An accepted text stays as typed but for the comma, "40,3" becoming "40.3". A refused one is
    // replaced by a single space.
    QCOMPARE(e->text(), accepted ? QString(text).replace(QLatin1Char(','), QLatin1Char('.')) : QStringLiteral(" "));
    // A refused value is shown by the blanked field alone; neither a message nor an error may have
    // come up.
    QVERIFY(rec.messages.isEmpty() && rec.errors.isEmpty());
}

// The same check as in fieldValidation, but reached as a user does it, with typed keys and Tab.
// This also covers the link from losing the focus to the handler.
void TestMainWindowInputs::leavingAFieldWithTheKeyboard() {
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    page(form).freqEdit(1)->setFocus();
    QTRY_VERIFY(page(form).freqEdit(1)->hasFocus());
    page(form).freqEdit(1)->clear();  // a late focus event may drop a selection: start empty
    QTest::keyClicks(page(form).freqEdit(1), "0.02");
    QTest::keyClick(page(form).freqEdit(1), Qt::Key_Tab);
    // Blanked, and the focus comes back without a message.
    QCOMPARE(page(form).freqEdit(1)->text(), QStringLiteral(" "));
    // The refused number is in the data all the same, as in the table of fieldValidation.
    QCOMPARE(form.session().initialData.station[1].freqGHz, 0.02);
    // Waits for the focus, as it may come back only after the Tab has been dealt with.
    QTRY_VERIFY(page(form).freqEdit(1)->hasFocus());
    page(form).freqEdit(1)->clear();  // a late focus event may drop a selection: start empty
    QTest::keyClicks(page(form).freqEdit(1), "0.152");
    QTest::keyClick(page(form).freqEdit(1), Qt::Key_Tab);
    // With a valid value the Tab is no longer held back and goes on to the same field of station
    // 2.
    QTRY_VERIFY(page(form).freqEdit(2)->hasFocus());
    QCOMPARE(form.session().initialData.station[1].freqGHz, 0.152);
    QVERIFY(rec.messages.isEmpty());
}

// Goes from the data to the controls only: the values are set in the session, shown once, and
// compared as text.
void TestMainWindowInputs::setIdFormats() {
    MainWindow& form = fixture_.window();
    form.session().initialData.station[1].lat = 55.1;
    form.session().initialData.station[2].lon = -37.25;
    form.session().initialData.station[1].freqGHz = 0.152;
    form.session().initialData.station[2].antHeightM = 30;
    form.session().initialData.station[1].sensitivityDbm = -97.5;
    form.session().initialData.availabilityPct = 99.99;
    form.session().initialData.season = 1;
    form.session().initialData.polarization = "V";
    form.session().initialData.stationName[1] = "Запад";
    form.showInitialData();
    // Coordinates are filled up to six decimals, 55.1 showing as 55.100000. The other numbers
    // below show just the digits they need, such as 0.152 and 30.
    QCOMPARE(page(form).latEdit(1)->text(), QStringLiteral("55.100000"));
    QCOMPARE(page(form).lonEdit(2)->text(), QStringLiteral("-37.250000"));
    QCOMPARE(page(form).freqEdit(1)->text(), QStringLiteral("0.152"));
    QCOMPARE(page(form).antHeightEdit(2)->text(), QStringLiteral("30"));
    QCOMPARE(page(form).sensitivityEdit(1)->text(), QStringLiteral("-97.5"));
    QCOMPARE(page(form).availabilityEdit()->text(), QStringLiteral("99.99"));
    QCOMPARE(page(form).seasonBox()->currentText(), QStringLiteral("Зима"));
    QCOMPARE(page(form).polarizationBox()->currentText(), QStringLiteral("V"));
    QCOMPARE(page(form).stationNameEdit(1)->text(), QStringLiteral("Запад"));
    // An empty polarization shows "H" and stays empty until GetID (no change handler runs).
    form.session().initialData.polarization = "";
    form.showInitialData();
    QCOMPARE(page(form).polarizationBox()->currentText(), QStringLiteral("H"));
    QCOMPARE(form.session().initialData.polarization, std::string());
}

void TestMainWindowInputs::getIdReadsEveryControl() {
    MainWindow& form = fixture_.window();
    page(form).latEdit(2)->setText("54.5");
    page(form).lonEdit(1)->setText("");
    page(form).sensitivityEdit(2)->setText("-88");
    page(form).availabilityEdit()->setText(" ");
    page(form).stationNameEdit(2)->setText("Восток");
    // No call to readInitialData comes before the checks on season and polarisation below, so a
    // change in either box has to reach the data at once.
    page(form).seasonBox()->setCurrentIndex(1);  // "Зима"
    // A combo box reports a change only when its index really changes. Going to "V" first makes
    // the later step to "H" a real change, whatever the box showed at the start.
    page(form).polarizationBox()->setCurrentIndex(0);  // "V"
    QCOMPARE(form.session().initialData.polarization, std::string("V"));
    page(form).polarizationBox()->setCurrentIndex(1);  // "H"
    QCOMPARE(form.session().initialData.season, std::uint8_t(1));
    QCOMPARE(form.session().initialData.polarization, std::string("H"));
    // The data is now set to differ from the controls, so the values checked after readInitialData
    // can only have come from the controls.
    form.session().initialData.season = 0;
    form.session().initialData.polarization = "V";
    form.session().initialData.station[1].lon = 5;
    form.readInitialData();
    QCOMPARE(form.session().initialData.station[2].lat, 54.5);
    // The empty field replaces the 5 set above with 0.
    QCOMPARE(form.session().initialData.station[1].lon, 0.0);
    // This field was not touched by the test; in a new window it reads as 0.
    QCOMPARE(form.session().initialData.station[1].sensitivityDbm, 0.0);
    QCOMPARE(form.session().initialData.station[2].sensitivityDbm, -88.0);
    QCOMPARE(form.session().initialData.availabilityPct, 0.0);
    QCOMPARE(form.session().initialData.season, std::uint8_t(1));
    QCOMPARE(form.session().initialData.polarization, std::string("H"));
    // Texts still in the fields when the run reads them (no field left yet):
    // a comma reads as the point, a non-number keeps the value and is named.
    page(form).latEdit(1)->setText("40,3");
    page(form).freqEdit(2)->setText("nan");
    // A value to recognise: the "nan" in the field must leave this 7 in place.
    form.session().initialData.station[2].freqGHz = 7;
    // The returned list names the fields that could not be read, by caption and station. "40,3" is
    // missing from it because it reads as 40.3.
    QCOMPARE(form.readInitialData(), QStringList{QStringLiteral("Частота, ГГц, станция 2")});
    QCOMPARE(form.session().initialData.station[1].lat, 40.3);
    QCOMPARE(form.session().initialData.station[2].freqGHz, 7.0);
    QCOMPARE(form.session().initialData.stationName[2], std::string("Восток"));
}

void TestMainWindowInputs::layoutAndInitialState() {
    MainWindow& form = fixture_.window();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Линкстар  (LKS) v1.01"));
    QCOMPARE(form.centralWidget()->size(), QSize(1280, 680));
    // Equal limits mean that the user cannot resize the window, which the fixed places below rely
    // on.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The menu bar takes its height on top of the 680 of the central area, and that height depends
    // on the style, so it is asked for and not written down.
    QCOMPARE(form.height(), 680 + form.menuBar()->height());
    // Positions are x, y, width and height within the central widget. The map and the height map
    // are both 512 x 512 and overlap, with the height map 8 pixels further left.
    const std::pair<QWidget*, QRect> places[] = {
        {page(form).mapView(), {8, 8, 512, 512}},      {page(form).heightMapView(), {0, 8, 512, 512}},
        {page(form).inputGroup(), {528, 8, 256, 288}},   {page(form).geoDataNote(), {528, 328, 256, 30}},
        {page(form).resultGroup(), {528, 384, 256, 288}}, {page(form).profileChart(), {792, 8, 482, 328}},
        {page(form).marginChart(), {792, 344, 482, 328}},    {page(form).readoutGroup(), {8, 528, 288, 120}},
        {page(form).commandGroup(), {304, 528, 216, 144}}, {page(form).logoLabel(), {104, 656, 96, 16}}};
    for (const auto& [w, r] : places) {
        // A geometry is relative to the parent, so the numbers mean what they say only with the
        // central widget as the parent.
        QCOMPARE(w->parentWidget(), form.centralWidget());
        QCOMPARE(w->geometry(), r);
    }
    QCOMPARE(page(form).inputGroup()->title(), QStringLiteral("Исходные данные"));
    QCOMPARE(page(form).resultGroup()->title(), QStringLiteral("Результаты"));
    // Every control inside the window's area.
    for (QWidget* w : form.centralWidget()->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show whenever the window does, so controls
        // hidden for now are passed over.
        if (!w->isVisibleTo(&form) || w->parentWidget() == nullptr) continue;
        const QRect inParent = w->parentWidget()->rect();
        if (qobject_cast<QGroupBox*>(w->parentWidget()))
            QVERIFY2(inParent.contains(w->geometry()), qPrintable(w->objectName()));
    }
    // Initial state: no terrain data for the view.
    QVERIFY(page(form).loadButton()->isEnabled());
    // A run needs loaded terrain, so at the start only loading is possible. The three check boxes
    // below are likewise off and disabled.
    QVERIFY(!page(form).runButton()->isEnabled());
    for (QCheckBox* c : {page(form).heightMapCheck(), page(form).zoneCheck(1), page(form).zoneCheck(2)}) {
        QVERIFY(!c->isEnabled());
        QVERIFY(!c->isChecked());
    }
    // isHidden tells that the widget itself was hidden, which is not the same as being out of
    // sight because a parent is.
    QVERIFY(page(form).heightMapView()->isHidden());
    for (QLabel* l : {page(form).heightReadout(), page(form).landCoverReadout(), page(form).marginReadout(1), page(form).marginReadout(2)}) QVERIFY(l->isHidden());
    QCOMPARE(page(form).seasonBox()->currentText(), QStringLiteral("Лето"));
    const QStringList menus = {"Файл", "Типовые ИД", "Провайдер", "Инструменты", "Справка"};
    QStringList titles;
    // The & that marks the access key is part of an action's text and is taken out before the
    // comparison.
    for (QAction* a : form.menuBar()->actions()) titles << a->text().remove(QLatin1Char('&'));
    QCOMPARE(titles, menus);
}

// Every coordinate with six decimals, from 100° to 180° east or west, and a
// name such as "Karaburun" show whole in their fields; so do the captions.
void TestMainWindowInputs::fieldsShowTheirWholeText() {
    MainWindow& form = fixture_.window();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    struct Case {
        QLineEdit* edit;
        const char* text;
    };
    // The longest texts the fields have to hold. Several cases use the same edit; each sets its
    // own text just before measuring.
    const Case cases[] = {
        {page(form).lonEdit(1), "-179.950000"}, {page(form).lonEdit(2), "179.950000"}, {page(form).lonEdit(1), "-100.888888"},
        {page(form).lonEdit(2), "-180.000000"}, {page(form).latEdit(1), "-71.999999"}, {page(form).latEdit(2), "82.999999"},
        {page(form).stationNameEdit(1), "Karaburun"}, {page(form).stationNameEdit(2), "Karaburun"},
        {page(form).sensitivityEdit(2), "-150.5"}, {page(form).availabilityEdit(), "99.999"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        c.edit->setText(text);
        // The style needs the option filled as for drawing. initFrom copies only the general
        // widget state, so the frame width is added by hand, or the inner area could come out too
        // wide.
        QStyleOptionFrame option;
        option.initFrom(c.edit);
        option.lineWidth = c.edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, c.edit);
        const QRect contents = c.edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, c.edit)
                                   .marginsRemoved(c.edit->textMargins());
        // For example, an inner area 70 pixels wide leaves 66 for the text.
        const int room = contents.width() - 2 * 2;  // QLineEdit's own margin each side
        // Measured in the field's own font. On failure the message gives the control, the text,
        // the width needed and the room there is.
        QVERIFY2(QFontMetrics(c.edit->font()).horizontalAdvance(text) <= room,
                 qPrintable(QStringLiteral("%1 \"%2\": %3 > %4")
                                .arg(c.edit->objectName(), text)
                                .arg(QFontMetrics(c.edit->font()).horizontalAdvance(text))
                                .arg(room)));
    }
    // Captions have no frame, so the full width of the label counts.
    for (QLabel* caption : page(form).inputGroup()->findChildren<QLabel*>())
        QVERIFY2(QFontMetrics(caption->font()).horizontalAdvance(caption->text()) <= caption->width(),
                 qPrintable(caption->text()));
}

void TestMainWindowInputs::hintsAndAccessibleNames() {
    MainWindow& form = fixture_.window();
    // Control name, hint and caption are all compared with the table of field ranges, so a field
    // added there is checked without a change here.
    for (const FieldRange& r : fieldRanges()) {
        QLineEdit* e = form.fieldEdit(r.id);
        QCOMPARE(e->objectName(), QString::fromLatin1(r.control));
        QCOMPARE(e->toolTip(), QString::fromUtf8(r.hint));
        QVERIFY(e->accessibleName().startsWith(QString::fromUtf8(r.caption)));
        // A station of 0 marks a field that belongs to the link as a whole; its name needs no
        // number at the end.
        if (r.station) QVERIFY(e->accessibleName().endsWith(QString::number(r.station)));
    }
    // Written out in full, since the loop would accept a wrong hint as long as the table and the
    // window agree on it.
    QCOMPARE(page(form).latEdit(1)->toolTip(), QStringLiteral("от -72  до 83"));
    QCOMPARE(page(form).antHeightEdit(1)->accessibleName(), QStringLiteral("Высота ант., м, станция 1"));
    QStringList names;
    for (QWidget* w : form.centralWidget()->findChildren<QWidget*>()) {
        // QAbstractButton takes in both push buttons and check boxes.
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // the combo box's own editor
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            // Two controls with the same name could not be told apart by ear, so a repeated name
            // fails as well as an empty one.
            QVERIFY2(!names.contains(w->accessibleName()), qPrintable(w->accessibleName()));
            names << w->accessibleName();
        }
    }
    QCOMPARE(page(form).runButton()->accessibleName(), QStringLiteral("Рассчитать"));
    QCOMPARE(page(form).zoneCheck(2)->accessibleName(), QStringLiteral("Связи 2-й ст"));
    QCOMPARE(form.resultLabel("Label8")->accessibleName(), QStringLiteral("Запас, дБ 1->2"));
}

// A new link can be typed without the mouse: Tab goes row by row through
// every field, the coordinates included.
void TestMainWindowInputs::tabOrderReachesEveryField() {
    MainWindow& form = fixture_.window();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The start field itself is not recorded; the first name in the list is the one reached by the
    // first Tab.
    page(form).stationNameEdit(1)->setFocus();
    QTRY_VERIFY(page(form).stationNameEdit(1)->hasFocus());
    QStringList seen;
    // 40 steps go well past the 18 fields compared below. What follows them is not fixed here,
    // only that some widget has the focus after each Tab.
    for (int k = 0; k < 40; ++k) {
        // The key goes to whichever widget has the focus now, so a field that swallowed the Tab
        // would appear twice in the list and break the order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        QVERIFY(f);
        seen << f->objectName();
    }
    // Within a row station 1 comes before station 2, as with the latitudes Edit7 and Edit8 and
    // then the longitudes Edit15 and Edit16. The two combo boxes and the availability, Edit17,
    // close the list.
    const QStringList start = {"Edit2",  "Edit7",  "Edit8",  "Edit15", "Edit16",    "Edit39",    "Edit46",
                               "Edit40", "Edit47", "Edit41", "Edit49", "Edit43",    "Edit51",    "Edit44",
                               "Edit52", "ComboBox3", "ComboBox1", "Edit17"};
    QCOMPARE(seen.mid(0, start.size()), start);
}

void TestMainWindowInputs::qtButtonsInRussian() {
    // The translation comes from the Qt installation, so a machine without it skips the test and
    // does not fail it.
    if (!installQtTranslations()) QSKIP("qtbase_ru.qm not installed (package qt6-translations-l10n)");
    // Qt looks up the texts of its standard buttons under the context "QPlatformTheme"; the same
    // words under another context would not reach the dialogs.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Открыть"));
}

QTEST_MAIN(TestMainWindowInputs)
#include "tst_main_window_inputs.moc"
