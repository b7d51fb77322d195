// The radio with adaptive modulation in the window: the choice
// "Радиостанция", its catalogue in the settings, and the modes of a run in the
// window "Пропускная способность — доступность".
#include <QStandardPaths>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include "common/numbers.hpp"
#include "files/config.hpp"
#include "files/radio_catalogue.hpp"
#include "files/report.hpp"
#include "link/qt/availability_chart.hpp"
#include "link/qt/capacity_chart.hpp"
#include "ui/dialogs/settings_dialog.hpp"
#include "ui/window_test_util.hpp"

using namespace lks;
using namespace lks::windowtest;

namespace {

// Two radios at 6 GHz (two channel widths) and one at 18 GHz; the wide one
// spans every frequency of the window's fields.
const char* const kCatalogue =
    "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n"
    "Six,5.9,7.2,28,QPSK,40,30,-88\n"
    "Six,5.9,7.2,28,64QAM,120,27,-75\n"
    "Six,5.9,7.2,56,QPSK,80,30,-85\n"
    "Eighteen,17.7,19.7,28,QPSK,40,20,-84\n"
    "Wide,0.03,50,28,QPSK,40,40,-100\n"
    "Wide,0.03,50,28,16QAM,80,40,-80\n"
    "Wide,0.03,50,28,64QAM,120,35,-60\n"
    "Wide,0.03,50,28,256QAM,160,30,-45\n"
    "Wide,0.03,50,28,1024QAM,200,25,-30\n";

// Rows that share a radio and a channel width become one configuration with several modes, so the
// nine rows give four: Six at 28 MHz with two modes, Six at 56, Eighteen, and Wide with five. The
// counts 4 and 5 in the tests below come from this table.
RadioCatalogue testCatalogue() { return parseRadioCatalogue(kCatalogue, "test"); }

// QLineEdit::setText alone does not count as the user's editing, so a focus-out event follows it.
// sendEvent delivers it synchronously: whatever the window does on leaving the field is done when
// this returns. The real keyboard focus does not move.
void typeAndLeave(QLineEdit* e, const QString& text) {
    e->setText(text);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

// Gives the entries in list order, so a comparison with it also catches an extra, a missing or a
// misplaced entry.
QStringList listed(QComboBox* box) {
    QStringList l;
    for (int k = 0; k < box->count(); ++k) l << box->itemText(k);
    return l;
}

// Fills in only the radio and the channel and leaves the band and modes at their defaults. The
// tests compare the result with entries built from full configurations, so the name must depend on
// these two fields alone.
QString configName(const char* radio, double channel) {
    RadioConfiguration c;
    c.radio = radio;
    c.channelMHz = channel;
    return QString::fromStdString(configurationName(c));
}

// The match is exact. An absent text gives -1, which setCurrentIndex takes as "nothing selected",
// so a misspelt name shows up in the checks after it and not here.
int indexOf(QComboBox* box, const QString& text) { return box->findText(text); }

// A cell without an item reads as an empty string, the same as an item with empty text. A check
// for an empty cell therefore accepts both.
QString cell(QTableWidget* t, int row, int col) { return t->item(row, col) ? t->item(row, col)->text() : QString(); }

// Looks a series up by its object name, not its title. The cast is unchecked, so the name must
// belong to a line or another XY series. An unknown name gives an empty list, which is why callers
// check for points before looping over them.
QList<QPointF> seriesPoints(QChartView* view, const QString& name) {
    for (QAbstractSeries* s : view->chart()->series())
        if (s->objectName() == name) return static_cast<QXYSeries*>(s)->points();
    return {};
}

}  // namespace

// QTest calls the private slots in the order of their declaration, with init() and cleanup()
// around each test and initTestCase() once before them all. The fixture is the only state the
// tests share through the class.
class TestModesPanel : public QObject {
    Q_OBJECT
    WindowFixture fixture_;

private slots:
    // The settings dialog keeps the model in the window's settings: the tests' own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { fixture_.start(); }
    // Runs after a failed test as well: QVERIFY and QCOMPARE leave the test function by returning,
    // so the closing of the fixture belongs here and not at the end of a test.
    void cleanup() { fixture_.end(); }
    void shippedCatalogueIsListedForTheFrequencies();
    void listHoldsOnlyRadiosOfBothFrequencies();
    void noRadioRunIsTheRunWithoutModes();
    void tableAndChartShowTheRunsModes();
    void changingTheRadioDropsTheResults();
    void keyboardReachesTheRadioAndTheModes();
    void reportHasTheModesOnlyWithARadio();
    void userCatalogueFromTheSettings();
    void choiceFollowsTheInitialData();
};

// Without a catalogue of its own the window lists the shipped one's
// configurations for the link's frequencies.
void TestModesPanel::shippedCatalogueIsListedForTheFrequencies() {
    MainWindow& form = fixture_.window();
    InitialData id = link27km();
    // Both stations get 6.4 GHz, so the link needs a single band, and the session is filled before
    // showInitialData() brings it to the window.
    id.station[1].freqGHz = id.station[2].freqGHz = 6.4;
    form.session().initialData = id;
    form.showInitialData();
    QComboBox* box = page(form).radioBox();
    QCOMPARE(box->itemText(0), QStringLiteral("нет"));
    // With "нет" alone in the list the comparison below could pass on two lists that are equally
    // short, so at least one radio is demanded first.
    QVERIFY2(box->count() > 1, "the shipped catalogue has radios at 6.4 GHz");
    const RadioCatalogue shipped = page(form).modesPanel()->catalogue();
    QStringList expected{QStringLiteral("нет")};
    for (const RadioConfiguration& c : configurationsFor(shipped, {6.4, 6.4}))
        expected << QString::fromStdString(configurationName(c));
    // The expected list is computed from the panel's own catalogue, so new radios in the shipped
    // one do not break the test. The order must also be that of configurationsFor.
    QCOMPARE(listed(box), expected);
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(!form.session().radio);
}

void TestModesPanel::listHoldsOnlyRadiosOfBothFrequencies() {
    MainWindow& form = fixture_.window();
    ModesPanel* panel = page(form).modesPanel();
    // Replaces the shipped catalogue, so the expected lists can be written out by hand.
    panel->setCatalogue(testCatalogue());
    QComboBox* box = page(form).radioBox();
    struct Case {
        const char* f1;
        const char* f2;
        QStringList expected;  // after "нет"
    };
    const QString six28 = configName("Six", 28), six56 = configName("Six", 56), eighteen = configName("Eighteen", 28),
                  wide = configName("Wide", 28);
    // A radio is listed only if its band holds both frequencies. With 5.8 and 6.4, Six (5.9 to
    // 7.2) fails on the first and Eighteen on both, which leaves Wide.
    const Case cases[] = {
        {"6.4", "6.4", {six28, six56, wide}},
        {"5.9", "7.2", {six28, six56, wide}},  // the band's edges belong to it
        {"6.4", "18", {wide}},                 // no radio holds both but the wide one
        {"18.5", "18.5", {eighteen, wide}},
        {"5.8", "6.4", {wide}},
    };
    // The cases run one after another in the same window. Between the two edits the list stands
    // for a mixed pair, the new first frequency with the old second one, so it is compared only
    // after both.
    for (const Case& c : cases) {
        typeAndLeave(page(form).freqEdit(1), QString::fromLatin1(c.f1));
        typeAndLeave(page(form).freqEdit(2), QString::fromLatin1(c.f2));
        QCOMPARE(listed(box), QStringList{QStringLiteral("нет")} + c.expected);
    }
    // A chosen radio stays while it is listed and goes with its band.
    typeAndLeave(page(form).freqEdit(1), QStringLiteral("6.4"));
    typeAndLeave(page(form).freqEdit(2), QStringLiteral("6.4"));
    // Six is listed with two widths, so the channel, 56 and not 28, shows that the session took
    // the chosen configuration and not just the radio's name.
    box->setCurrentIndex(indexOf(box, six56));
    QVERIFY(form.session().radio);
    QCOMPARE(form.session().radio->channelMHz, 56.0);
    // 7.0 is still inside 5.9 to 7.2: the frequency changes, yet the choice must survive in the
    // list and in the session alike.
    typeAndLeave(page(form).freqEdit(2), QStringLiteral("7.0"));
    QCOMPARE(box->currentText(), six56);
    QCOMPARE(form.session().radio->channelMHz, 56.0);
    // 18 GHz is outside the band of Six, so the entry vanishes. The choice must fall back to "нет"
    // and not to the next radio in the list, Wide.
    typeAndLeave(page(form).freqEdit(2), QStringLiteral("18"));
    QCOMPARE(box->currentText(), QStringLiteral("нет"));
    QVERIFY(!form.session().radio);
    // "нет" chosen again: no radio in the session.
    typeAndLeave(page(form).freqEdit(2), QStringLiteral("6.4"));
    box->setCurrentIndex(indexOf(box, wide));
    QCOMPARE(QString::fromStdString(form.session().radio->radio), QStringLiteral("Wide"));
    box->setCurrentIndex(0);
    QVERIFY(!form.session().radio);
}

// "нет": the run is the run of a window without radios — no modes, the
// capacity window empty, every result the core's without a radio.
void TestModesPanel::noRadioRunIsTheRunWithoutModes() {
    // A skip works by returning from the function it stands in, so the macro has to be here in the
    // test itself, ahead of the objects that need terrain.
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    page(form).modesPanel()->setCatalogue(testCatalogue());
    showLink(form, link27km(), geo.path());
    // A catalogue with fitting radios is loaded, yet none is chosen. The run must depend on the
    // choice, not on what the list offers.
    QCOMPARE(page(form).radioBox()->currentIndex(), 0);
    QVERIFY(load(form));
    QVERIFY(run(form));
    QVERIFY(!form.session().lastRun->radio);
    QVERIFY(!page(form).capacityButton()->isEnabled());
    QVERIFY(!page(form).modesView()->hasModes());
    QCOMPARE(page(form).modesView()->table->rowCount(), 0);
    ZoneGrid zones;
    // Runs the calculation directly on the session's data and height grid, with no options given.
    // Both runs have the same input, so a difference in the panel can come only from the window.
    const RunResult core =
        calculationRun(form.session().initialData, form.session().geoDataPath, *form.session().heightGrid, zones);
    // The texts are compared, not the numbers: the same panelText formats the core's results, so
    // rounding and units have to agree too.
    for (const ResultsPanel::Value& v : page(form).resultsPanel()->values())
        QCOMPARE(v.label->text(), QString::fromStdString(panelText(*v.field, core.analysis.results, v.dir)));
}

void TestModesPanel::tableAndChartShowTheRunsModes() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    page(form).modesPanel()->setCatalogue(testCatalogue());
    showLink(form, link27km(), geo.path());
    QComboBox* box = page(form).radioBox();
    box->setCurrentIndex(indexOf(box, configName("Wide", 28)));
    QVERIFY(load(form));
    QVERIFY(run(form));
    QVERIFY2(rec.errors.isEmpty(), qPrintable(rec.errors.join("|")));
    QVERIFY(page(form).capacityButton()->isEnabled());

