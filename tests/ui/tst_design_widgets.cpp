// The antenna-height dialog and the margin-against-availability view on their
// own, offscreen, over a hand-made link (no data files needed).
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QThread>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "link/antenna_heights.hpp"
#include "link/availability.hpp"
#include "link/qt/availability_chart.hpp"
#include "link/radio_modes.hpp"
#include "propagation/itu_maps.hpp"
#include "test_data.hpp"
#include "ui/availability_view.hpp"
#include "ui/modes_panel.hpp"
#include "ui/dialogs/antenna_heights_dialog.hpp"

using namespace lks;

namespace {

// Plausible map values of a temperate climate.
GeoMapValues maps() {
    // Fields not named here keep the values GeoMapValues starts with.
    GeoMapValues m;
    m.rainPr6 = 2.5;
    m.rainMt = 450;
    m.rainBeta = 0.25;
    m.isotherm0Km = 2.8;
    m.surfVapourGm3 = 7.5;
    m.dNMedian = 40;
    m.supSlope = 1.2;
    m.subSlope = 1.1;
    m.dNdz01 = -350;
    return m;
}

// 20 km over 150 m ground with a 60 m ridge at 12 km, 15 GHz.
InitialData link() {
    InitialData id;
    // Stations are filled at index 1 and 2. They share a longitude and lie 0.18 degrees of
    // latitude apart, which is about 20 km and so agrees with the length of ridgeProfile.
    id.station[1].lat = 55.5;
    id.station[1].lon = 37.45;
    id.station[2].lat = 55.68;
    id.station[2].lon = 37.45;
    for (int s = 1; s <= 2; ++s) {
        id.station[s].freqGHz = s == 1 ? 15.0 : 15.2;
        id.station[s].txPowerDbm = 20;
        // Too low on purpose: 10 m masts on 150 m ground put the straight line at 160 m, under the
        // ridge top at 210 m, so a search has real work to do.
        id.station[s].antHeightM = 10;
        id.station[s].antGainDbi = 38;
        id.station[s].sensitivityDbm = -80;
    }
    id.availabilityPct = 99.9;
    id.polarization = "V";
    return id;
}

// Builds the profile by hand to match link(): 200 intervals of 0.1 km make 20 km, and every
// per-point array needs 201 entries, one more than the intervals.
PathProfile ridgeProfile() {
    PathProfile p;
    const int n = 200;
    p.lengthKm = 20;
    p.intervals = n;
    p.stepKm = 0.1;
    const auto count = static_cast<std::size_t>(n) + 1;
    p.terrain.assign(count, 150);
    // Points 110 to 129 are 11.0 to 12.9 km from station 1; 210 m is the 150 m ground plus the 60
    // m ridge.
    for (int i = 110; i < 130; ++i) p.terrain[i] = 210;
    p.vegetation.assign(count, 0);
    p.buildings.assign(count, 0);
    p.zone12.assign(count, 4);
    p.zone21.assign(count, 4);
    p.height12 = p.terrain;
    // The reverse direction counts its points from station 2, so point i here is point 200 - i of
    // the forward one. The ridge at 110 to 129 therefore appears at 71 to 90.
    p.height21.assign(p.terrain.rbegin(), p.terrain.rend());
    return p;
}

// Makes a new model from the same inputs at each call. The dialog's search and a direct call of
// findAntennaHeights can then work on separate but equal models, and their results must agree.
LinkMarginModel model() { return LinkMarginModel(link(), ridgeProfile(), maps()); }

// Starts a search and waits up to 20 seconds for its end. The spy exists before the start so that
// no signal is missed, and its count is checked first because wait() sees only signals that come
// after it is called.
bool waitSearchOf(AntennaHeightsDialog& d) {
    QSignalSpy spy(&d, &AntennaHeightsDialog::searchFinished);
    d.startSearch();
    return spy.count() == 1 || spy.wait(20000);
}

}  // namespace

// Qt Test runs each private slot as a separate test. Every test builds its own widgets, so none
// depends on what another left behind. Where a search result matters, the expected value mostly
// comes from calling the core functions directly with the same model and options, which checks the
// dialog's wiring rather than fixed heights.
class TestDesignWidgets : public QObject {
    Q_OBJECT
private slots:
    void dialogControlsAreNamedAndReachable();
    void criterionSwitchesItsSettings();
    void searchRunsOffTheUiThreadAndApplies();
    void searchFailureAndNothingFound();
    void cancelStopsTheSearch();
    void newLinkForgetsTheHeightsFound();
    void numbersReadAsTheWindowReadsThem();
    void buttonsTakeTheFieldBeingTyped();
    void focusAfterSearchAndEnterKeepsTheResult();
    void greyedOutKIsNotUsed();
    void viewShowsFiguresAndClears();
    void viewIsAWindowClosedByItsKeys();
    void chartWindowsShareTheirFrame();
    void achievedTexts();
    void resultTellsWhatLiesAbove();
    void capacityCriterionNeedsARadioAndSearchesAsTheCore();
};

