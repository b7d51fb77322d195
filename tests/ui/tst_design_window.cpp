// The achieved availability, the chart "Запас — доступность" and the dialog
// "Подбор высот антенн" inside the main window, over real terrain.
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "common/numbers.hpp"
#include "link/antenna_heights.hpp"
#include "link/availability.hpp"
#include "link/result_fields.hpp"
#include "ui/availability_view.hpp"
#include "ui/dialogs/antenna_heights_dialog.hpp"
#include "ui/results_panel.hpp"
#include "ui/window_test_util.hpp"

using namespace lks;
using namespace lks::windowtest;

class TestDesignWindow : public QObject {
    Q_OBJECT
private slots:
    // A new window and recorder for every test.
    void init() { fixture_.start(); }
    void cleanup() { fixture_.end(); }
    void heightsWithoutTerrainSaySo();
    void heightsRefusedForAFieldThatIsNoNumber();
    void runShowsTheRowAndTheChart();
    void heightsFoundAndApplied();
    void availabilityWindowOpensOverTheMainWindow();
    void heightsSearchIsTheWindowsLongWork();

private:
    WindowFixture fixture_;
};

namespace {

QAction* action(MainWindow& form, const char* name) {
    for (QAction* a : form.menuBar()->findChildren<QAction*>())
        if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
}

bool waitSearch(AntennaHeightsDialog& d) {
    QSignalSpy spy(&d, &AntennaHeightsDialog::searchFinished);
    d.startSearch();
    return spy.wait(60000) || spy.count() == 1;
}

}  // namespace

void TestDesignWindow::heightsWithoutTerrainSaySo() {
    DialogRecorder& rec = fixture_.recorder();
    MainWindow& form = fixture_.window();
    QAction* a = action(form, "MenuItemHeights");
    QVERIFY(a);
    QCOMPARE(a->text(), QStringLiteral("Подбор &высот антенн"));
    QCOMPARE(qobject_cast<QMenu*>(a->parent())->objectName(), QStringLiteral("MenuItem5"));
    a->trigger();  // the recorder stands in for the modal loop
    AntennaHeightsDialog& d = form.antennaHeightsDialog();
    QVERIFY(waitSearch(d));
    QCOMPARE(d.resultText(), QStringLiteral("Подбор невозможен: сначала загрузите рельеф кнопкой «Загрузить базы»"));
    QVERIFY(!d.applyButton->isEnabled());
    QVERIFY(!page(form).availabilityButton()->isEnabled());
}

// A field whose text is no number (not left yet: its old value is still in
// the initial data) stops the search as it stops "Рассчитать".
void TestDesignWindow::heightsRefusedForAFieldThatIsNoNumber() {
    DialogRecorder& rec = fixture_.recorder();
    MainWindow& form = fixture_.window();
    page(form).freqEdit(1)->setText(QStringLiteral("abc"));
    QAction* a = action(form, "MenuItemHeights");
    QVERIFY(a);
    a->trigger();
    QCOMPARE(rec.errors.size(), 1);
    QCOMPARE(rec.errors[0], QStringLiteral("Не число в поле: ") + QString::fromUtf8(fieldRange(FieldId::Freq1).caption) +
                                QStringLiteral(", станция 1"));
    QCOMPARE(form.antennaHeightsDialog().resultText(), QStringLiteral("Подбор еще не выполнялся."));
}

// After "Рассчитать": the row of both directions with the run's values, the
// button to the chart, the chart and its table; "Очистить всё" clears them.
void TestDesignWindow::runShowsTheRowAndTheChart() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    DialogRecorder& rec = fixture_.recorder();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QVERIFY(run(form));
    QVERIFY(form.session().lastRun);
    const LinkResults& r = form.session().lastRun->analysis.results;
    const ResultField* f = resultField("achievedAvailabilityPct");
    QVERIFY(f);
    for (Direction dir : {kDir12, kDir21}) {
        QLabel* l = form.resultLabel(dir == kDir12 ? "result_achievedAvailabilityPct12" : "result_achievedAvailabilityPct21");
        QVERIFY(l);
        QCOMPARE(l->text(), QString::fromStdString(panelText(*f, r, dir)));
        QVERIFY(!l->text().isEmpty());
        // The value as the model finds it, and it fits its column.
        QCOMPARE(r.achievedAvailabilityPct[dir], form.session().lastRun->availability.achieved[dir].availabilityPct);
        QVERIFY(QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->width());
    }
    // A bound, the widest text the row shows, fits as well.
    QLabel* row = form.resultLabel("result_achievedAvailabilityPct12");
    QVERIFY(QFontMetrics(row->font()).horizontalAdvance(QStringLiteral("≥99.999")) <= row->width());

    QVERIFY(page(form).availabilityButton()->isEnabled());
    QVERIFY(!page(form).availabilityView()->isVisible());
    QTest::mouseClick(page(form).availabilityButton(), Qt::LeftButton);
    QVERIFY(page(form).availabilityView()->isVisible());
    QVERIFY(page(form).availabilityView()->hasFigures());
    QCOMPARE(page(form).availabilityView()->table->rowCount(), 11);
    QCOMPARE(page(form).availabilityView()->table->item(6, 1)->text(),
             QString::fromStdString(formatValue(form.session().lastRun->availability.curve.marginDb12[6], ValueFormat::fixedOne)));

    form.onClearAll();
    QVERIFY(!page(form).availabilityButton()->isEnabled());
    QVERIFY(!page(form).availabilityView()->hasFigures());
    QCOMPARE(form.resultLabel("result_achievedAvailabilityPct12")->text(), QString());
}