    // The same run through the core, with the radio.
    const InitialData& id = form.session().initialData;
    // The radio is looked up in a newly parsed catalogue by name and width, independently of the
    // combo box. A wrong choice in the window would then show as a difference from this run.
    RunOptions o;
    o.radio = findRadioConfiguration(testCatalogue(), "Wide", 28.0);
    ZoneGrid zones;
    const RunResult core = calculationRun(id, form.session().geoDataPath, *form.session().heightGrid, zones, o);
    // Checked before the dereference below: without a radio in the result there would be nothing
    // to refer to.
    QVERIFY(core.radio);
    const RadioModes& r = *core.radio;
    const std::size_t n = r.configuration.modes.size();
    QCOMPARE(n, std::size_t(5));
    // The entered availability and the radio's results as the Part results: unchanged by the radio.
    for (const ResultsPanel::Value& v : page(form).resultsPanel()->values())
        QCOMPARE(v.label->text(), QString::fromStdString(panelText(*v.field, core.analysis.results, v.dir)));

    // Reached with Tab right after "Запас — доступность", and opened with the space bar.
    form.show();
    // Qt gives keyboard focus only to widgets of the active window, so the Tab check has to wait
    // for activation.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    page(form).availabilityButton()->setFocus();
    QTRY_VERIFY(page(form).availabilityButton()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), page(form).capacityButton());
    QTest::keyClick(page(form).capacityButton(), Qt::Key_Space);
    ModesView* view = page(form).modesView();
    QVERIFY(view->isVisible());
    QTableWidget* t = view->table;
    // One row for each mode in each direction: five modes give ten rows.
    QCOMPARE(t->rowCount(), int(2 * n));
    int marked = 0;
    for (int dir : {kDir12, kDir21}) {
        const DirectionModes& d = r.direction[std::size_t(dir)];
        for (std::size_t m = 0; m < n; ++m) {
            // The directions follow each other in blocks of n rows, which needs the direction
            // constants to be 0 and 1. With five modes, row 7 is 1 * 5 + 2, the third mode of
            // 2->1.
            const int row = dir * int(n) + int(m);
            const RadioMode& mode = r.configuration.modes[m];
            QCOMPARE(cell(t, row, ModesView::direction), dir == kDir12 ? QStringLiteral("1->2") : QStringLiteral("2->1"));
            QCOMPARE(cell(t, row, ModesView::mode), QString::fromStdString(mode.name));
            QCOMPARE(cell(t, row, ModesView::capacity), QString::fromStdString(formatGeneral(mode.capacityMbps)));
            // Rebuilt from the direction's two parallel arrays, so that the cell is checked with
            // its "limited" flag and not only by the percentage.
            AchievedAvailability a;
            a.availabilityPct = d.availabilityPct[m];
            a.limited = d.availabilityLimited[m];
            QCOMPARE(cell(t, row, ModesView::availability), achievedAvailabilityText(a));
            QCOMPARE(cell(t, row, ModesView::timeInMode), QString::fromStdString(formatFixed(d.timeInModePct[m], 4)));
            // modeAtRequired is an index into the modes. A value outside 0 to n - 1 would match no
            // row and leave the direction without a mark.
            const bool atRequired = int(m) == d.modeAtRequired;
            QCOMPARE(cell(t, row, ModesView::atRequired), atRequired ? kModeAtRequiredMark : QString());
            marked += atRequired;
        }
        const QString summary = modesSummary(r, dir, id.availabilityPct);
        QVERIFY2(view->summaryLabel->text().contains(summary), qPrintable(view->summaryLabel->text()));
        // An empty summary would be "contained" in any label and pass the check above, so the
        // summary itself must hold the mean capacity and the minutes without a link.
        QVERIFY(summary.contains(QString::fromStdString(formatFixed(d.meanCapacityMbps, 1))));
        QVERIFY(summary.contains(QString::fromStdString(formatFixed(d.unavailableMinutesPerYear, 1))));
    }
    // Each direction marks at most one row, so the count is 0, 1 or 2. At least one is needed, or
    // the marks above were compared only with empty cells.
    QVERIFY2(marked >= 1, "a mode holds at the entered availability in some direction");
    // The modes differ in a real link: not every one holds all the year.
    QVERIFY(r.direction[kDir12].availabilityPct.front() > r.direction[kDir12].availabilityPct.back());

    // The chart: both directions as the modes' steps, named for a screen reader.
    QCOMPARE(view->chartView->chart()->title(), kCapacityChartTitle);
    QCOMPARE(view->chartView->accessibleName(), kCapacityChartTitle);
    QVERIFY(view->chartView->accessibleDescription().contains(modesSummary(r, kDir21, id.availabilityPct)));
    QCOMPARE(view->table->accessibleName(), QStringLiteral("Режимы радиостанции"));
    const QList<QPointF> p12 = seriesPoints(view->chartView, "capacity12Series");
    QVERIFY(!p12.isEmpty());
    // The horizontal axis is logarithmic in the unavailable percentage: x = 2 stands for 100 -
    // 0.01 = 99.99 % and x = 3 for 99.999 %.
    for (const QPointF& p : p12) {
        const double a = 100 - std::pow(10.0, -p.x());
        // Each point's capacity is the one held at its availability or just past it.
        const double held = capacityAtAvailability(r.configuration, r.direction[kDir12], a - 1e-9);
        // At a step two points share one availability, one with the capacity before the drop and
        // one after it. The way back through pow also rounds, so the value is taken 1e-9 % to
        // either side and a point may match either.
        const double past = capacityAtAvailability(r.configuration, r.direction[kDir12], a + 1e-9);
        QVERIFY2(p.y() == held || p.y() == past, qPrintable(QString::number(p.y())));
    }
    QVERIFY(!seriesPoints(view->chartView, "capacity21Series").isEmpty());
    // The table through the accessibility interface: its name and a cell's value.
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(t);
    // The table interface is null for a widget that does not present itself as a table, so it is
    // checked before a cell is asked for.
    QVERIFY(ai && ai->tableInterface());
    QAccessibleInterface* c = ai->tableInterface()->cellAt(0, ModesView::mode);
    QVERIFY(c);
    QCOMPARE(c->text(QAccessible::Name), QString::fromStdString(r.configuration.modes[0].name));
}

