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
#include <QtCharts/QChartView>

#include "ui/form_test_util.hpp"
#include "ui/picture_view.hpp"
#include "ui/qt_translations.hpp"

using namespace lks;
using namespace lks::formtest;

// Drives TForm1 through its real widgets and compares what the edits, combo boxes and labels show
// with what lands in form.initialData. Text goes from an edit into initialData through that
// field's Exit handler or, for the whole form at once, through GetID; SetID carries the values
// back the other way. The tests that need a window build their own TForm1, so no values pass from
// one test to the next. Those that depend on focus show the form and wait until it is active
// before sending keys.
class TestFormInputs : public QObject {
    Q_OBJECT
private slots:
    void fieldValidation_data();
    void fieldValidation();
    void leavingAFieldWithTheKeyboard();
    void setIdFormats();
    void getIdReadsEveryControl();
    void layoutAndInitialState();
    void hintsAndAccessibleNames();
    void tabOrderSkipsCoordinates();
    void qtButtonsInRussian();
};

// Qt Test calls this first and then runs fieldValidation once per row. "accepted" tells whether
// the text survives leaving the field, and "stored" is the number expected in initialData, which
// is written even when the text is refused: "180" is blanked, yet 180.0 is stored. Limits can be
// closed at one end and open at the other: longitude takes -180 but not 180, height takes 8000 but
// not 0.
void TestFormInputs::fieldValidation_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stored");
    QTest::newRow("lon 180") << "Edit15" << "180" << false << 180.0;
    QTest::newRow("lon 179.99999") << "Edit16" << "179.99999" << true << 179.99999;
    QTest::newRow("lon -180") << "Edit15" << "-180" << true << -180.0;
    QTest::newRow("height 0") << "Edit41" << "0" << false << 0.0;
    QTest::newRow("height 8000") << "Edit49" << "8000" << true << 8000.0;
    QTest::newRow("height 8000.5") << "Edit41" << "8000.5" << false << 8000.5;
    QTest::newRow("freq 50") << "Edit39" << "50" << true << 50.0;
    QTest::newRow("freq 0.02") << "Edit46" << "0.02" << false << 0.02;
    // Text that doesn't parse counts as 0 and is then checked like any other number. Latitude 0 is
    // in range, so "abc" stays in the field.
    QTest::newRow("lat abc") << "Edit7" << "abc" << true << 0.0;
    QTest::newRow("power 1,5") << "Edit40" << "1,5" << true << 0.0;
    // The decimal separator is a point, so "1,5" reads as 0. Power accepts 0 and keeps the text,
    // while sensitivity refuses 0 and blanks it.
    QTest::newRow("sensitivity 1,5") << "Edit44" << "1,5" << false << 0.0;
    QTest::newRow("availability 99.999") << "Edit17" << "99.999" << true << 99.999;
    QTest::newRow("availability 100") << "Edit17" << "100" << false << 100.0;
    QTest::newRow("gain -10") << "Edit51" << "-10" << true << -10.0;
    // The leading space doesn't stop the parse: the value is read as 83.1 and refused because it
    // lies above the upper limit of 83.
    QTest::newRow("lat 83.1") << "Edit8" << " 83.1" << false << 83.1;
}

