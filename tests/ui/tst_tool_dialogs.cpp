// The tool dialogs, the About box and the settings dialog, offscreen.
#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "files/config.hpp"
#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/obstacles_dialog.hpp"
#include "ui/dialogs/free_space_dialog.hpp"
#include "ui/dialogs/coordinates_dialog.hpp"
#include "ui/dialogs/decibels_dialog.hpp"
#include "ui/dialogs/settings_dialog.hpp"
#include "ui/product_info.hpp"
#include "ui/prompt_recorder.hpp"

using namespace lks;
using lks::test::PromptRecorder;

namespace {

// Columns and rows count from 1 while cells counts from 0, so cells[0] goes to column 1. The list
// must hold at least four texts: start, height, end and kind, in that order.
void setRow(ObstaclesDialog& f, int row, const QStringList& cells) {
    for (int c = 1; c <= 4; ++c) f.setCell(c, row, cells[c - 1]);
}

// Leaving a field: the focus moves away, as when the user tabs or clicks.
void leave(QLineEdit* e) {
    // sendEvent delivers the event before it returns, so the event can live on the stack and the
    // caller can check the outcome on its next line. The field need not hold the real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

// setText stands in for the keystrokes, and the focus-out after it ends the entry, which is when
// the dialogs take over a value.
void type(QLineEdit* e, const QString& text) {
    e->setText(text);
    leave(e);
}

}  // namespace

// Qt Test runs the private slots in the order declared, and these tests build their own dialogs on
// the stack. What can leak from one test to the next is the process state, namely the current
// directory and the stored settings, so the tests that touch these put them back at their end. The
// dialogs' widgets and stored numbers are read directly, and slots are called either through a
// button click or by name.
class TestToolDialogs : public QObject {
    Q_OBJECT
private slots:
    // The settings dialog keeps the model in the window's settings: the tests' own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row.
    // QFETCH finds a column by name and type, so both must agree in the two functions.
    void obstacleRowsChecked_data();
    void obstacleRowsChecked();
    void obstacleGridShowsTableAndStoresIt();
    void obstacleConversionErrorKeepsDialogOpen();
    void freeSpaceLoss_data();
    void freeSpaceLoss();
    void freeSpaceRejectsOutOfRange();
    void freeSpaceReadableAndTakesTheComma();
    void coordinatesTakeTheCommaAndClearNonNumbers();
    void coordinatesBothWays();
    void coordinatesResetOnActivation();
    void decibels_data();
    void decibels();
    void decibelsRefuseInvalidInput_data();
    void decibelsRefuseInvalidInput();
    void decibelsTakeTheComma();
    void aboutTextsAndLink();
    void settingsChooseAndSave();
    void settingsKeepTheModelInTheWindowSettings();
    void settingsShowTheFolderAndReadTheCatalogue();
    void everyControlHasAnAccessibleName();
};

// The four rows of the check, each alone in an otherwise empty table.
void TestToolDialogs::obstacleRowsChecked_data() {
    // The cells stand in grid order: start, height, end, kind. The second column is the number of
    // information boxes expected.
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("messages");
    QTest::newRow("2,10,5,1 good") << QStringList{"2", "10", "5", "1"} << 0;
    // The sum is 18, so the row is checked, and start 5 lies beyond end 2.
    QTest::newRow("5,10,2,1 start after end") << QStringList{"5", "10", "2", "1"} << 1;
    QTest::newRow("0,0,0,0 empty") << QStringList{"0", "0", "0", "0"} << 0;
    // 5 - 20 + 2 + 1 = -12. A row whose sum is not positive counts as unused, so start 5 after end
    // 2 goes unreported here.
    QTest::newRow("5,-20,2,1 negative sum") << QStringList{"5", "-20", "2", "1"} << 0;
    // The kind need not be a whole number: 1.5 passes, while 4 in the next row is out of range.
    QTest::newRow("kind 1.5 passes") << QStringList{"1", "3", "2", "1.5"} << 0;
    QTest::newRow("kind 4") << QStringList{"1", "3", "2", "4"} << 1;
    // The sum is 5, so the row counts as used and its zero height is reported.
    QTest::newRow("height 0") << QStringList{"1", "0", "2", "2"} << 1;
}

void TestToolDialogs::obstacleRowsChecked() {
    QFETCH(QStringList, row);
    QFETCH(int, messages);
    PromptRecorder rec;
    ObstacleTable table;
    ObstaclesDialog f(table);
    f.fillFromTable();
    // Grid row 4 is index 3 in the table's arrays, which the last two checks read.
    setRow(f, 4, row);
    // A dialog that was not shown is invisible anyway, so without this the check that it closed
    // would prove nothing.
    f.show();
    f.onDone();
    QCOMPARE(rec.infos().size(), messages);
    for (const QString& m : rec.infos()) QCOMPARE(m, QStringLiteral("Проверьте правильность ввода"));
    QVERIFY(rec.errors().isEmpty());
    QVERIFY(!f.isVisible());  // closed, messages or not
    // The values are stored even when the row drew a message: the check warns but does not hold
    // the data back.
    QCOMPARE(table.start[3], row[0].toDouble());
    QCOMPARE(table.kind[3], row[3].toDouble());
}

void TestToolDialogs::obstacleGridShowsTableAndStoresIt() {
    PromptRecorder rec;
    ObstacleTable table;
    table.start[0] = 2;
    table.height[0] = 10.25;
    table.end[0] = 5;
    table.kind[0] = 1;
    // A value this small must appear in exponent form, unlike the plain 10.25 above.
    table.end[9] = 1e-7;
    ObstaclesDialog f(table);
    QCOMPARE(f.grid->rowCount(), 10);
    QCOMPARE(f.grid->columnCount(), 4);
    QCOMPARE(f.grid->horizontalHeaderItem(3)->text(), QStringLiteral("№ типа"));
    // Header items count from 0 and their texts from 1, so index 9 reads "10".
    QCOMPARE(f.grid->verticalHeaderItem(9)->text(), QStringLiteral("10"));
    f.fillFromTable();
    QCOMPARE(f.cell(1, 1), QStringLiteral("2"));
    QCOMPARE(f.cell(2, 1), QStringLiteral("10.25"));
    QCOMPARE(f.cell(4, 2), QStringLiteral("0"));
    // Arguments are column, then row: column 3 of row 10 is end[9].
    QCOMPARE(f.cell(3, 10), QStringLiteral("1E-7"));
    f.setCell(2, 1, " 12.5 ");  // blanks around a number are accepted
    // This brings row 10 back to all zeros. With 1E-7 left in it, its sum would be positive and
    // its zero height reported, which would break the check for no messages.
    f.setCell(3, 10, "0");
    f.onDone();
    QCOMPARE(table.height[0], 12.5);
    QCOMPARE(table.end[9], 0.0);
    QVERIFY(rec.messages.isEmpty());
}

// An empty cell: the error box, the cells before it stored, the rest kept,
// the dialog still open; then fixing it closes the dialog.
void TestToolDialogs::obstacleConversionErrorKeepsDialogOpen() {
    PromptRecorder rec;
    ObstacleTable table;
    table.kind[1] = 3;  // row 2, column 4: after the bad cell, keeps its value
    ObstaclesDialog f(table);
    f.fillFromTable();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // A complete, valid row ahead of the bad cell shows that storing goes cell by cell and is not
    // undone when a later cell fails.
    setRow(f, 1, {"2", "10", "5", "1"});
    f.setCell(2, 2, "");       // row 2, height
    // The new kind differs from the 3 in the table, so the table tells whether storing went on
    // past the empty height.
    f.setCell(4, 2, "2");
    f.setCell(1, 3, "1,5");    // never reached
    f.onDone();
    QCOMPARE(rec.errors().size(), 1);
    // The error text names the column of the bad cell, so the user can find it.
    QVERIFY(rec.errors().first().contains(QStringLiteral("Высота, м")));
    QVERIFY(f.isVisible());
    QCOMPARE(table.end[0], 5.0);    // before: stored
    QCOMPARE(table.kind[1], 3.0);   // after: old value
    // Text that is no number is treated like an empty cell. The recorder keeps adding up, hence
    // two errors below.
    f.setCell(2, 2, "abc");
    f.onDone();
    QCOMPARE(rec.errors().size(), 2);
    QVERIFY(f.isVisible());
    f.setCell(2, 2, "0");
    // Row 3 goes back to zeros, so row 2 is the one row left that can draw a message.
    f.setCell(1, 3, "0");
    f.onDone();
    QVERIFY(!f.isVisible());
    QCOMPARE(table.kind[1], 2.0);
    // Row 2 is 0, 0, 0, 2 now: height 0 with a positive sum is reported.
    QCOMPARE(rec.infos(), QStringList{QStringLiteral("Проверьте правильность ввода")});
}

void TestToolDialogs::freeSpaceLoss_data() {
    QTest::addColumn<QString>("freq");
    QTest::addColumn<QString>("dist");
    QTest::addColumn<QString>("result");
    // The loss grows by 20 log10 of the frequency and of the distance. From 92.4 dB at 1 GHz and 1
    // km, 10 GHz adds 20 and 50 km adds 34.0, giving 146.4. At the upper bounds both add 60,
    // giving 212.4.
    QTest::newRow("1 GHz 1 km") << "1" << "1" << "92.4 дБ";
    QTest::newRow("10 GHz 50 km") << "10" << "50" << "146.4 дБ";
    // The limits themselves are valid input: 0.03 GHz and 0.01 km give a result.
    QTest::newRow("lower bounds") << "0.03" << "0.01" << "22.0 дБ";
    QTest::newRow("upper bounds") << "1000" << "1000" << "212.4 дБ";
}

void TestToolDialogs::freeSpaceLoss() {
    QFETCH(QString, freq);
    QFETCH(QString, dist);
    QFETCH(QString, result);
    FreeSpaceDialog f;
    type(f.freqEdit, freq);
    type(f.distEdit, dist);
    f.calcButton->click();
    QCOMPARE(f.resultLabel->text(), result);
}

void TestToolDialogs::freeSpaceRejectsOutOfRange() {
    FreeSpaceDialog f;
    type(f.freqEdit, "10");
    type(f.distEdit, "50");
    // A valid result is put on show first, so that the refusal below has something to clear.
    f.onCalculate();
    QVERIFY(!f.resultLabel->text().isEmpty());
    // 1500 is above the upper bound of 1000. A refused entry clears the field, the result and the
    // stored number, so no old result stays beside an empty field.
    type(f.freqEdit, "1500");
    QCOMPARE(f.freqEdit->text(), QString());
    QCOMPARE(f.resultLabel->text(), QString());
    // Zero marks a missing value. It lies outside the accepted range, so it cannot be mistaken for
    // an entry.
    QCOMPARE(f.fsFreqGHz, 0.0);
    f.onCalculate();  // a value missing: no result
    QCOMPARE(f.resultLabel->text(), QString());
    type(f.freqEdit, "abc");
    QCOMPARE(f.freqEdit->text(), QString());
    // The frequency is valid again, so the empty result at the end is due to the distance alone.
    // The earlier 50 km must not survive the refused 0.005.
    type(f.freqEdit, "2");
    type(f.distEdit, "0.005");
    QCOMPARE(f.distEdit->text(), QString());
    QCOMPARE(f.fsDistKm, 0.0);
    f.onCalculate();
    QCOMPARE(f.resultLabel->text(), QString());
}

// The result reaches assistive technology with its value; a comma is a
// decimal separator, a non-number is refused like an out-of-range value.
void TestToolDialogs::freeSpaceReadableAndTakesTheComma() {
    FreeSpaceDialog f;
    // The interface is asked afresh at each call, since the name changes with the result.
    auto name = [&] { return QAccessible::queryAccessibleInterface(f.resultLabel)->text(QAccessible::Name); };
    QCOMPARE(name(), QStringLiteral("Ослабление"));
    type(f.freqEdit, "10,5");
    QCOMPARE(f.freqEdit->text(), QStringLiteral("10.5"));
    QCOMPARE(f.fsFreqGHz, 10.5);
    type(f.distEdit, "50");
    f.onCalculate();
    // 92.4 + 20.4 for 10.5 GHz + 34.0 for 50 km = 146.8.
    QCOMPARE(f.resultLabel->text(), QStringLiteral("146.8 дБ"));
    QCOMPARE(name(), QStringLiteral("Ослабление: 146.8 дБ"));
    type(f.distEdit, "nan");
    QCOMPARE(f.distEdit->text(), QString());
    QCOMPARE(f.resultLabel->text(), QString());
    QCOMPARE(name(), QStringLiteral("Ослабление"));
}

void TestToolDialogs::coordinatesTakeTheCommaAndClearNonNumbers() {
    CoordinatesDialog f;
    type(f.degreesEdit, "55,5");
    type(f.minutesEdit, "abc");
    type(f.secondsEdit, "");
    QCOMPARE(f.degreesEdit->text(), QStringLiteral("55.5"));
    QCOMPARE(f.minutesEdit->text(), QString());  // cleared: it shows what is used
    // The cleared minutes and the empty seconds count as zero, so the fractional degrees pass
    // through as 55.5.
    f.onToDecimal();
    QCOMPARE(f.decimalEdit->text(), QStringLiteral("55.5"));
    // No focus-out follows: the conversion reads this field's text itself and has to handle the
    // comma there too.
    f.decimalEdit->setText("-37,25");
    f.onToDms();
    QCOMPARE(f.degreesEdit->text(), QStringLiteral("-37"));
    // 0.25 degrees are 15 minutes, and the minutes carry the sign as well, so that adding the
    // parts up gives -37.25 again.
    QCOMPARE(f.minutesEdit->text(), QStringLiteral("-15"));
}

void TestToolDialogs::coordinatesBothWays() {
    CoordinatesDialog f;
    type(f.degreesEdit, "55");
    type(f.minutesEdit, "30");
    type(f.secondsEdit, "0");
    f.toDecimalButton->click();
    QCOMPARE(f.decimalEdit->text(), QStringLiteral("55.5"));
    f.decimalEdit->setText("-37.5");  // read directly by "<--"
    f.toDmsButton->click();
    QCOMPARE(f.degreesEdit->text(), QStringLiteral("-37"));
    QCOMPARE(f.minutesEdit->text(), QStringLiteral("-30"));
    QCOMPARE(f.secondsEdit->text(), QStringLiteral("0"));
    type(f.degreesEdit, "37");
    type(f.minutesEdit, "37");
    type(f.secondsEdit, "12");
    f.onToDecimal();
    // 37 + 37/60 + 12/3600 is 37.62. The tight tolerance allows for rounding in the divisions but
    // also demands that the text keep enough digits.
    QVERIFY(qAbs(f.decimalEdit->text().toDouble() - (37 + 37 / 60.0 + 12 / 3600.0)) < 1e-12);
}

// A second opening zeroes the stored numbers; pressing "-->" at once reads
// only the degrees field, which had the focus.
void TestToolDialogs::coordinatesResetOnActivation() {
    CoordinatesDialog f;
    f.show();
    // The reset hangs on the window's activation, which arrives through the event loop, so the
    // test has to wait for it before typing. A late activation would zero the numbers just
    // entered.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.degreesEdit->setFocus();
    type(f.degreesEdit, "55");
    type(f.minutesEdit, "30");
    type(f.secondsEdit, "0");
    f.onToDecimal();
    QCOMPARE(f.decimalEdit->text(), QStringLiteral("55.5"));
    f.hide();

    f.show();  // reopened: the texts stay, the numbers are reset
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // The stored minutes are zero although the field still reads 30. This gap is what makes the
    // next conversion give 55 and not 55.5.
    QCOMPARE(f.dmsMin, 0.0);
    QCOMPARE(f.minutesEdit->text(), QStringLiteral("30"));
    // The degrees field has the focus; clicking "-->" takes it away first.
    leave(f.degreesEdit);
    QTest::mouseClick(f.toDecimalButton, Qt::LeftButton);
    QCOMPARE(f.decimalEdit->text(), QStringLiteral("55"));
}

void TestToolDialogs::decibels_data() {
    QTest::addColumn<int>("field");  // 1 … 5
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("shown");  // the five texts afterwards
    // 0 dBm is 0.001 W. The microvolts are the voltage over 50 ohms: sqrt(0.001 * 50) = 0.223607
    // V.
    QTest::newRow("0 dBm") << 1 << "0" << QStringList{"0", "1.000E+00", "-30", "1.000E-03", "223607"};
    QTest::newRow("1 mW") << 2 << "1" << QStringList{"0", "1", "-30", "1.000E-03", "223606.80"};
    QTest::newRow("-30 dBW") << 3 << "-30" << QStringList{"0", "1.000E+00", "-30", "1.000E-03", "223606.80"};
    // sqrt(50) V is 7071067.81 uV. The text holds eight significant digits and fills the second
    // decimal with a zero, hence .80.
    QTest::newRow("1 W") << 4 << "1" << QStringList{"30", "1.000E+03", "0", "1", "7071067.80"};
    // The way back: (1e-6 V)^2 / 50 = 2e-14 W, which is -136.99 dBW, shown as -137.
    QTest::newRow("1 uV") << 5 << "1" << QStringList{"-107", "2.000E-11", "-137", "2.000E-14", "1"};
    QTest::newRow("50 dBm") << 1 << "50" << QStringList{"50", "1.000E+05", "20", "1.000E+02", "70710678"};
    // sqrt(1000 * 50) V is about 223606798 uV, nine digits before the point, so the text changes
    // to exponent form with eight significant digits.
    QTest::newRow("1 kW, uV beyond 8 digits")
        << 4 << "1000" << QStringList{"60", "1.000E+06", "30", "1000", "2.2360680E+08"};
}

void TestToolDialogs::decibels() {
    QFETCH(int, field);
    QFETCH(QString, input);
    QFETCH(QStringList, shown);
    DecibelsDialog f;
    // The order must match the field numbers 1 to 5 and the order of the expected texts.
    QLineEdit* edits[5] = {f.dbmEdit, f.mwEdit, f.dbwEdit, f.wattEdit, f.microvoltEdit};
    type(edits[field - 1], input);
    // The field typed in keeps the text as entered; the other four are rewritten in their own
    // formats.
    for (int k = 0; k < 5; ++k) QCOMPARE(edits[k]->text(), k == field - 1 ? input : shown[k]);
}

void TestToolDialogs::decibelsRefuseInvalidInput_data() {
    QTest::addColumn<int>("field");  // 1 … 5
    QTest::addColumn<QString>("input");
    // These fail in different ways: nothing to read, values that are not finite, one beyond the
    // range of a double, a second separator, and text after the number.
    const QStringList bad = {"", " ", "nan", "inf", "abc", "1e400", "1,2,3", "30,5 dB"};
    for (int field = 1; field <= 5; ++field)
        for (const QString& b : bad) QTest::newRow(qPrintable(QString("%1: '%2'").arg(field).arg(b))) << field << b;
    // Not above zero, or a power some unit cannot hold.
    for (int field : {2, 4, 5}) {
        // Zero power or voltage has no logarithm, so it has no value in dBm or dBW.
        QTest::newRow(qPrintable(QString("%1: 0").arg(field))) << field << "0";
        QTest::newRow(qPrintable(QString("%1: -1").arg(field))) << field << "-1";
    }
    QTest::newRow("dBm 1e300 (W overflows)") << 1 << "1e300";
    // The power would come out as 0 mW, which cannot be converted back to decibels.
    QTest::newRow("dBm -1e300 (mW underflows)") << 1 << "-1e300";
    QTest::newRow("dBW 1e300") << 3 << "1e300";
    // -5000 dBW is 10^-500 W, far below the smallest double, although the entry itself is an
    // ordinary number.
    QTest::newRow("dBW -5000") << 3 << "-5000";
    QTest::newRow("mW 1e300 (uV fine, W fine)") << 2 << "1e308";
}

// Whatever is refused, the five fields go on showing one power: the field
// gets its text back and nothing is converted ("Inf" never shows).
void TestToolDialogs::decibelsRefuseInvalidInput() {
    QFETCH(int, field);
    QFETCH(QString, input);
    DecibelsDialog f;
    QLineEdit* edits[5] = {f.dbmEdit, f.mwEdit, f.dbwEdit, f.wattEdit, f.microvoltEdit};
    // A known power comes first, so that all five fields hold texts which a refusal must leave
    // alone.
    type(f.dbmEdit, "20");
    QStringList before;
    for (QLineEdit* e : edits) before << e->text();
    type(edits[field - 1], input);
    QStringList after;
    for (QLineEdit* e : edits) after << e->text();
    // 1e308 mW is 1e305 W, and even times 50 ohms it stays below the double limit of about
    // 1.8e308.
    if (field == 2 && input == "1e308") {  // a real power after all: converted, and finite everywhere
        for (const QString& t : after) QVERIFY2(!t.contains("Inf") && !t.contains("NaN"), qPrintable(t));
        return;
    }
    QCOMPARE(after, before);
    // The stored power is checked as well as the texts, since later conversions start from it.
    QCOMPARE(f.pwrDbm, 20.0);
}

// The comma is a decimal separator here too.
void TestToolDialogs::decibelsTakeTheComma() {
    DecibelsDialog f;
    type(f.dbmEdit, "33,4");
    QCOMPARE(f.dbmEdit->text(), QStringLiteral("33.4"));
    QCOMPARE(f.pwrDbm, 33.4);
    // 33.4 dBm is 3.4 dBW. Converted decibels show as whole numbers, while the stored power keeps
    // its fraction.
    QCOMPARE(f.dbwEdit->text(), QStringLiteral("3"));
    QCOMPARE(f.mwEdit->text(), QStringLiteral("2.188E+03"));
    type(f.wattEdit, "0,5");
    QCOMPARE(f.pwrW, 0.5);
    // 0.5 W is 500 mW, or 26.99 dBm, rounded to 27.
    QCOMPARE(f.dbmEdit->text(), QStringLiteral("27"));
}

void TestToolDialogs::aboutTextsAndLink() {
    PromptRecorder rec;
    AboutDialog f;
    QCOMPARE(f.size(), QSize(579, 259));
    QVERIFY(f.productLabel->text().startsWith(QStringLiteral("\"Линкстар\"")));
    QVERIFY(f.productLabel->text().endsWith(QStringLiteral("v.1.01 сентябрь 2025.")));
    QVERIFY(f.purposeLabel->text().contains(QStringLiteral("в диапазоне от 30 МГц до 50 ГГц.")));
    QVERIFY(f.recommendationsLabel->text().contains(QStringLiteral("P.2001-5 (08/2023) - подмодель нормального распространения.")));
    QCOMPARE(f.noticeLabel->text(), QString::fromUtf8(product::kNoticeLine));
    QCOMPARE(f.supportLabel->text(), QStringLiteral("Техподдержка: ") + QString::fromUtf8(product::kSupportEmail));
    QVERIFY(!f.logo->pixmap().isNull());
    QVERIFY(f.findChildren<QPushButton*>().isEmpty());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(f.webLink, Qt::LeftButton);
    // The recorder notes the address the click asks to open, and the list comparison also requires
    // that there be exactly one.
    QCOMPARE(rec.openedUrls, QList<QUrl>{QUrl(QString::fromUtf8(product::kMakerUrl))});
}

void TestToolDialogs::settingsChooseAndSave() {
    PromptRecorder rec;
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString oldCwd = QDir::currentPath();
    // geoData.cfg is named by a relative path, so the current directory decides where it lands.
    // The temporary folder keeps it away from the real one.
    QVERIFY(QDir::setCurrent(work.path()));
    std::string geoDataPath;
    {
        SettingsDialog f(geoDataPath);
        // No answer has been queued yet, which the recorder treats as a cancelled dialog.
        f.onChoose();  // cancelled: nothing changes
        QCOMPARE(geoDataPath, std::string());
        rec.fileAnswers = {work.path() + "/GeoData"};
        f.chooseButton->click();
        // The dialog writes straight into the caller's string, before any saving, and adds the
        // closing slash itself.
        QCOMPARE(QString::fromStdString(geoDataPath), work.path() + "/GeoData/");
        QVERIFY(!QFile::exists("geoData.cfg"));  // only "Сохранить" writes it
        f.show();
        f.saveButton->click();
        QVERIFY(!f.isVisible());
        QCOMPARE(readGeoDataConfig("geoData.cfg"), geoDataPath);
        QFile cfg("geoData.cfg");
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        // The file is opened without the Text flag, so the line end is compared byte for byte as
        // CR LF on every platform.
        QVERIFY(cfg.readAll().endsWith("/GeoData/\r\n"));
    }
    {
        // A geoData.cfg that cannot be written: the error, the dialog stays open.
        QVERIFY(QFile::remove("geoData.cfg"));
        // A folder with the file's name cannot be opened for writing, and the entry inside it
        // keeps it from being replaced as an empty folder could be.
        QVERIFY(QDir().mkpath("geoData.cfg/blocker"));
        SettingsDialog f(geoDataPath);
        f.show();
        f.onSave();
        QCOMPARE(rec.errors().size(), 1);
        QVERIFY(f.isVisible());
    }
    // The current directory has to leave the temporary folder before that folder's destructor
    // removes it at the end of the test.
    QDir::setCurrent(oldCwd);
}

// "Модель распространения": sub-model 1 unless the window's settings say
// otherwise; "Сохранить" keeps the choice there, never in the working folder.
void TestToolDialogs::settingsKeepTheModelInTheWindowSettings() {
    // A value left by an earlier run would hide the default that the first dialog has to show.
    QSettings().remove(QLatin1String(kPropagationModelSetting));
    PromptRecorder rec;
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    std::string geoDataPath = work.path().toStdString() + "/";
    {
        SettingsDialog f(geoDataPath);
        QCOMPARE(f.modelCombo->count(), 2);
        QCOMPARE(f.modelCombo->itemText(0), QStringLiteral("подмодель 1"));
        QCOMPARE(f.modelCombo->currentIndex(), 0);
        QCOMPARE(f.chosenModel(), PropagationModel::subModel1);
        QCOMPARE(f.modelCombo->accessibleName(), QStringLiteral("Модель распространения"));
        f.modelCombo->setCurrentIndex(1);
        // Choosing in the list leaves the stored setting as it was.
        QCOMPARE(readPropagationModelSetting(), PropagationModel::subModel1);  // only "Сохранить" keeps it
        f.show();
        f.saveButton->click();
        QVERIFY(!f.isVisible());
    }
    QCOMPARE(readPropagationModelSetting(), PropagationModel::full);
    // The setting holds a word and not the list index, so reordering the list would not change the
    // meaning of stored values.
    QCOMPARE(QSettings().value(QLatin1String(kPropagationModelSetting)).toString(), QStringLiteral("full"));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList{"geoData.cfg"});
    {
        // A fresh dialog has to take its choice from the settings, not from the one before it.
        SettingsDialog f(geoDataPath);
        QCOMPARE(f.chosenModel(), PropagationModel::full);
    }
    QSettings().setValue(QLatin1String(kPropagationModelSetting), QStringLiteral("2"));  // unknown: the default
    QCOMPARE(readPropagationModelSetting(), PropagationModel::subModel1);
    // Later tests must find the default again.
    QSettings().remove(QLatin1String(kPropagationModelSetting));
    QDir::setCurrent(oldCwd);
}