void TestModesPanel::changingTheRadioDropsTheResults() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    page(form).modesPanel()->setCatalogue(testCatalogue());
    InitialData id = link27km();
    // At 6.4 GHz both widths of Six and Wide are listed, so the names used in the cases below are
    // found.
    id.station[1].freqGHz = id.station[2].freqGHz = 6.4;
    showLink(form, id, geo.path());
    QVERIFY(load(form));
    QComboBox* box = page(form).radioBox();
    struct Case {
        const char* what;
        QString from, to;
        bool kept;
    };
    const Case cases[] = {
        {"none to a radio", QStringLiteral("нет"), configName("Wide", 28), false},
        {"a radio to none", configName("Wide", 28), QStringLiteral("нет"), false},
        {"another channel", configName("Six", 28), configName("Six", 56), false},
        {"the same radio", configName("Six", 28), configName("Six", 28), true},
    };
    // Selecting "from" may itself drop the results of the case before, so the run comes after it
    // and only the step to "to" is judged.
    for (const Case& c : cases) {
        box->setCurrentIndex(indexOf(box, c.from));
        QVERIFY2(run(form), c.what);
        QVERIFY(form.session().lastRun);
        box->setCurrentIndex(indexOf(box, c.to));
        // In the last case the index does not change. QComboBox then emits no currentIndexChanged,
        // and the results must stay.
        QCOMPARE(form.session().lastRun.has_value(), c.kept);
        QCOMPARE(!form.resultLabel(QStringLiteral("Label8"))->text().isEmpty(), c.kept);
        // The button and the modes need results that were kept and a radio in them, so of the four
        // cases only the last one expects them.
        QCOMPARE(page(form).capacityButton()->isEnabled(), c.kept && c.to != QStringLiteral("нет"));
        QCOMPARE(page(form).modesView()->hasModes(), c.kept && c.to != QStringLiteral("нет"));
    }
}