void TestFormInputs::fieldValidation() {
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, stored);
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    auto* e = form.findChild<QLineEdit*>(edit);
    QVERIFY(e);
    const auto id = fieldByControl(edit.toStdString());
    QVERIFY(id);
    // Seeds a value that no row expects. Without it, the rows expecting 0.0 could pass on a field
    // that was 0 from the start, even if the handler stored nothing.
    fieldValue(form.initialData, *id) = 12345;
    e->setText(text);
    // The handler of the field by its own name.
    const QByteArray handler = (edit + "Exit").toLatin1();
    // The form lives in this thread, so the functor runs at once and the handler has finished
    // before the checks below.
    QVERIFY(QMetaObject::invokeMethod(&form, [&] {
        using H = void (TForm1::*)();
        const std::pair<const char*, H> table[] = {
            {"Edit7Exit", &TForm1::Edit7Exit},   {"Edit8Exit", &TForm1::Edit8Exit},
            {"Edit15Exit", &TForm1::Edit15Exit}, {"Edit16Exit", &TForm1::Edit16Exit},
            {"Edit39Exit", &TForm1::Edit39Exit}, {"Edit46Exit", &TForm1::Edit46Exit},
            {"Edit40Exit", &TForm1::Edit40Exit}, {"Edit47Exit", &TForm1::Edit47Exit},
            {"Edit41Exit", &TForm1::Edit41Exit}, {"Edit49Exit", &TForm1::Edit49Exit},
            {"Edit43Exit", &TForm1::Edit43Exit}, {"Edit51Exit", &TForm1::Edit51Exit},
            {"Edit44Exit", &TForm1::Edit44Exit}, {"Edit52Exit", &TForm1::Edit52Exit},
            {"Edit17Exit", &TForm1::Edit17Exit}};
        // A name missing from the table calls nothing, leaving 12345 in place so that the
        // stored-value check fails. A data row for a new control therefore needs its handler added
        // above.
        for (const auto& [name, fn] : table)
            if (handler == name) (form.*fn)();
    }));
    QCOMPARE(fieldValue(form.initialData, *id), stored);
    // A refused field holds one space, not an empty string.
    QCOMPARE(e->text(), accepted ? text : QStringLiteral(" "));
    QVERIFY(rec.messages.isEmpty() && rec.errors.isEmpty());
}

// Runs the same validation through real key presses, which also shows where the focus ends up:
// back in the field after a refusal, on to the next one after a good value.
void TestFormInputs::leavingAFieldWithTheKeyboard() {
    TForm1 form;
    DialogRecorder rec;
    rec.attach(form);
    form.show();
    // A widget reports hasFocus() only while its window is active, so the focus checks need this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit39->setFocus();
    QTRY_VERIFY(form.Edit39->hasFocus());
    form.Edit39->selectAll();
    QTest::keyClicks(form.Edit39, "0.02");
    QTest::keyClick(form.Edit39, Qt::Key_Tab);
    // Blanked, and the focus comes back without a message.
    QCOMPARE(form.Edit39->text(), QStringLiteral(" "));
    // Polls instead of checking once, since the focus may come back only after events have been
    // processed.
    QTRY_VERIFY(form.Edit39->hasFocus());
    QCOMPARE(form.initialData.station[1].freqGHz, 0.02);
    // The field now holds the blank left by the refusal; selecting it makes the typed digits
    // replace it.
    form.Edit39->selectAll();
    QTest::keyClicks(form.Edit39, "0.152");
    QTest::keyClick(form.Edit39, Qt::Key_Tab);
    QTRY_VERIFY(form.Edit46->hasFocus());
    QCOMPARE(form.initialData.station[1].freqGHz, 0.152);
    QVERIFY(rec.messages.isEmpty());
}

void TestFormInputs::setIdFormats() {
    TForm1 form;
    form.initialData.station[1].lat = 55.1;
    form.initialData.station[2].lon = -37.25;
    form.initialData.station[1].freqGHz = 0.152;
    form.initialData.station[2].antHeightM = 30;
    form.initialData.station[1].sensitivityDbm = -97.5;
    form.initialData.availabilityPct = 99.99;
    form.initialData.season = 1;
    form.initialData.polarization = "V";
    form.initialData.stationName[1] = "Запад";
    form.SetID();
    QCOMPARE(form.Edit7->text(), QStringLiteral("55.100000"));
    QCOMPARE(form.Edit16->text(), QStringLiteral("-37.250000"));
    QCOMPARE(form.Edit39->text(), QStringLiteral("0.152"));
    QCOMPARE(form.Edit49->text(), QStringLiteral("30"));
    QCOMPARE(form.Edit44->text(), QStringLiteral("-97.5"));
    QCOMPARE(form.Edit17->text(), QStringLiteral("99.99"));
    QCOMPARE(form.ComboBox3->currentText(), QStringLiteral("Зима"));
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("V"));
    QCOMPARE(form.Edit1->text(), QStringLiteral("Запад"));
    // An empty polarization shows "H" and stays empty until GetID (no change handler runs).
    form.initialData.polarization = "";
    form.SetID();
    QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("H"));
    QCOMPARE(form.initialData.polarization, std::string());
}