// The folder in use shows, by Tab too; a catalogue chosen is read there: a
// bad one is refused with the loader's message, a good one taken.
void TestToolDialogs::settingsShowTheFolderAndReadTheCatalogue() {
    PromptRecorder rec;
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work.path()));
    const auto write = [&](const char* name, const char* text) {
        QFile f(work.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("bad.csv", "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
                     "X,6,7,28,QPSK,abc,30,-88\n");
    write("good.csv", "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
                      "X,6,7,28,QPSK,40,30,-88\n");
    std::string geoDataPath = work.path().toStdString() + "/";
    SettingsDialog f(geoDataPath);
    // isVisible is true for a child only while its window is shown too, so the checks of the error
    // label need the dialog open.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.folderEdit->text(), QDir::toNativeSeparators(work.path() + "/"));
    // The folder cannot be typed over, yet it must keep its place in the Tab order so that it can
    // be read from the keyboard.
    QVERIFY(f.folderEdit->isReadOnly());
    QCOMPARE(f.folderEdit->accessibleName(), QStringLiteral("Папка GeoData"));
    // The keyboard reaches the folder and its button.
    QVERIFY(f.folderEdit->focusPolicy() & Qt::TabFocus);
    QVERIFY(f.chooseButton->focusPolicy() & Qt::TabFocus);
    QVERIFY(f.chooseButton->isEnabled());
    rec.fileAnswers = {work.filePath("bad.csv")};
    f.catalogueButton->click();
    QVERIFY(f.cataloguePath.empty());
    QVERIFY(f.catalogueError->isVisible() && f.catalogueErrorIcon->isVisible());
    QVERIFY2(f.catalogueError->text().contains(QStringLiteral("строка 2")), qPrintable(f.catalogueError->text()));
    // The dialog must be tall enough for the error text, or its lower lines would be cut off.
    QVERIFY(f.height() >= f.catalogueError->geometry().bottom());
    QCOMPARE(f.catalogueLabel->text(), QStringLiteral("встроенный"));
    f.onSave();
    QVERIFY(!QFile::exists("radios.cfg"));  // the refused file is not stored
    // Saving closed the dialog. The same one is opened again to show that a good file clears the
    // error left by the bad one.
    f.show();
    rec.fileAnswers = {work.filePath("good.csv")};
    f.catalogueButton->click();
    QVERIFY(!f.catalogueError->isVisible() && !f.catalogueErrorIcon->isVisible());
    QCOMPARE(f.catalogueLabel->text(), QStringLiteral("good.csv"));
    f.onSave();
    // The label shows the bare file name, while the full path is stored, in the same one-path
    // format as geoData.cfg.
    QCOMPARE(QString::fromStdString(readGeoDataConfig("radios.cfg")), QDir::toNativeSeparators(work.filePath("good.csv")));
    QVERIFY(rec.errors().isEmpty());
    QDir::setCurrent(oldCwd);
}

void TestToolDialogs::everyControlHasAnAccessibleName() {
    // The table and the string are declared ahead of the dialogs that refer to them, so they are
    // destroyed after them.
    ObstacleTable t;
    std::string p;
    AboutDialog f2;
    ObstaclesDialog f3(t);
    FreeSpaceDialog f4;
    CoordinatesDialog f5;
    DecibelsDialog f6;
    SettingsDialog f7(p);
    for (QDialog* d : std::initializer_list<QDialog*>{&f2, &f3, &f4, &f5, &f6, &f7}) {
        QVERIFY(d->isModal());
        QVERIFY2(!d->accessibleName().isEmpty(), qPrintable(d->objectName()));
        // findChildren goes down through all levels, so the grid's own inner widgets turn up here
        // and have to be sorted out below.
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (!(qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QTableWidget*>(w) ||
                  qobject_cast<QComboBox*>(w)))
                continue;
            if (w->parentWidget() != d) continue;  // inner parts of the grid
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(d->objectName() + "." + w->objectName()));
        }
    }
}

// QTEST_MAIN creates the QApplication that widgets need. The moc file is included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestToolDialogs)
#include "tst_tool_dialogs.moc"