void TestDesignWidgets::dialogControlsAreNamedAndReachable() {
    AntennaHeightsDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Подбор высот антенн"));
    // This order matters: the list is also the start of the expected Tab order below.
    const QList<QWidget*> fields = {d.criterionBox, d.marginSpin, d.clearanceSpin, d.kFactorSpin,
                                    d.varyBox,      d.stepSpin,   d.maxSpin};
    for (QWidget* w : fields) {
        QVERIFY2(!w->objectName().isEmpty(), "named");
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        // A bit test, because a field may accept focus by click or wheel as well as by Tab.
        QVERIFY(w->focusPolicy() & Qt::TabFocus);
    }
    QCOMPARE(d.marginSpin->accessibleName(), QStringLiteral("Запас не меньше"));
    QCOMPARE(d.maxSpin->accessibleName(), QStringLiteral("Наибольшая высота"));
    // Tab walks the fields, the result and the buttons in this order.
    QList<QWidget*> chain = fields;
    chain << d.resultLabel << d.searchButton << d.applyButton << d.closeButton;
    QList<QWidget*> visited;
    QWidget* w = chain.front();
    // The focus chain is a ring that also holds widgets outside the list, so those are passed
    // over. The guard ends the walk after 200 steps if an expected widget is not in the ring, and
    // the comparison then fails instead of looping for ever.
    for (int guard = 0; guard < 200 && visited.size() < chain.size(); ++guard, w = w->nextInFocusChain())
        if (chain.contains(w) && !visited.contains(w)) visited << w;
    QCOMPARE(visited, chain);
    // The result line is a value a screen reader reads.
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(d.resultLabel);
    QVERIFY(ai);
    QCOMPARE(ai->text(QAccessible::Name), d.resultLabel->text());
    QCOMPARE(ai->text(QAccessible::Description), QStringLiteral("Результат подбора"));
    QVERIFY(d.searchButton->isDefault());
    // There is no result yet, so there is nothing to apply.
    QVERIFY(!d.applyButton->isEnabled());
    // Defaults: margin 0 dB, 60 % of F1, k = 4/3, both heights, 1 m up to 100 m.
    const HeightSearchOptions o = d.options();
    QCOMPARE(o.criterion, HeightCriterion::margin);
    QCOMPARE(o.vary, VariedHeights::both);
    QCOMPARE(o.marginDb, 0.0);
    QCOMPARE(o.clearancePct, 60.0);
    QVERIFY(std::fabs(o.kFactor - 4.0 / 3.0) < 1e-3);
    QCOMPARE(o.stepM, 1.0);
    QCOMPARE(o.maxM, 100.0);
}

void TestDesignWidgets::criterionSwitchesItsSettings() {
    AntennaHeightsDialog d;
    struct Case {
        int index;
        bool margin, clearance;
        HeightCriterion criterion;
    };
    // Index 1 comes first because the dialog opens on the margin criterion, index 0. Going to 1
    // and back makes both switches real changes.
    for (const Case c : {Case{1, false, true, HeightCriterion::clearance}, Case{0, true, false, HeightCriterion::margin}}) {
        d.criterionBox->setCurrentIndex(c.index);
        QCOMPARE(d.marginSpin->isEnabled(), c.margin);
        QCOMPARE(d.clearanceSpin->isEnabled(), c.clearance);
        QCOMPARE(d.kFactorSpin->isEnabled(), c.clearance);
        QCOMPARE(d.options().criterion, c.criterion);
    }
    d.varyBox->setCurrentIndex(0);
    QCOMPARE(d.options().vary, VariedHeights::station1);
    d.setEnteredHeights(12, 34);
    // Each item names the height that stays fixed: varying station 1 keeps station 2 at 34 m, and
    // varying station 2 keeps station 1 at 12 m.
    QVERIFY(d.varyBox->itemText(0).contains(QStringLiteral("34 м")));
    QVERIFY(d.varyBox->itemText(1).contains(QStringLiteral("12 м")));
}

void TestDesignWidgets::searchRunsOffTheUiThreadAndApplies() {
    AntennaHeightsDialog d;
    // Atomic because the search thread writes it while the test's thread reads it.
    std::atomic<bool> offThread{false};
    QThread* ui = QThread::currentThread();
    // The dialog calls this source itself when it searches, so the source can note which thread it
    // is called on. The model is built there too, not on the window's thread.
    d.setModelSource([&offThread, ui] {
        offThread = QThread::currentThread() != ui;
        return model();
    });
    d.stepSpin->setValue(2);
    d.maxSpin->setValue(60);
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    QSignalSpy applied(&d, &AntennaHeightsDialog::heightsApplied);
    QTest::mouseClick(d.searchButton, Qt::LeftButton);
    // A quick search may already be over at this point, so either state is accepted.
    QVERIFY(d.searching() || finished.count() == 1);
    // wait() reports only a signal that comes during the wait; the count covers one that came
    // earlier.
    QVERIFY(finished.wait(20000) || finished.count() == 1);
    QVERIFY(offThread);
    QVERIFY(!d.searching());

    HeightSearchOptions o = d.options();
    // The same search run directly, with the options the dialog reports. Heights and text must
    // match it, so a change in the core moves both sides together.
    const HeightSearchResult direct = findAntennaHeights(model(), o);
    QVERIFY(direct.found);
    QCOMPARE(d.lastResult().heightsM, direct.heightsM);
    QCOMPARE(d.resultText(), heightsResultText(direct, o));
    QVERIFY(d.resultText().startsWith(QStringLiteral("Высоты антенн: ст. 1 — ")));
    QVERIFY(d.applyButton->isEnabled());

    QTest::mouseClick(d.applyButton, Qt::LeftButton);
    QCOMPARE(applied.count(), 1);
    // heightsM counts from 0, while the stations of InitialData are filled from index 1.
    QCOMPARE(applied[0][0].toDouble(), direct.heightsM[0]);
    QCOMPARE(applied[0][1].toDouble(), direct.heightsM[1]);
    // Applying uses up the offer: the same heights cannot be sent twice, and the result text gains
    // a closing sentence that says so.
    QVERIFY(!d.applyButton->isEnabled());
    QVERIFY(d.resultText().endsWith(QStringLiteral("Высоты внесены в исходные данные.")));
}