void TestModesPanel::keyboardReachesTheRadioAndTheModes() {
    MainWindow& form = fixture_.window();
    page(form).modesPanel()->setCatalogue(testCatalogue());
    // No terrain is loaded and nothing is calculated here: the focus order needs only the window,
    // and the modes further down are made by hand. The test therefore runs without geodata.
    form.session().initialData = link27km();
    form.showInitialData();
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QComboBox* box = page(form).radioBox();
    QCOMPARE(box->accessibleName(), QStringLiteral("Радиостанция"));
    // Tab: availability, the radio, then the commands.
    page(form).availabilityEdit()->setFocus();
    QTRY_VERIFY(page(form).availabilityEdit()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
    // The arrows choose a radio.
    QTest::keyClick(box, Qt::Key_Down);
    // The list starts at "нет", index 0, so one press of Down takes the first radio. The session
    // must follow the keyboard as it follows setCurrentIndex.
    QCOMPARE(box->currentIndex(), 1);
    QVERIFY(form.session().radio);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), page(form).catalogueSettingsButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), page(form).loadButton());
    // The capacity button and the catalogue button are in the focus chain.
    for (QWidget* w : {static_cast<QWidget*>(page(form).capacityButton()),
                       static_cast<QWidget*>(page(form).catalogueSettingsButton())})
        QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));

    // The modes window: the table walked with the arrows, Escape closes it.
    RadioModes r;
    // The last configuration is Wide. Its five modes have to match the five values in each of the
    // arrays below.
    r.configuration = testCatalogue().back();
    for (DirectionModes& d : r.direction) {
        // Availability falls from the slowest mode to the fastest. The entered 99.99 is the second
        // value, hence modeAtRequired = 1 and the mark in row 1. These are set before the times
        // are filled in from the same structure.
        d.availabilityPct = {99.999, 99.99, 99.9, 99, 90};
        d.availabilityLimited.assign(5, false);
        fillTimeInModes(r.configuration, d);
        d.modeAtRequired = 1;
    }
    ModesView* view = page(form).modesView();
    view->setModes(r, 99.99);
    form.hide();  // the offscreen platform keeps the first window active
    view->showOver(&form);
    QVERIFY(QTest::qWaitForWindowActive(view));
    view->table->setFocus();
    // Arrow keys move from the current cell, so a known start is set: Down from row 0 must give
    // row 1, the marked one.
    view->table->setCurrentCell(0, 0);
    QTRY_COMPARE(QApplication::focusWidget(), view->table);
    QTest::keyClick(view->table, Qt::Key_Down);
    QCOMPARE(view->table->currentRow(), 1);
    QCOMPARE(cell(view->table, 1, ModesView::atRequired), kModeAtRequiredMark);
    // A screen reader names the marked cell in words, the others by their text.
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(view->table);
    QVERIFY(ai && ai->tableInterface());
    const struct {
        int row, column;
        QString spoken;
    } cells[] = {{1, ModesView::atRequired, kModeAtRequiredSpoken},
                 {0, ModesView::atRequired, QString()},
                 {1, ModesView::mode, cell(view->table, 1, ModesView::mode)}};
    // Column atRequired is asked for twice: the marked row must be spoken in words, the unmarked
    // one must stay silent. The mode cell shows that ordinary cells keep their own text.
    for (const auto& c : cells) {
        QAccessibleInterface* ci = ai->tableInterface()->cellAt(c.row, c.column);
        QVERIFY(ci);
        QCOMPARE(ci->text(QAccessible::Name), c.spoken);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!view->isVisible());
}