void TestFormInputs::getIdReadsEveryControl() {
    TForm1 form;
    form.Edit8->setText("54.5");
    form.Edit15->setText("");
    form.Edit52->setText("-88");
    form.Edit17->setText(" ");
    form.Edit2->setText("Восток");
    form.ComboBox3->setCurrentIndex(1);  // "Зима"
    form.ComboBox1->setCurrentIndex(0);  // "V"
    // Choosing an item updates initialData through the combo box's change handler, before GetID
    // has been called.
    QCOMPARE(form.initialData.polarization, std::string("V"));
    form.ComboBox1->setCurrentIndex(1);  // "H"
    QCOMPARE(form.initialData.season, std::uint8_t(1));
    QCOMPARE(form.initialData.polarization, std::string("H"));
    // Overwrites what the change handlers and defaults left, so that the checks after GetID can
    // pass only if it read the controls again. Longitude 5 does the same for the empty Edit15,
    // which has to come back as 0.
    form.initialData.season = 0;
    form.initialData.polarization = "V";
    form.initialData.station[1].lon = 5;
    form.GetID();
    QCOMPARE(form.initialData.station[2].lat, 54.5);
    QCOMPARE(form.initialData.station[1].lon, 0.0);
    QCOMPARE(form.initialData.station[1].sensitivityDbm, 0.0);
    QCOMPARE(form.initialData.station[2].sensitivityDbm, -88.0);
    // A lone space reads as 0, the same blank that a refusal leaves behind. After Edit17 refuses
    // "100", initialData holds 100 only until GetID reads the blanked field.
    QCOMPARE(form.initialData.availabilityPct, 0.0);
    QCOMPARE(form.initialData.season, std::uint8_t(1));
    QCOMPARE(form.initialData.polarization, std::string("H"));
    QCOMPARE(form.initialData.stationName[2], std::string("Восток"));
}

void TestFormInputs::layoutAndInitialState() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Линкстар  (LKS) v1.01"));
    QCOMPARE(form.centralWidget()->size(), QSize(1280, 680));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // The fixed area of 680 pixels excludes the menu bar, whose height depends on the style and
    // font and so is added here instead of being written as a number.
    QCOMPARE(form.height(), 680 + form.menuBar()->height());
    // Rectangles are x, y, width, height within the central widget; the parent is checked along
    // with the geometry because geometry() is relative to it. The right-hand charts end at 792 +
    // 482 = 1274 of 1280 across, and the lower one at 344 + 328 = 672 of 680 down.
    const std::pair<QWidget*, QRect> places[] = {
        {form.MapView1, {8, 8, 512, 512}},      {form.Image1, {0, 8, 512, 512}},
        {form.GroupBox2, {528, 8, 256, 288}},   {form.Label4, {528, 328, 256, 30}},
        {form.GroupBox12, {528, 384, 256, 288}}, {form.Chart1, {792, 8, 482, 328}},
        {form.Chart2, {792, 344, 482, 328}},    {form.GroupBox5, {8, 528, 288, 120}},
        {form.GroupBox1, {304, 528, 216, 144}}, {form.Image2, {104, 656, 96, 16}}};
    for (const auto& [w, r] : places) {
        QCOMPARE(w->parentWidget(), form.centralWidget());
        QCOMPARE(w->geometry(), r);
    }
    QCOMPARE(form.GroupBox2->title(), QStringLiteral("Исходные данные"));
    QCOMPARE(form.GroupBox12->title(), QStringLiteral("Результаты"));
    // Every control inside the window's area.
    for (QWidget* w : form.centralWidget()->findChildren<QWidget*>()) {
        // Widgets hidden in the initial state are skipped.
        if (!w->isVisibleTo(&form) || w->parentWidget() == nullptr) continue;
        const QRect inParent = w->parentWidget()->rect();
        // The containment check applies to children of group boxes. Both rectangles are in the
        // box's own coordinates, so they compare directly.
        if (qobject_cast<QGroupBox*>(w->parentWidget()))
            QVERIFY2(inParent.contains(w->geometry()), qPrintable(w->objectName()));
    }
    // Initial state: no terrain data for the view.
    QVERIFY(form.Button1->isEnabled());
    QVERIFY(!form.Button2->isEnabled());
    for (QCheckBox* c : {form.CheckBox1, form.CheckBox2, form.CheckBox3}) {
        QVERIFY(!c->isEnabled());
        QVERIFY(!c->isChecked());
    }
    QVERIFY(form.Image1->isHidden());
    for (QLabel* l : {form.Label74, form.Label81, form.Label1, form.Label2}) QVERIFY(l->isHidden());
    QCOMPARE(form.ComboBox3->currentText(), QStringLiteral("Лето"));
    const QStringList menus = {"Файл", "Типовые ИД", "Провайдер", "Инструменты", "Справка"};
    QStringList titles;
    for (QAction* a : form.menuBar()->actions()) titles << a->text();
    QCOMPARE(titles, menus);
}