void TestDesignWidgets::searchFailureAndNothingFound() {
    AntennaHeightsDialog d;
    // One spy serves all three searches below, so the expected count goes 1, 2, 3.
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    // The error is thrown while the search asks for its model and must come back as text, not end
    // the program. The return type is written out because a body that only throws would be deduced
    // as void.
    d.setModelSource([]() -> LinkMarginModel { throw Error("рельеф не загружен"); });
    d.startSearch();
    QVERIFY(finished.wait(20000) || finished.count() == 1);
    QCOMPARE(d.resultText(), QStringLiteral("Подбор невозможен: рельеф не загружен"));
    QVERIFY(!d.applyButton->isEnabled());
    // A failed search must leave the button usable for another try.
    QVERIFY(d.searchButton->isEnabled());

    d.setModelSource([] { return model(); });
    // Out of reach by simple arithmetic: 20 dBm, two gains of 38 dBi and a sensitivity of -80 dBm
    // leave 176 dB, and free space over 20 km at 15 GHz takes about 142 dB. Some 34 dB remain
    // before gas and rain.
    d.marginSpin->setValue(90);
    d.maxSpin->setValue(10);
    d.startSearch();
    QVERIFY(finished.wait(20000) || finished.count() == 2);
    // 90 dB is beyond what the free-space, gas and rain loss leave: told at once.
    QVERIFY2(d.resultText().startsWith(QStringLiteral(
                 "Ни одна высота антенн до 10 м не может дать запаса не меньше 90 дБ в обоих направлениях: потери в "
                 "свободном пространстве")),
             qPrintable(d.resultText()));
    QVERIFY(d.lastResult().cannotMeet);
    // Zero evaluations show that the bound settled the matter before a single height was tried.
    QCOMPARE(d.lastResult().evaluations, std::size_t{0});
    QVERIFY(!d.lastResult().found);
    QVERIFY(!d.applyButton->isEnabled());

    // A clearance no height up to the maximum gives, after trying them.
    d.criterionBox->setCurrentIndex(1);
    // With masts of at most 10 m the straight line stays at or below 160 m, under the 210 m ridge,
    // so the clearance is negative and far from 900 %.
    d.clearanceSpin->setValue(900);
    d.startSearch();
    QVERIFY(finished.wait(20000) || finished.count() == 3);
    QCOMPARE(d.resultText(), QStringLiteral("Ни одна высота антенн до 10 м с шагом 1 м не дает просвета не меньше 900 % "
                                            "первой зоны Френеля."));
    QVERIFY(!d.lastResult().found);
    // Here the answer comes from trying the heights, not from a bound, so nothing was found but
    // cannotMeet stays false. The two cases have different texts.
    QVERIFY(!d.lastResult().cannotMeet);
    QVERIFY(!d.applyButton->isEnabled());
}

// Cancelling (the progress dialog's "Отмена") stops a search that would
// otherwise try every one of 80 000 heights of station 1.
void TestDesignWidgets::cancelStopsTheSearch() {
    AntennaHeightsDialog d;
    d.show();
    d.setModelSource([] { return model(); });
    // A margin the bound does not rule out, so that every height is tried.
    const LinkMarginModel m = model();
    // Only station 1 is varied in this test, so station 2 keeps its entered height in both bounds.
    const double h2 = m.initialData().station[2].antHeightM;
    // The margin must hold in both directions, so the lower of the two bounds decides. Each covers
    // station 1 from 0.1 m to 8000 m, the range set in the fields below.
    const double cap = std::min(marginUpperBound(m, kDir12, {0.1, h2}, {8000, h2}),
                                marginUpperBound(m, kDir21, {0.1, h2}, {8000, h2}));
    // Asking for 0.1 dB less than the bound keeps the search from being refused at once, yet is
    // hard to reach. If the bound is not finite or is very high, 99 dB is used.
    d.marginSpin->setValue(std::isfinite(cap) ? std::min(cap - 0.1, 99.0) : 99.0);
    d.varyBox->setCurrentIndex(0);
    d.stepSpin->setValue(0.1);
    d.maxSpin->setValue(8000);
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    d.startSearch();
    QVERIFY(d.searching());
    // A second search cannot be started while one runs.
    QVERIFY(!d.searchButton->isEnabled());
    // Cancelling does not skip the normal ending: searchFinished still comes, and the result is
    // marked as stopped.
    d.cancelSearch();
    QVERIFY(finished.wait(20000) || finished.count() == 1);
    QVERIFY(d.lastResult().stopped);
    QVERIFY(!d.lastResult().found);
    QCOMPARE(d.resultText(), QStringLiteral("Подбор прерван."));
    QVERIFY(d.searchButton->isEnabled());
    QVERIFY(!d.searching());
}