void TestModesPanel::reportHasTheModesOnlyWithARadio() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    QTemporaryDir out;
    QVERIFY(out.isValid());
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    page(form).modesPanel()->setCatalogue(testCatalogue());
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    struct Case {
        QString radio;
        const char* base;
    };
    // Each case saves under its own base name, so a chart file left by one run cannot be taken for
    // the other's.
    const Case cases[] = {{QStringLiteral("нет"), "none"}, {configName("Wide", 28), "wide"}};
    for (const Case& c : cases) {
        QComboBox* box = page(form).radioBox();
        box->setCurrentIndex(indexOf(box, c.radio));
        QVERIFY(run(form));
        const QString base = out.filePath(QString::fromLatin1(c.base));
        // The answer is given before onSaveReport() asks for a file name. It has no extension: the
        // page is then expected at base + ".htm" and the modes chart at base + "-4.jpg".
        rec.saveAnswer = base;
        form.onSaveReport();
        QVERIFY2(rec.errors.isEmpty(), qPrintable(rec.errors.join("|")));
        QFile html(base + ".htm");
        // Opened without QIODevice::Text, so the line ends arrive unchanged and the "\r\n" looked
        // for below is really in the file.
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(html.readAll());
        const std::optional<RadioModes>& modes = form.session().lastRun->radio;
        QCOMPARE(modes.has_value(), c.radio != QStringLiteral("нет"));
        // The picture, the heading and the lines of the modes must appear together or not at all,
        // all decided by whether the run has a radio.
        QCOMPARE(QFile::exists(base + "-4.jpg"), modes.has_value());
        QCOMPARE(text.contains(QStringLiteral("Радиостанция")), modes.has_value());
        if (modes)
            for (const std::string& line : reportModesLines(*modes, form.session().initialData.availabilityPct))
                QVERIFY2(text.contains(QString::fromStdString(line) + "\r\n"), line.c_str());
    }
}