// The dialog over the loaded terrain finds what the core finds; "Применить"
// puts the heights into the fields and the initial data and clears the results.
void TestDesignWindow::heightsFoundAndApplied() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    DialogRecorder& rec = fixture_.recorder();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    QVERIFY(run(form));
    form.onAntennaHeights();
    AntennaHeightsDialog& d = form.antennaHeightsDialog();
    d.criterionBox->setCurrentIndex(1);  // clearance
    d.stepSpin->setValue(2);
    d.maxSpin->setValue(80);
    QVERIFY(waitSearch(d));
    const HeightSearchOptions o = d.options();
    const HeightSearchResult direct =
        findAntennaHeights(linkMarginModel(form.session().initialData, form.session().geoDataPath, *form.session().heightGrid), o);
    QVERIFY(direct.found);
    QCOMPARE(d.lastResult().heightsM, direct.heightsM);
    QCOMPARE(d.resultText(), heightsResultText(direct, o));
    QVERIFY(d.applyButton->isEnabled());

    QTest::mouseClick(d.applyButton, Qt::LeftButton);
    QCOMPARE(page(form).antHeightEdit(1)->text(), QString::fromStdString(formatGeneral(direct.heightsM[0])));
    QCOMPARE(page(form).antHeightEdit(2)->text(), QString::fromStdString(formatGeneral(direct.heightsM[1])));
    QCOMPARE(form.session().initialData.station[1].antHeightM, direct.heightsM[0]);
    QCOMPARE(form.session().initialData.station[2].antHeightM, direct.heightsM[1]);
    QVERIFY(!form.session().lastRun);
    QCOMPARE(form.resultLabel("Label8")->text(), QString());
    QVERIFY(!page(form).availabilityButton()->isEnabled());
    // A new run with the heights applied meets the clearance.
    QVERIFY(run(form));
    QVERIFY(clearancePctF1(linkMarginModel(form.session().initialData, form.session().geoDataPath, *form.session().heightGrid).profile(),
                           form.session().initialData, direct.heightsM[0], direct.heightsM[1], o.kFactor) >= o.clearancePct);
}

// The chart's window opens centred on the main window (not over the map at
// the corner of the screen) and comes back where the user left it.
void TestDesignWindow::availabilityWindowOpensOverTheMainWindow() {
    DialogRecorder& rec = fixture_.recorder();
    MainWindow& form = fixture_.window();
    form.move(150, 40);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.onAvailabilityChart();
    AvailabilityView* v = page(form).availabilityView();
    QVERIFY(v->isVisible());
    QVERIFY(v->isWindow());
    const QPoint offset = v->frameGeometry().center() - form.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    v->move(v->pos() + QPoint(30, 20));
    const QPoint moved = v->pos();
    form.onAvailabilityChart();
    QCOMPARE(v->pos(), moved);
}

// The search is the window's long work: the window's progress dialog shows
// it and its "Отмена" stops it; the window takes no input meanwhile.
void TestDesignWindow::heightsSearchIsTheWindowsLongWork() {
    LKS_QSKIP_WITHOUT_TERRAIN();
    RealGeoData geo;
    MainWindow& form = fixture_.window();
    form.setProgressDelayMs(0);
    showLink(form, link27km(), geo.path());
    QVERIFY(load(form));
    form.onAntennaHeights();
    AntennaHeightsDialog& d = form.antennaHeightsDialog();
    d.marginSpin->setValue(99);
    d.maxSpin->setValue(8000);
    QSignalSpy finished(&d, &AntennaHeightsDialog::searchFinished);
    d.startSearch();
    QVERIFY(form.busy());
    QVERIFY(d.searching());
    QTRY_VERIFY_WITH_TIMEOUT(form.progressDialog() != nullptr, 20000);
    QCOMPARE(form.progressDialog()->labelText(), QStringLiteral("Подбор высот антенн"));
    auto* cancel = form.progressDialog()->findChild<QPushButton*>();
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QVERIFY(d.lastResult().stopped);
    QCOMPARE(d.resultText(), QStringLiteral("Подбор прерван."));
    QVERIFY(!form.busy());
    QVERIFY(!form.progressDialog());
}

QTEST_MAIN(TestDesignWindow)
#include "tst_design_window.moc"