// The window hands the dialog the link as it stands each time it opens it:
// heights found for the link before must not be offered for the new one.
void TestDesignWidgets::newLinkForgetsTheHeightsFound() {
    AntennaHeightsDialog d;
    d.setModelSource([] { return model(); });
    d.stepSpin->setValue(2);
    d.maxSpin->setValue(60);
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    QSignalSpy applied(&d, &AntennaHeightsDialog::heightsApplied);
    d.startSearch();
    QVERIFY(finished.wait(20000) || finished.count() == 1);
    QVERIFY(d.lastResult().found);
    QVERIFY(d.applyButton->isEnabled());

    // Setting a source is enough to drop the old result; no search is started here. The new link
    // moves station 2 about 5.6 km north, so heights found before would belong to another path.
    d.setModelSource([] {
        InitialData other = link();
        other.station[2].lat += 0.05;
        return LinkMarginModel(other, ridgeProfile(), maps());
    });
    QVERIFY(!d.lastResult().found);
    QVERIFY(!d.applyButton->isEnabled());
    QCOMPARE(d.resultText(), QStringLiteral("Подбор еще не выполнялся."));
    // Besides looking disabled, the button must send nothing when clicked.
    QTest::mouseClick(d.applyButton, Qt::LeftButton);
    QCOMPARE(applied.count(), 0);
}

// A comma is the decimal separator, never a thousands one; k may be a fraction.
void TestDesignWidgets::numbersReadAsTheWindowReadsThem() {
    AntennaHeightsDialog d;
    d.criterionBox->setCurrentIndex(1);  // every field enabled but the margin
    struct Case {
        // A pointer to the dialog's member, so that one table can name the field for each case.
        QDoubleSpinBox* AntennaHeightsDialog::*spin;
        const char* typed;
        double value;
    };
    const Case cases[] = {
        {&AntennaHeightsDialog::marginSpin, "2,5", 2.5},      {&AntennaHeightsDialog::marginSpin, "-1.5", -1.5},
        {&AntennaHeightsDialog::clearanceSpin, "60,5", 60.5}, {&AntennaHeightsDialog::kFactorSpin, "4/3", 4.0 / 3.0},
        {&AntennaHeightsDialog::kFactorSpin, "1,25", 1.25},   {&AntennaHeightsDialog::kFactorSpin, "2.5/2", 1.25},
        {&AntennaHeightsDialog::stepSpin, "1,5", 1.5},        {&AntennaHeightsDialog::maxSpin, "60,5", 60.5},
        {&AntennaHeightsDialog::maxSpin, "1,000", 1.0},     {&AntennaHeightsDialog::capacitySpin, "120,5", 120.5},
    };
    for (const Case& c : cases) {
        QDoubleSpinBox* spin = d.*c.spin;
        // The margin and capacity fields are off under this criterion, and a disabled field takes
        // no keys.
        spin->setEnabled(true);
        // Starts each case from zero, or from the minimum where that is above zero, so a value
        // left by the case before cannot pass for the typed one.
        spin->setValue(spin->minimum() > 0 ? spin->minimum() : 0);
        spin->selectAll();
        QTest::keyClicks(spin, QString::fromUtf8(c.typed));
        // Turns the typed text into the value, as leaving the field would.
        spin->interpretText();
        // The tolerance asks for six decimals of 4/3: 1.333333 passes, while 1.33333 is off by
        // about 3.3e-6 and fails.
        QVERIFY2(std::fabs(spin->value() - c.value) < 1e-6,
                 qPrintable(QStringLiteral("%1 <- \"%2\": %3").arg(spin->objectName(), c.typed).arg(spin->value())));
    }
    // Text that is no number is not typed at all.
    d.stepSpin->selectAll();
    // The text is selected, so an accepted key would replace it. Refused keys leave the 1.5 typed
    // into this field by the table above.
    QTest::keyClicks(d.stepSpin, QStringLiteral("x/"));
    d.stepSpin->interpretText();
    QCOMPARE(d.stepSpin->value(), 1.5);
}