// The user's catalogue: chosen in the settings, written to radios.cfg, added
// to the shipped one; a bad one named with its line, the shipped one kept.
void TestModesPanel::userCatalogueFromTheSettings() {
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString oldCwd = QDir::currentPath();
    // radios.cfg and geoData.cfg are opened by relative names, so the current directory decides
    // where they lie. A temporary one keeps them apart from the files of the place the test was
    // started in.
    QVERIFY(QDir::setCurrent(work.path()));
    MainWindow& form = fixture_.window();
    DialogRecorder& rec = fixture_.recorder();
    ModesPanel* panel = page(form).modesPanel();
    // Taken before any user catalogue is loaded; the later counts are this number plus what was
    // added.
    const std::size_t shipped = panel->catalogue().size();
    QVERIFY(shipped > 0);
    {
        // The inner block closes the file, and so flushes it, before anything reads it.
        QFile f(work.filePath("mine.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kCatalogue);
    }
    {
        QFile f(work.filePath("bad.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\nX,6,7,28,QPSK,abc,30,-88\n");
    }
    struct Case {
        const char* catalogue;  // radios.cfg's line; nullptr: no file
        std::size_t added;
        bool error;
    };
    // mine.csv adds 4, its configurations and not its nine rows. The bad and the missing file add
    // nothing but give an error, while having no radios.cfg at all is no error.
    const Case cases[] = {{nullptr, 0, false}, {"mine.csv", 4, false}, {"bad.csv", 0, true}, {"missing.csv", 0, true}};
    for (const Case& c : cases) {
        // Removed first, so the case without a file really has none and no case reads the line of
        // the one before.
        QFile::remove(kRadioConfigFileName);
        if (c.catalogue) writeGeoDataConfig(kRadioConfigFileName, c.catalogue);
        const QString error = panel->loadSettingsCatalogue();
        // After mine.csv the count returns to the shipped one with bad.csv, so each loading must
        // start from the shipped catalogue and not add to the last result.
        QCOMPARE(panel->catalogue().size(), shipped + c.added);
        QCOMPARE(!error.isEmpty(), c.error);
        // A std::string must not be made from a null pointer, and the first case has one, hence
        // the empty string in its place.
        if (std::string(c.catalogue ? c.catalogue : "") == "bad.csv")
            QVERIFY2(error.contains(QStringLiteral("bad.csv")) && error.contains(QStringLiteral("строка 2")), qPrintable(error));
    }
    // The dialog: "Файл…" then "Сохранить" writes radios.cfg beside geoData.cfg; "Встроенный" removes it.
    QFile::remove(kRadioConfigFileName);
    std::string geoData = work.path().toStdString() + "/";
    {
        SettingsDialog d(geoData);
        QCOMPARE(d.catalogueLabel->text(), QStringLiteral("встроенный"));
        d.onChooseCatalogue();  // cancelled: nothing
        QVERIFY(d.cataloguePath.empty());
        // Set directly in place of an answer to the file dialog; onSave() then writes the full
        // path.
        d.cataloguePath = work.filePath("mine.csv").toStdString();
        d.onSave();
        QCOMPARE(readGeoDataConfig(kRadioConfigFileName), work.filePath("mine.csv").toStdString());
        QCOMPARE(readGeoDataConfig(kGeoDataConfigFileName), geoData);
    }
    {
        SettingsDialog d(geoData);
        // A new dialog reads the choice back from radios.cfg and shows the file's name without its
        // folder.
        QCOMPARE(d.catalogueLabel->text(), QStringLiteral("mine.csv"));
        d.catalogueClearButton->click();
        d.onSave();
        QVERIFY(!QFile::exists(kRadioConfigFileName));
    }
    {
        // An unreadable radios.cfg (here a folder) left as it is: the GeoData folder is still saved.
        QVERIFY(QDir().mkpath(QStringLiteral("radios.cfg/inside")));
        // Removed so that the content compared below can come only from this save, not from the
        // dialogs before.
        QFile::remove(kGeoDataConfigFileName);
        SettingsDialog d(geoData);
        QVERIFY(d.cataloguePath.empty());
        // Shown first, because a dialog that was never visible would pass the check that saving
        // closed it.
        d.show();
        d.onSave();
        QVERIFY(!d.isVisible());
        QVERIFY(rec.errors.isEmpty());
        QCOMPARE(readGeoDataConfig(kGeoDataConfigFileName), geoData);
        QVERIFY(QDir(QStringLiteral("radios.cfg")).removeRecursively());
    }
    // The window's button opens the settings; saved, the list has the user's radios.
    bool geoDataChoosable = false;
    QString folderShown;
    // Stands in for the user at a modal dialog: it works on the dialog directly and its return
    // value serves as the dialog's result. Any other dialog gets 0, the value of
    // QDialog::Rejected.
    rec.modal = [&](QDialog* dialog) {
        auto* d = qobject_cast<SettingsDialog*>(dialog);
        if (!d) return 0;
        geoDataChoosable = d->chooseButton->isEnabled();
        folderShown = d->folderEdit->text();
        d->cataloguePath = work.filePath("mine.csv").toStdString();
        d->onSave();
        return d->result();
    };
    const std::string startFolder = form.session().geoDataPath;  // the fixture's, given back at the end
    form.session().geoDataPath = work.path().toStdString() + "/";
    page(form).catalogueSettingsButton()->click();
    // Four more than shipped and not eight: the user's radios replace those loaded earlier from
    // the same file.
    QCOMPARE(panel->catalogue().size(), shipped + 4);
    QVERIFY(geoDataChoosable);
    QCOMPARE(folderShown, QDir::toNativeSeparators(work.path() + "/"));
    QVERIFY(rec.messages.isEmpty());
    // Another folder chosen from the menu's "Настройки…" is the window's
    // at once: the map keeps its tiles there.
    QVERIFY(QDir(work.path()).mkpath("Other"));
    // The answer has no slash at the end, while the folder shown and stored below has one in
    // native form, which the cache path then continues with "Cache/".
    rec.folderAnswer = work.filePath("Other");
    rec.modal = [&](QDialog* dialog) {
        auto* d = qobject_cast<SettingsDialog*>(dialog);
        if (!d) return 0;
        d->chooseButton->click();
        folderShown = d->folderEdit->text();
        return 0;  // closed without saving: used for this run
    };
    // trigger() runs the connected code synchronously, so the handler above has finished before
    // the checks below.
    form.findChild<QAction*>("MenuItemSettings")->trigger();
    rec.folderAnswer.clear();
    QCOMPARE(folderShown, QDir::toNativeSeparators(work.filePath("Other") + "/"));
    QCOMPARE(form.session().geoDataPath, QDir::toNativeSeparators(work.filePath("Other") + "/").toStdString());
    QCOMPARE(page(form).mapView()->cachePath(), QDir::toNativeSeparators(work.filePath("Other") + "/") + "Cache/");
    form.session().geoDataPath = startFolder;
    // Done before the temporary folder is destroyed at the end of the function: Windows does not
    // delete a directory that is the current one.
    QDir::setCurrent(oldCwd);
}


// The choice stored with the link (initial data, saved in .dat and lks.cfg)
// is the one the list shows, and choosing in the list stores it.
void TestModesPanel::choiceFollowsTheInitialData() {
    MainWindow& form = fixture_.window();
    page(form).modesPanel()->setCatalogue(testCatalogue());
    InitialData id = link27km();
    id.station[1].freqGHz = id.station[2].freqGHz = 6.4;
    // The width picks the second configuration of Six; a match by name alone would show the 28 MHz
    // one.
    id.radio = RadioChoice{"Six", 56};
    form.session().initialData = id;
    form.showInitialData();
    QComboBox* box = page(form).radioBox();
    QCOMPARE(box->currentText(), configName("Six", 56));
    QVERIFY(form.session().radio);
    QCOMPARE(form.session().radio->channelMHz, 56.0);

    // One choice in the list must reach two places: the radio in the session and the stored choice
    // in the initial data.
    box->setCurrentIndex(indexOf(box, configName("Six", 28)));
    QVERIFY(form.session().initialData.radio);
    QCOMPARE(form.session().initialData.radio->channelMHz, 28.0);
    box->setCurrentIndex(0);
    QVERIFY(!form.session().initialData.radio);
    QVERIFY(!form.session().radio);

    // A stored radio the catalogue lacks is not chosen, and no longer stored.
    id.radio = RadioChoice{"Unknown", 28};
    // The local id still holds the link as first built, so assigning it puts back a stored radio
    // after "нет" had cleared it.
    form.session().initialData = id;
    form.showInitialData();
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(!form.session().radio);
    // The list stood at "нет" already, so the index alone would prove little. That the stored
    // choice is gone shows the unknown radio was looked up and dropped.
    QVERIFY(!form.session().initialData.radio);
}

// Makes the main() with the application object and runs the tests. The .moc file has to be
// included after it or at least after the class, because a Q_OBJECT class defined in a .cpp file
// gets its meta-object code that way.
QTEST_MAIN(TestModesPanel)
#include "tst_modes_panel.moc"