// Compares each field's object name, hint and accessible name with its entry in fieldRanges(),
// then requires every edit, button and combo box to have an accessible name of its own. Fields
// that exist for both stations stay distinct through the station number at the end, as in "Высота
// ант., м, станция 1".
void TestFormInputs::hintsAndAccessibleNames() {
    TForm1 form;
    for (const FieldRange& r : fieldRanges()) {
        QLineEdit* e = form.fieldEdit(r.id);
        QCOMPARE(e->objectName(), QString::fromLatin1(r.control));
        QCOMPARE(e->toolTip(), QString::fromUtf8(r.hint));
        QVERIFY(e->accessibleName().startsWith(QString::fromUtf8(r.caption)));
        // Station 0 marks a field that belongs to neither station, so no number is expected at the
        // end.
        if (r.station) QVERIFY(e->accessibleName().endsWith(QString::number(r.station)));
    }
    QCOMPARE(form.Edit7->toolTip(), QStringLiteral("от -72  до 83"));
    QCOMPARE(form.Edit41->accessibleName(), QStringLiteral("Высота ант., м, станция 1"));
    QStringList names;
    for (QWidget* w : form.centralWidget()->findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
            if (qobject_cast<QComboBox*>(w->parentWidget())) continue;  // the combo box's own editor
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(!names.contains(w->accessibleName()), qPrintable(w->accessibleName()));
            names << w->accessibleName();
        }
    }
    QCOMPARE(form.Button2->accessibleName(), QStringLiteral("Рассчитать"));
    QCOMPARE(form.CheckBox3->accessibleName(), QStringLiteral("Связи 2-й ст"));
    QCOMPARE(form.Label8->accessibleName(), QStringLiteral("Запас, дБ 1->2"));
}

// Walks the form with Tab from Edit1 and records each stop. A refused field takes the focus back,
// so the walk also relies on the initial contents letting Tab leave every field it passes.
void TestFormInputs::tabOrderSkipsCoordinates() {
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Edit1->setFocus();
    QTRY_VERIFY(form.Edit1->hasFocus());
    QStringList seen;
    // Forty steps go well beyond the 14 stops compared below, so a coordinate field placed later
    // in the chain would be noticed too.
    for (int k = 0; k < 40; ++k) {
        // Each key goes to whichever widget holds the focus now, since the previous Tab moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        QVERIFY(f);
        seen << f->objectName();
    }
    for (const char* skipped : {"Edit7", "Edit8", "Edit15", "Edit16"}) QVERIFY(!seen.contains(skipped));
    const QStringList start = {"Edit2",  "Edit39", "Edit46", "Edit40", "Edit47",    "Edit41",    "Edit49",
                               "Edit43", "Edit51", "Edit44", "Edit52", "ComboBox3", "ComboBox1", "Edit17"};
    QCOMPARE(seen.mid(0, start.size()), start);
    // The coordinates still take the mouse.
    QTest::mouseClick(form.Edit7, Qt::LeftButton);
    QTRY_VERIFY(form.Edit7->hasFocus());
}

// Qt takes the captions of its standard dialog buttons from the "QPlatformTheme" context, so
// looking them up there checks the translation without opening a dialog. The translator has to be
// installed before the lookups; if that fails, the test is skipped, not failed.
void TestFormInputs::qtButtonsInRussian() {
    if (!installQtTranslations()) QSKIP("qtbase_ru.qm not installed (package qt6-translations-l10n)");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Открыть"));
}

// Creates the QApplication that widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestFormInputs)
#include "tst_form1_inputs.moc"