// "Подобрать" and "Применить" pressed by their Alt keys, the focus still in a
// field being typed in: the search takes the typed value, and heights found
// under the value before are not applied.
void TestDesignWidgets::buttonsTakeTheFieldBeingTyped() {
    AntennaHeightsDialog d;
    d.setModelSource([] { return model(); });
    d.stepSpin->setValue(2);
    d.maxSpin->setValue(60);
    d.show();
    // Focus works only in an active window, and this test is about a field that keeps the focus.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    QSignalSpy applied(&d, &AntennaHeightsDialog::heightsApplied);
    d.marginSpin->setFocus();
    d.marginSpin->selectAll();
    QTest::keyClicks(d.marginSpin, QStringLiteral("-5"));
    d.searchButton->click();  // as Alt+Д does: the focus stays in the field
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    // The click must first take over the number still being typed; otherwise the search would run
    // with the earlier margin.
    QCOMPARE(d.options().marginDb, -5.0);
    const HeightSearchResult direct = findAntennaHeights(model(), d.options());
    QVERIFY(direct.found);
    QCOMPARE(d.lastResult().heightsM, direct.heightsM);

    d.marginSpin->setFocus();
    d.marginSpin->selectAll();
    // -9 dB is a looser demand than -5 dB, so the heights found would still meet it. They are
    // dropped all the same, because they are not the answer to the conditions now shown.
    QTest::keyClicks(d.marginSpin, QStringLiteral("-9"));
    d.applyButton->click();  // as Alt+М does
    // The same click takes over the typed value, finds that the conditions changed and so applies
    // nothing.
    QCOMPARE(applied.count(), 0);
    QCOMPARE(d.options().marginDb, -9.0);
    QVERIFY(!d.applyButton->isEnabled());
    QVERIFY(!d.lastResult().found);
    QCOMPARE(d.resultText(), QStringLiteral("Условия подбора изменены: нажмите «Подобрать»."));
}

// After a search the focus is on the button to press next, which carries the
// result for a screen reader; Enter, wherever the focus is, never closes the
// dialog with the heights found.
void TestDesignWidgets::focusAfterSearchAndEnterKeepsTheResult() {
    AntennaHeightsDialog d;
    d.setModelSource([] { return model(); });
    d.stepSpin->setValue(2);
    d.maxSpin->setValue(60);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    QSignalSpy applied(&d, &AntennaHeightsDialog::heightsApplied);
    QTest::mouseClick(d.searchButton, Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QVERIFY(d.lastResult().found);
    QCOMPARE(QApplication::focusWidget(), d.applyButton);
    QVERIFY(d.applyButton->isDefault());
    // The result is repeated as the button's description, so a screen reader speaks it when the
    // focus lands there.
    QCOMPARE(d.applyButton->accessibleDescription(), d.resultText());
    d.closeButton->setFocus();
    // In a QDialog a focused push button answers Enter itself if it is autoDefault, which is what
    // buttons get by default. Close must not be, or this key would shut the dialog.
    QTest::keyClick(d.closeButton, Qt::Key_Return);
    QVERIFY(d.isVisible());
    QCOMPARE(applied.count(), 1);  // Enter pressed the default button, "Применить"

    // Nothing found: back on "Подобрать".
    d.marginSpin->setValue(90);
    // The same demand that the bound refuses in searchFailureAndNothingFound, so this search ends
    // without heights.
    d.maxSpin->setValue(10);
    QTest::mouseClick(d.searchButton, Qt::LeftButton);
    QVERIFY(finished.count() == 2 || finished.wait(20000));
    QVERIFY(!d.lastResult().found);
    QCOMPARE(QApplication::focusWidget(), d.searchButton);
    QVERIFY(d.searchButton->isDefault());
    QCOMPARE(d.searchButton->accessibleDescription(), d.resultText());
}

// k is greyed out under the margin criterion: the clearance reported then is
// at 4/3, whatever the field holds, and the result says which k it is at.
void TestDesignWidgets::greyedOutKIsNotUsed() {
    struct Case {
        int criterion;
        double typedK;
        double usedK;
        const char* kText;
    };
    // The first case types 2 under the margin criterion and must get 4/3. The others use the field
    // as typed, and 4/3 must be shown as a fraction, not as decimals.
    for (const Case c : {Case{0, 2.0, 4.0 / 3.0, "4/3"}, Case{1, 2.0, 2.0, "2"}, Case{1, 4.0 / 3.0, 4.0 / 3.0, "4/3"}}) {
        AntennaHeightsDialog d;
        d.setModelSource([] { return model(); });
        d.criterionBox->setCurrentIndex(c.criterion);
        d.kFactorSpin->setValue(c.typedK);
        // A clearance below zero allows the ridge to rise into the path, so the clearance cases
        // find heights within the 100 m limit.
        d.clearanceSpin->setValue(-100);
        d.stepSpin->setValue(2);
        d.maxSpin->setValue(100);
        // QCOMPARE on doubles allows a relative difference of about 1e-12, so a k rounded to
        // 1.333333 would fail here.
        QCOMPARE(d.options().kFactor, c.usedK);
        QVERIFY(waitSearchOf(d));
        QVERIFY(d.lastResult().found);
        // The colon after %1 matters: without it "2" would also match a longer number such as 2.5.
        QVERIFY2(d.resultText().contains(QStringLiteral("Наименьший просвет при k = %1: ").arg(c.kText)),
                 qPrintable(d.resultText()));
        const HeightSearchResult direct = findAntennaHeights(model(), d.options());
        QCOMPARE(d.lastResult().clearancePctF1, direct.clearancePctF1);
        // The fields, taken again unchanged by "Применить", keep the result.
        QSignalSpy applied(&d, &AntennaHeightsDialog::heightsApplied);
        d.applyButton->click();
        QCOMPARE(applied.count(), 1);
    }
}

void TestDesignWidgets::viewShowsFiguresAndClears() {
    AvailabilityView v;
    QVERIFY(!v.hasFigures());
    QCOMPARE(v.table->rowCount(), 0);
    const LinkMarginModel m = model();
    const AvailabilityFigures f = availabilityFigures(m);
    // The second argument is the required availability, which becomes the vertical line checked
    // below.
    v.setFigures(f, 99.9);
    QVERIFY(v.hasFigures());
    QCOMPARE(v.table->rowCount(), 11);
    QCOMPARE(v.table->item(6, 0)->text(), QStringLiteral("99.9"));
    // Row 6 of the table must show point 6 of the curve, so the expected text is made from that
    // point with the same rounding.
    QCOMPARE(v.table->item(6, 1)->text(), QString::fromStdString(formatFixed(round01(f.curve.marginDb12[6]), 1)));
    QVERIFY(v.summaryLabel->text().contains(achievedAvailabilityText(f.achieved[kDir21])));

    QChart* chart = v.chartView->chart();
    QCOMPARE(chart->title(), QStringLiteral("Запас — доступность"));
    // The series are looked up by objectName. A changed name gives a null pointer, which the check
    // below catches before the pointer is used.
    auto* m12 = chart->findChild<QLineSeries*>(QStringLiteral("margin12Series"));
    auto* m21 = chart->findChild<QLineSeries*>(QStringLiteral("margin21Series"));
    auto* entered = chart->findChild<QLineSeries*>(QStringLiteral("enteredSeries"));
    QVERIFY(m12 && m21 && entered);
    QCOMPARE(m12->count(), static_cast<int>(f.chart.availabilityPct.size()));
    // Points at −log10(100 − a): the margin of the model at that availability.
    const QPointF last = m21->at(m21->count() - 1);
    // The last point is 99.999 %: 100 - 99.999 leaves 0.001, and -log10(0.001) is 3.
    QVERIFY(std::fabs(last.x() - 3.0) < 1e-6);
    QCOMPARE(last.y(), m.margin(kDir21, 99.999));
    QVERIFY(std::fabs(entered->at(0).x() - 1.0) < 1e-9);  // 99.9 %: unavailability 0.1 %
    QCOMPARE(entered->name(), QStringLiteral("Заданная, 99.9 %"));

    v.clear();
    QVERIFY(!v.hasFigures());
    QCOMPARE(v.table->rowCount(), 0);
    // Clearing removes the line of the required availability too, not just the two curves.
    QVERIFY(v.chartView->chart()->series().isEmpty());
}

// The chart's window reads to a screen reader as a window with its title and
// a named chart; Escape and Ctrl+W close it.
void TestDesignWidgets::viewIsAWindowClosedByItsKeys() {
    QWidget owner;
    // It has a parent and must still be a window of its own, not a panel inside its owner.
    AvailabilityView v(&owner);
    QVERIFY(v.isWindow());
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&v);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Запас — доступность"));
    // The viewport is a separate widget inside the chart view, so it needs its own name.
    for (QWidget* chart : {static_cast<QWidget*>(v.chartView), v.chartView->viewport()}) {
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(chart);
        QVERIFY(ai);
        QVERIFY2(!ai->text(QAccessible::Name).isEmpty(), qPrintable(chart->objectName()));
    }
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const Key k : {Key{Qt::Key_Escape, Qt::NoModifier}, Key{Qt::Key_W, Qt::ControlModifier}}) {
        // The key of the round before closed the view, so it is shown again.
        v.show();
        QVERIFY(QTest::qWaitForWindowActive(&v));
        // The keys must work with the focus inside the table, not just on the window itself.
        v.table->setFocus();
        QTest::keyClick(QApplication::focusWidget(), k.key, k.modifiers);
        QVERIFY2(!v.isVisible(), qPrintable(QKeySequence(k.key | k.modifiers).toString()));
    }
}

// Both chart windows: a window to a screen reader, named by its title, closed
// by Escape and Ctrl+W, and first shown centred on the window that opens it.
void TestDesignWidgets::chartWindowsShareTheirFrame() {
    struct Case {
        const char* name;
        QString title;
        std::function<QWidget*(QWidget*)> make;
        // Each view has its own showOver, so every row brings a function that casts to its type.
        // The cast is valid because the same row's make built the widget.
        std::function<void(QWidget*, const QWidget*)> showOver;
    };
    const Case cases[] = {
        {"availability", kAvailabilityChartTitle, [](QWidget* p) -> QWidget* { return new AvailabilityView(p); },
         [](QWidget* w, const QWidget* o) { static_cast<AvailabilityView*>(w)->showOver(o); }},
        {"capacity", QStringLiteral("Пропускная способность — доступность"),
         [](QWidget* p) -> QWidget* { return new ModesView(p); },
         [](QWidget* w, const QWidget* o) { static_cast<ModesView*>(w)->showOver(o); }},
    };
    for (const Case& c : cases) {
        QWidget owner;
        owner.setGeometry(100, 120, 900, 700);
        // The owner is the parent and deletes the view at the end of each round.
        QWidget* view = c.make(&owner);
        QVERIFY2(view->isWindow(), c.name);
        QCOMPARE(view->windowTitle(), c.title);
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(view);
        QVERIFY2(window, c.name);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), c.title);
        struct Key {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        };
        for (const Key k : {Key{Qt::Key_Escape, Qt::NoModifier}, Key{Qt::Key_W, Qt::ControlModifier}}) {
            // Centring is checked at both openings, so closing by a key must not spoil it.
            c.showOver(view, &owner);
            QVERIFY2(QTest::qWaitForWindowActive(view), c.name);
            const QPoint offset = view->frameGeometry().center() - owner.frameGeometry().center();
            // Two pixels allow for rounding when a width or height is odd.
            QVERIFY2(offset.manhattanLength() <= 2, c.name);
            QTest::keyClick(view, k.key, k.modifiers);
            QVERIFY2(!view->isVisible(), qPrintable(QString::fromLatin1(c.name) + QLatin1Char(' ') +
                                                    QKeySequence(k.key | k.modifiers).toString()));
        }
    }
}

void TestDesignWidgets::achievedTexts() {
    struct Case {
        double pct;
        // True when the achieved value lies at an end of the range examined. The sign of the
        // margin then picks the mark: 99.999 with +4.2 dB reads "≥99.999", and 0.001 with -3 dB
        // reads "≤0.001".
        bool limited;
        double marginDb;
        const char* text;
    };
    // More decimals are kept as the value nears 100: 1.8118 becomes 1.8, 96.634018 becomes 96.63
    // and 99.12345 becomes 99.123. Trailing zeros are dropped. 99.89999 is cut to 99.899, because
    // rounding it would show 99.9 beside a margin that is still negative.
    const Case cases[] = {
        {96.634018, false, 0, "96.63"}, {99.99463418, false, 0, "99.99463"}, {99.999, true, 4.2, "≥99.999"},
        {0.001, true, -3, "≤0.001"},    {50, false, 0, "50"},                 {99.9, false, 0, "99.9"},
        {99.95, false, 0, "99.95"},     {99.12345, false, 0, "99.123"},       {1.8118, false, 0, "1.8"},
        // never rounded up to the required value beside it
        {99.897, false, -0.1, "99.897"}, {99.89999, false, -0.0001, "99.899"}, {99.99996, false, 0, "99.99996"},
    };
    for (const Case& c : cases) {
        AchievedAvailability a;
        a.availabilityPct = c.pct;
        a.limited = c.limited;
        a.marginDb = c.marginDb;
        QCOMPARE(achievedAvailabilityText(a), QString::fromUtf8(c.text));
    }
}

// The result names the margins one step up and the top of the run that
// holds, so that a mast on a cliff edge shows.
void TestDesignWidgets::resultTellsWhatLiesAbove() {
    // At 4 m both margins are near +2 dB, but at 5 m they fall to about -6.6 dB, so the criterion
    // holds up to 4 m and no further.
    HeightSearchResult cliff;
    cliff.found = true;
    cliff.heightsM = {4, 4};
    cliff.marginDb = {1.94, 1.96};
    cliff.stepUpOnGrid = true;
    cliff.stepUpHeightsM = {5, 5};
    cliff.stepUpMarginDb = {-6.64, -6.61};
    cliff.holdsUpToM = {4, 4};
    // Each variant copies the one before and changes only what its case is about.
    HeightSearchResult rising = cliff;
    rising.stepUpMarginDb = {2.5, 2.44};
    rising.holdsUpToM = {100, 100};
    rising.holdsToGridTop = true;
    HeightSearchResult atTop = rising;
    // The step-up heights and margins are still filled in here. The flag alone must keep that
    // sentence out of the text.
    atTop.stepUpOnGrid = false;
    const struct {
        const char* name;
        HeightSearchResult r;
        const char* above;
    } cases[] = {
        {"cliff", cliff,
         "\nНа шаг выше (ст. 1 — 5 м, ст. 2 — 5 м): запас 1->2: -6.6 дБ, 2->1: -6.6 дБ. "
         "Критерий выполняется только до ст. 1 — 4 м, ст. 2 — 4 м; выше не выполняется."},
        {"rising", rising,
         "\nНа шаг выше (ст. 1 — 5 м, ст. 2 — 5 м): запас 1->2: 2.5 дБ, 2->1: 2.4 дБ. "
         "Критерий выполняется и выше, до наибольшей высоты сетки."},
        {"at the top", atTop, " Критерий выполняется и выше, до наибольшей высоты сетки."},
    };
    HeightSearchOptions o;
    for (const auto& c : cases) {
        QCOMPARE(heightsAboveText(c.r), QString::fromUtf8(c.above));
        // The text about what lies above must close the full result, whatever comes before it.
        QVERIFY2(heightsResultText(c.r, o).endsWith(QString::fromUtf8(c.above)), c.name);
    }
}

// The capacity criterion: offered only with the window's radio, and its
// answer is the one lks-calc's core gives for the same inputs.
void TestDesignWidgets::capacityCriterionNeedsARadioAndSearchesAsTheCore() {
    // Unlike the other tests here, this one reads real map files, so it is skipped without them.
    if (!testdata::haveGeoData()) QSKIP("ITU maps not found (set LKS_GEODATA)");
    // The maps are read at the middle of the link: 55.59 lies halfway between 55.5 and 55.68.
    const LinkMarginModel real(link(), ridgeProfile(), readGeoMaps(55.59, 37.45, testdata::geoDataPath()));
    RadioConfiguration radio;
    radio.radio = "Test";
    // The range has to take in both station frequencies, 15.0 and 15.2 GHz.
    radio.minGHz = 10;
    radio.maxGHz = 20;
    radio.channelMHz = 28;
    radio.modes = {{"QPSK", 40, 24, -88}, {"16QAM", 80, 21, -81}, {"64QAM", 120, 19, -75}, {"256QAM", 160, 17, -69}};

    AntennaHeightsDialog d;
    // The source copies the model at each call and holds a reference to the original, which is
    // declared before the dialog and so outlives it.
    d.setModelSource([&real] { return real; });
    const int capacityItem = d.criterionBox->findText(QStringLiteral("Пропускная способность"), Qt::MatchStartsWith);
    QCOMPARE(capacityItem, 2);
    // Without a radio the item is greyed out, says why, and the keys pass it by.
    auto isOffered = [&] { return bool(d.criterionBox->model()->flags(d.criterionBox->model()->index(capacityItem, 0)) &
                                       Qt::ItemIsEnabled); };
    QVERIFY(!isOffered());
    QVERIFY(d.criterionBox->itemText(capacityItem).contains(QStringLiteral("выберите радиостанцию")));
    d.criterionBox->setFocus();
    // Down moves step by step and End jumps to the last item; both must stop short of the
    // greyed-out one.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End}) {
        QTest::keyClick(d.criterionBox, key);
        QVERIFY(d.criterionBox->currentIndex() != capacityItem);
    }
    QVERIFY(d.options().criterion != HeightCriterion::capacity);

    d.setRadio(radio);
    QVERIFY(isOffered());
    QCOMPARE(d.criterionBox->itemText(capacityItem), QStringLiteral("Пропускная способность"));
    // The End key that was refused before now reaches the item.
    QTest::keyClick(d.criterionBox, Qt::Key_End);
    QCOMPARE(d.criterionBox->currentIndex(), capacityItem);
    QVERIFY(d.capacitySpin->isEnabled());
    QVERIFY(!d.marginSpin->isEnabled());
    QVERIFY(!d.kFactorSpin->isEnabled());
    QVERIFY(d.capacitySpin->accessibleName().startsWith(QStringLiteral("Пропускная способность")));
    QVERIFY(d.capacitySpin->suffix().contains(QStringLiteral("Мбит/с")));
    d.capacitySpin->selectAll();
    // Just above the 40 of QPSK, so that mode no longer suffices and 16QAM with 80 is the lowest
    // that does. The result text checked below names it for both directions.
    QTest::keyClicks(d.capacitySpin, QStringLiteral("40,5"));
    d.stepSpin->setValue(2);
    d.maxSpin->setValue(100);
    // "Подобрать" takes the number being typed.
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    QTest::mouseClick(d.searchButton, Qt::LeftButton);
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QCOMPARE(d.capacitySpin->value(), 40.5);

    // The options are written out rather than taken from the dialog, so a field the dialog fails
    // to pass on shows as a difference.
    HeightSearchOptions o;
    o.criterion = HeightCriterion::capacity;
    o.capacityMbps = 40.5;
    // A plain pointer to the local radio, which must live until both the search and the result
    // text are done.
    o.radio = &radio;
    o.stepM = 2;
    o.maxM = 100;
    const HeightSearchResult direct = findAntennaHeights(real, o);
    QVERIFY(direct.found);
    QCOMPARE(d.lastResult().found, direct.found);
    QCOMPARE(d.lastResult().heightsM, direct.heightsM);
    QCOMPARE(d.lastResult().capacityMode, direct.capacityMode);
    QCOMPARE(d.lastResult().marginDb, direct.marginDb);
    QCOMPARE(d.resultText(), heightsResultText(direct, o));
    QVERIFY2(d.resultText().contains(QStringLiteral("Режим 1->2: 16QAM, 2->1: 16QAM")), qPrintable(d.resultText()));

    // The radio given up: the criterion falls back and is no longer offered.
    d.setRadio(std::nullopt);
    QVERIFY(!isOffered());
    QVERIFY(d.criterionBox->currentIndex() != capacityItem);
    QVERIFY(d.options().criterion != HeightCriterion::capacity);
}

// Supplies main() with the application object the widgets need. The .moc include below is needed
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestDesignWidgets)
#include "tst_design_widgets.moc"
