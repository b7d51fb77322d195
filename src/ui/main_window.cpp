/*
 * Builds the main window and joins its widgets to the session that loads terrain and runs the
 * calculation in the background. Button and map actions go through command(), which turns
 * exceptions into messages; the load and run handlers check their input, start the work and
 * return. The results come back through the session's signals: onViewReady(), showAnalysis(), the
 * margin chart, drawZone() and onRan(). While work goes on, an event filter holds back input to
 * the window and busy() stops handlers that must not overlap. A load turns the terrain state on;
 * moving or zooming the map turns it off.
 */
#include "ui/main_window.hpp"
#include "ui/network_view.hpp"

#include <QApplication>
#include <QFontMetrics>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QKeySequence>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <cmath>

#include "common/error.hpp"
#include "common/numbers.hpp"
#include "link/link_checks.hpp"
#include "link/qt/link_charts.hpp"
#include "link/qt/zone_marks.hpp"
#include "link/midpoint.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "terrain/view_area.hpp"
#include "ui/cursor_readouts.hpp"
#include "ui/field_number.hpp"
#include "ui/logo.hpp"
#include "ui/map/map_view.hpp"
#include "ui/panel_style.hpp"
#include "ui/prompts.hpp"
#include "ui/results_panel.hpp"
#include "ui/availability_view.hpp"
#include "ui/modes_panel.hpp"
#include "ui/station_inputs.hpp"
#include "ui/view_descriptions.hpp"
#include "ui/map/picture_view.hpp"

namespace lks {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// "55.500000° N", "3.250000° S", "0.000000°".
QString degreesText(double v, char pos, char neg) {
    // The letter carries the sign, so the number is printed without it: -3.25 with 'N' and 'S'
    // gives "3.250000° S". Exactly zero belongs to neither side and gets no letter.
    QString t = QString::fromStdString(formatFixed(std::abs(v), 6)) + QChar(0x00B0);
    if (v > 0) t += QString(QLatin1Char(' ')) + QLatin1Char(pos);
    if (v < 0) t += QString(QLatin1Char(' ')) + QLatin1Char(neg);
    return t;
}

QString shortNumber(double v) { return qs(formatGeneral(round01(v))); }

}  // namespace

// ---------------------------------------------------------------- worker jobs

// While a worker runs, the window repaints but takes no input (the progress
// dialog, a window of its own, still does).
class MainWindow::InputBlocker : public QObject {
public:
    explicit InputBlocker(MainWindow* form) : QObject(form), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Tested before the widget check, because a shortcut event can go to an object that is not
        // a widget, such as a QShortcut or a QAction.
        if (event->type() == QEvent::Shortcut) return true;  // menu items and keys too
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::ContextMenu:
                // window() gives the top-level window a widget sits in. The progress dialog is its
                // own window even as a child of the form, so its cancel button still gets clicks.
                // Types not listed here, such as paint and close events, pass for every widget.
                return static_cast<QWidget*>(watched)->window() == form_;
            default: return false;
        }
    }

private:
    MainWindow* form_;
};

// ---------------------------------------------------------------- construction

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QString::fromUtf8("Линкстар  (LKS) v" LKS_VERSION));
    setWindowIcon(appIcon());  // the logo's, as the desktop entry's icon
    // The order matters: the handlers and the terrain state use widgets that buildLayout()
    // creates, and showInitialData() fills the fields last of all.
    buildLayout();
    createMenus();
    connectHandlers();
    setTerrainState(false);
    showInitialData();

    blocker_ = new InputBlocker(this);
    connect(&session_, &LinkSession::workStarted, this, &MainWindow::onWorkStarted);
    connect(&session_, &LinkSession::workEnded, this, &MainWindow::onWorkEnded);
    connect(&session_, &LinkSession::loaded, this, &MainWindow::onLoaded);
    connect(&session_, &LinkSession::viewReady, this, &MainWindow::onViewReady);
    connect(&session_, &LinkSession::analysed, this, &MainWindow::showAnalysis);
    connect(&session_, &LinkSession::margined, this, [this](const MarginSeries& m) {
        fillMarginChart(marginChart->chart(), m);
        marginChart->setAccessibleDescription(marginDescription(m));
    });
    connect(&session_, &LinkSession::zoneDone, this, [this](int station, const QImage& marked) { drawZone(station, marked); });
    connect(&session_, &LinkSession::ran, this, &MainWindow::onRan);

    // Fixed size, centred on the screen.
    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

MainWindow::~MainWindow() {
    // The session's work ends without the window.
    session_.disconnect(this);
    // The signals are cut first, so nothing emitted from here on can call a slot of a window that
    // is being destroyed.
    session_.discard();
    // With the signals cut, onWorkEnded() no longer comes to take the filter off, so it is done
    // here. Qt ignores the call when the filter is not installed; qApp is null if the application
    // object has already gone.
    if (qApp) qApp->removeEventFilter(blocker_);
}

// The groups are built in an order that later ones rely on: buildCommandGroup() continues the tab
// order from availabilityEdit and the widgets of modesPanel, so the inputs and the results must
// exist before it.
void MainWindow::buildLayout() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    central->setAccessibleName(QStringLiteral("Рабочая область"));
    central->setFixedSize(1280, 680);
    setBackground(central, kSilver);
    QFont base = font();
    base.setPixelSize(11);
    central->setFont(base);
    setCentralWidget(central);

    mapView = new MapView(central);
    mapView->setObjectName(QStringLiteral("MapView1"));
    mapView->setGeometry(8, 8, 512, 512);
    mapView->setAccessibleName(QStringLiteral("Карта"));
    mapView->grid().backgroundOpacity = 0.55;
    mapView->scaleBar().backgroundOpacity = 0.7;
    mapView->scaleBar().bold = true;

    heightMapView = new PictureView(central);
    heightMapView->setObjectName(QStringLiteral("Image1"));
    heightMapView->setGeometry(0, 8, 512, 512);
    heightMapView->setAccessibleName(QStringLiteral("Карта высот"));
    heightMapView->hide();

    buildInputGroup();

    geoDataNote = newLabel(central,
                      QStringLiteral("Для расчетов необходима база GeoData.\nДля отображения карт - доступ к интернет."),
                      QRect(528, 328, 256, 30), "Label4");
    setBackground(geoDataNote, kLightGreen);
    QFont bold = base;
    bold.setBold(true);
    bold.setPixelSize(10);
    // The note keeps its 256-pixel box: a wider font is stepped down until both lines fit.
    for (const QString& line : geoDataNote->text().split(QLatin1Char('\n')))
        while (bold.pixelSize() > 7 && QFontMetrics(bold).horizontalAdvance(line) > geoDataNote->width() - 4)
            bold.setPixelSize(bold.pixelSize() - 1);
    geoDataNote->setFont(bold);
    geoDataNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // This indent is covered by the 4 pixels kept free in the fitting loop above: a line may take
    // at most 252 of the 256 pixels, unless the font has already reached its lower limit of 7.
    geoDataNote->setIndent(2);

    buildResultGroup();
    buildCharts();
    buildInfoPanel();
    buildCommandGroup();

    logoLabel = new QLabel(central);
    logoLabel->setObjectName(QStringLiteral("Image2"));
    logoLabel->setGeometry(104, 656, 96, 16);
    QPixmap logo(96, 16);
    logo.fill(kSilver);
    {
        // The inner block ends the painter before the pixmap is handed to the label; a pixmap
        // should not be copied while a painter is still active on it.
        QPainter p(&logo);
        QFont f = base;
        f.setBold(true);
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(QColor(0, 0, 128));
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("LKS v" LKS_VERSION));
    }
    logoLabel->setPixmap(logo);
    logoLabel->setAccessibleName(QStringLiteral("LKS v" LKS_VERSION));

    // The groups' style sheets stop the font from passing down: every control
    // gets the window's size (bold and italic kept).
    for (QWidget* w : central->findChildren<QWidget*>()) {
        // Runs after all groups are built, since a widget added later would not be reached. The
        // note keeps the size fitted above, and a widget opts out by setting the property
        // "keepsFontSize" to true.
        if (w == geoDataNote || w->property("keepsFontSize").toBool()) continue;
        QFont f = w->font();
        f.setPixelSize(base.pixelSize());
        w->setFont(f);
    }
}


void MainWindow::buildResultGroup() {
    resultsPanel = new ResultsPanel(centralWidget());
    resultGroup = resultsPanel;
    availabilityButton = resultsPanel->availabilityButton();
    availabilityView = new AvailabilityView(this);
    connect(resultsPanel, &ResultsPanel::availabilityRequested, this, [this] { onAvailabilityChart(); });
    // The radio between the inputs and the results; its modes in a window of their own.
    modesPanel = new ModesPanel(session_, centralWidget());
    modesPanel->setGeometry(528, 298, 256, 28);
    modesPanel->capacityButton->setGeometry(528, 360, 256, 22);
    modesPanel->loadCatalogue(QString());
    connect(modesPanel, &ModesPanel::choiceChanged, this, &MainWindow::dropOutdatedResults);
    // The data of another GeoData folder: its map tiles' cache, its terrain loaded anew.
    connect(modesPanel, &ModesPanel::geoDataFolderChanged, this, [this] {
        // geoDataPath ends with its separator, so the folder name is appended directly.
        mapView->setCachePath(qs(geoDataPath) + QStringLiteral("Cache/"));
        // The loaded heights came from the previous folder. Ending the terrain state disables the
        // run and enables the load button, so new data must be read before the next calculation.
        if (terrainLoaded()) setTerrainState(false);
    });
}

namespace {

// One of the two charts right of the map: a frameless, antialiased view with
// names for a screen reader (the view and the plot inside it).
QChartView* newChartView(QChart* chart, QWidget* parent, const QString& objectName, int top, const QString& name,
                         const QString& plotName) {
    auto* view = new QChartView(chart, parent);
    view->setObjectName(objectName);
    // The two charts share this column: the upper one starts at 8 and ends at 336, the lower one
    // starts at 344 and ends at 672, which leaves 8 pixels between them and below.
    view->setGeometry(792, top, 482, 328);
    view->setRenderHint(QPainter::Antialiasing);
    view->setAccessibleName(name);
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAccessibleName(plotName);
    return view;
}

}  // namespace

void MainWindow::buildCharts() {
    profileChart = newChartView(newProfileChart(), centralWidget(), QStringLiteral("Chart1"), 8,
                                QStringLiteral("Профиль трассы"), QStringLiteral("График профиля трассы"));
    marginChart = newChartView(newMarginChart(), centralWidget(), QStringLiteral("Chart2"), 344,
                               QStringLiteral("Запас вдоль трассы"), QStringLiteral("График запаса вдоль трассы"));

    // The first fit of the axes lays out their labels and loads the fonts
    // (over 100 ms); do it now rather than in the middle of the first run.
    ProfileChartData warm;
    // The numbers are only plausible samples for a path of 27 units with axis labels of ordinary
    // width; they are not results and are replaced below.
    warm.hgtSeries = {{0, -50}, {27, 350}};
    warm.h2antSeries = {{27, 0}};
    fillProfileChart(profileChart->chart(), warm);
    MarginSeries warmMargin;
    warmMargin.x = {0, 27};
    warmMargin.chart12 = {{0, -20}, {27, 60}};
    fillMarginChart(marginChart->chart(), warmMargin);
    // Empty data puts both charts back in the state clearResults() also produces, so the warm-up
    // points are gone before the window is first shown.
    fillProfileChart(profileChart->chart(), ProfileChartData{});
    fillMarginChart(marginChart->chart(), MarginSeries{});
    profileChart->setAccessibleDescription(profileDescription(PathAnalysis{}));
    marginChart->setAccessibleDescription(marginDescription(MarginSeries{}));
}

// The pointers copied here, as in buildInputGroup(), are second names for widgets created by the
// panel, so that the rest of the window can reach them directly. Arrays such as distanceReadout
// and latEdit are indexed by station number, 1 or 2.
void MainWindow::buildInfoPanel() {
    readouts = new CursorReadouts(centralWidget());
    readoutGroup = readouts;
    latReadout = readouts->latitude;
    lonReadout = readouts->longitude;
    heightReadout = readouts->height;
    landCoverReadout = readouts->landCover;
    distanceReadout = readouts->distance;
    marginReadout = readouts->margin;
}

void MainWindow::buildInputGroup() {
    inputs = new StationInputs(initialData, centralWidget());
    inputGroup = inputs;
    stationNameEdit = inputs->stationNameEdit;
    latEdit = inputs->latEdit;
    lonEdit = inputs->lonEdit;
    freqEdit = inputs->freqEdit;
    txPowerEdit = inputs->txPowerEdit;
    antHeightEdit = inputs->antHeightEdit;
    antGainEdit = inputs->antGainEdit;
    sensitivityEdit = inputs->sensitivityEdit;
    availabilityEdit = inputs->availabilityEdit;
    seasonBox = inputs->seasonBox;
    polarizationBox = inputs->polarizationBox;
}

QLineEdit* MainWindow::fieldEdit(FieldId id) const { return inputs->fieldEdit(id); }
void MainWindow::showInitialData() {
    inputs->showData();
    if (modesPanel) modesPanel->refreshChoices();
}
// Takes the fields into the initial data and returns those whose text is not a number. onRun()
// refuses to start when the list is not empty, while clearAll() goes on regardless of it.
QStringList MainWindow::readInitialData() { return inputs->readData(); }
void MainWindow::onFieldEdited(FieldId id) { inputs->onFieldEdited(id); }

void MainWindow::buildCommandGroup() {
    commandGroup = newGroup(centralWidget(), "GroupBox1", QString(), QRect(304, 528, 216, 144), kAqua, false);
    commandGroup->setAccessibleName(QStringLiteral("Команды"));
    QWidget* g = commandGroup;
    auto button = [&](const char* name, const QString& text, QRect r) {
        auto* b = new QPushButton(text, g);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        b->setAccessibleName(text);
        return b;
    };
    auto check = [&](const char* name, const QString& text, QRect r) {
        auto* c = new QCheckBox(text, g);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(r);
        c->setAccessibleName(text);
        return c;
    };
    loadButton = button("Button1", QStringLiteral("Загрузить базы"), QRect(8, 8, 200, 28));
    heightMapCheck = check("CheckBox1", QStringLiteral("Карта высот"), QRect(4, 48, 112, 20));
    zonesCaption = newLabel(g, QStringLiteral("Зоны"), QRect(120, 42, 90, 16), "StaticText1");
    zoneCheck[1] = check("CheckBox2", QStringLiteral("Связи 1-й ст"), QRect(118, 58, 96, 20));
    zoneCheck[2] = check("CheckBox3", QStringLiteral("Связи 2-й ст"), QRect(118, 78, 96, 20));
    runButton = button("Button2", QStringLiteral("Рассчитать"), QRect(8, 106, 98, 30));
    clearButton = button("Button4", QStringLiteral("Очистить всё"), QRect(110, 106, 98, 30));
    setTextColor(clearButton, kRed);
    // Disabled captions readable on the aqua background.
    for (QCheckBox* c : {heightMapCheck, zoneCheck[1], zoneCheck[2]}) {
        QPalette p = c->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(70, 100, 100));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(70, 100, 100));
        c->setPalette(p);
    }
    // Each call places its second widget right after its first, so the chain has to be made from
    // front to back. It leads from the last input through the radio controls and the load button
    // to the check boxes, and ends at the run and clear buttons.
    setTabOrder(availabilityEdit, modesPanel->radioBox);
    setTabOrder(modesPanel->radioBox, modesPanel->catalogueButton);
    setTabOrder(modesPanel->catalogueButton, loadButton);
    setTabOrder(loadButton, heightMapCheck);
    setTabOrder(heightMapCheck, zoneCheck[1]);
    setTabOrder(zoneCheck[1], zoneCheck[2]);
    setTabOrder(zoneCheck[2], runButton);
    setTabOrder(runButton, clearButton);
    // "Рассчитать" from the keyboard: F9, or Ctrl+R.
    runButton->setShortcut(QKeySequence(Qt::Key_F9));
    runButton->setToolTip(QStringLiteral("Рассчитать (F9, Ctrl+R)"));
    auto* runKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The second key clicks the button instead of calling onRun(), so both keys and the mouse
    // share one path: the enabled state, then clicked, then command(). The button is the context
    // object, so the connection ends with it.
    connect(runKey, &QShortcut::activated, runButton, [this] {
        if (runButton->isEnabled()) runButton->animateClick();
    });
    // A focus mark that shows on the cyan panel: a dark frame round the button.
    commandGroup->setStyleSheet(commandGroup->styleSheet() +
                                QStringLiteral("QGroupBox#GroupBox1 QPushButton:focus { border: 2px solid #000080;"
                                               " border-radius: 3px; background-color: #f4ffff; padding: 2px; }"));
}

void MainWindow::connectHandlers() {
    // Results stay only while they are those of the inputs shown.
    connect(inputs, &StationInputs::edited, modesPanel, &ModesPanel::refreshChoices);  // the radios of the frequencies
    // Connected after refreshChoices() on purpose: Qt calls directly connected slots in the order
    // of connection, so the comparison with the last run sees the radio as it stands after the
    // refresh.
    connect(inputs, &StationInputs::edited, this, &MainWindow::dropOutdatedResults);
    connect(loadButton, &QPushButton::clicked, this, [this] { command([this] { onLoadTerrain(); }); });
    connect(runButton, &QPushButton::clicked, this, [this] { command([this] { onRun(); }); });
    connect(clearButton, &QPushButton::clicked, this, [this] { command([this] { onClearAll(); }); });
    connect(mapView, &MapView::changed, this, [this] { command([this] { onMapMoved(); }); });
    connect(mapView, &MapView::zoomChanged, this, [this] { command([this] { onMapZoomed(); }); });
    // The inner lambda may capture p by reference because command() calls it at once and does not
    // keep it.
    connect(mapView, &MapView::mouseMove, this, [this](QPoint p) { command([&] { onMapMouseMove(p); }); });
    connect(mapView, &MapView::mouseUp, this,
            [this](Qt::MouseButton b, QPoint p) { command([&] { onMapMouseUp(b, p); }); });
    connect(heightMapView, &PictureView::mouseMove, this, [this](QPoint p) { command([&] { onHeightMapMouseMove(p); }); });
    connect(heightMapView, &PictureView::mouseUp, this,
            [this](Qt::MouseButton b, QPoint p) { command([&] { onHeightMapMouseUp(b, p); }); });
}

void MainWindow::dropOutdatedResults() {
    // lastRunIsCurrent() is also false when there is no run, so lastRun is tested first; otherwise
    // each edit in an empty window would clear the charts again. Results once dropped do not
    // return when the old value is typed back: that takes a new run.
    if (lastRun && !session_.lastRunIsCurrent()) clearResults();
}

// Exceptions must not pass through Qt's event loop, so the handlers connected through here may
// simply throw. The text of the exception is shown to the user as UTF-8, and whatever the handler
// did before the throw stays done. Handlers should therefore check first and change state
// afterwards.
void MainWindow::command(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        prompts().error(this, QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- states and reset

void MainWindow::setTerrainState(bool loaded) {
    // Loading and running exclude each other: the load button is enabled exactly when the run
    // button is not. The check boxes follow the run button but keep their marks, so a caller that
    // wants them unchecked has to do it itself.
    session_.setTerrainLoaded(loaded);
    loadButton->setEnabled(!loaded);
    runButton->setEnabled(loaded);
    for (QCheckBox* c : {heightMapCheck, zoneCheck[1], zoneCheck[2]}) c->setEnabled(loaded);
}

bool MainWindow::terrainLoaded() const { return session_.terrainLoaded(); }

QLabel* MainWindow::resultLabel(const QString& name) const { return resultsPanel->valueLabel(name); }

// Empties everything that was filled from a run, but not the zone marks on the map or in zoneGrid.
// clearAll(), an edit that outdates the run, and onViewReady() all come through here.
void MainWindow::clearResults() {
    // No points, and the axes back to their empty range.
    fillProfileChart(profileChart->chart(), ProfileChartData{});
    fillMarginChart(marginChart->chart(), MarginSeries{});
    profileChart->setAccessibleDescription(profileDescription(PathAnalysis{}));
    marginChart->setAccessibleDescription(marginDescription(MarginSeries{}));
    resultsPanel->clear();
    availabilityView->clear();
    resultsPanel->setAvailabilityShown(false);
    modesPanel->clear();
    // Without a last run, dropOutdatedResults() has nothing more to do until the next one ends.
    lastRun.reset();
}

void MainWindow::clearAll() {
    // Discarded first, so that steps of the old work cannot arrive later and fill the window that
    // is being cleared.
    if (busy()) session_.discard();
    // State "no terrain data for the view".
    setTerrainState(false);
    for (QCheckBox* c : {heightMapCheck, zoneCheck[1], zoneCheck[2]}) c->setChecked(false);
    // No marks; the map, not the height map.
    mapView->clearOverlays();
    heightMapView->hide();
    mapView->show();
    // The fields into the initial data.
    readInitialData();
    // Centre between the stations at the remembered zoom (the zoom first:
    // at a low zoom the view holds the centre within the world).
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    mapView->setZoom(initialData.mapZoom);
    initialData.mapZoom = mapView->zoom();  // a stored zoom outside the levels, clamped
    // Computed only after the fields have been read above, so edited coordinates already count for
    // the centre, the markers and the path line.
    const GeoPosition centre = linkMapCentre(initialData);
    mapView->setCenter(centre.lat, centre.lon);
    // Markers.
    mapView->addMarker(mapOverlayId, 0, s1.lat, s1.lon, QStringLiteral("1"));
    mapView->addMarker(mapOverlayId, 0, s2.lat, s2.lon, QStringLiteral("2"));
    // Zone margins hidden until a zone is drawn.
    heightMapView->hide();
    mapView->show();
    marginReadout[1]->hide();
    marginReadout[2]->hide();
    // Path line; no results.
    drawPathLine(s1.lat, s1.lon, s2.lat, s2.lon);
    clearResults();
    if (networkMapShown()) drawNetwork();  // the network stays on the map
}

void MainWindow::onClearAll() { clearAll(); }

// ---------------------------------------------------------------- map events

void MainWindow::onMapMoved() {
    // The heights belong to the area the map showed when they were loaded, so after any move a run
    // has to wait for a new load.
    setTerrainState(false);
    heightGrid->clearViewReadouts();
}

void MainWindow::onMapZoomed() {
    setTerrainState(false);
    heightGrid->clearViewHeights();
    // readOuts() looks a margin up by the pixel under the cursor. After a zoom the same pixel is a
    // different place, so the old margins would be shown for wrong positions.
    zoneGrid.clearMargins();
    // Remembered so that clearAll(), which sets the zoom from the initial data, comes back to the
    // level the user chose.
    initialData.mapZoom = mapView->zoom();
}

void MainWindow::drawPathLine(double lat1, double lon1, double lat2, double lon2) {
    const GeoPoint pts[2] = {{lat1, lon1}, {lat2, lon2}};
    mapView->addLine(mapOverlayId, 0, pts, kRed, 1.0);
    // The descriptions name the stations, and the line is redrawn when they may have changed, so
    // the text for screen readers is renewed along with it.
    describeMaps();
}

void MainWindow::describeMaps() {
    QString mapDescription = stationsDescription(initialData, false);
    // networkWindow_ can be null. The count of paths and of failing ones goes in front of the
    // stations' text, and only while the network's map mode is checked.
    if (networkWindow_ && networkWindow_->mapModeCheck()->isChecked())
        mapDescription = QStringLiteral("Сеть: трасс %1, не выполняют требование %2. ")
                             .arg(networkWindow_->model()->rowCount())
                             .arg(networkWindow_->model()->failingCount()) +
                         mapDescription;
    mapView->setAccessibleDescription(mapDescription);
    heightMapView->setAccessibleDescription(stationsDescription(initialData, true));
}

void MainWindow::showHeightMap() {
    // The picture is drawn anew from the terrain and the two stations, so zone marks painted into
    // the previous picture by drawZone() disappear with it.
    heightMapView->setPicture(heightMapImage(*heightGrid, stationPosition(initialData, 1), stationPosition(initialData, 2)));
    heightMapView->show();
    heightMapView->raise();
    // The map under it takes no keys: an arrow would move the view and drop the terrain.
    mapView->hide();
    describeMaps();
}

// isHidden() tells whether the view itself was hidden, whatever the state of its window.
// isVisible() would be false for both views before the window is shown.
QImage MainWindow::mapPicture() const { return heightMapView->isHidden() ? mapView->picture() : heightMapView->picture(); }

// The chart stays in its own view (moving it into another scene would take
// it out of the window).
QImage MainWindow::profileChartPicture() const { return profileChart->grab().toImage(); }
QImage MainWindow::marginChartPicture() const { return marginChart->grab().toImage(); }

// ---------------------------------------------------------------- read-outs and placing stations

void MainWindow::readOuts(QPoint pixel, bool overPicture) {
    const int x = pixel.x(), y = pixel.y();
    // Positions outside the view are dropped, since mouse events go on arriving from there while a
    // button is held. Both ends are accepted, which gives cell indices from 0 to 64 further down.
    if (x < 0 || x > 512 || y < 0 || y > 512) return;
    const GeoPoint g = mapView->pixelToPosition(QPointF(pixel));
    readouts->setLine(latReadout, QStringLiteral("Широта: ") + degreesText(g.latDeg, 'N', 'S'));
    readouts->setLine(lonReadout, QStringLiteral("Долгота: ") + degreesText(g.lonDeg, 'E', 'W'));
    const int h = heightGrid->viewHeightAt(x, y);
    readouts->setLine(heightReadout, overPicture ? QStringLiteral("Высота : %1 м").arg(h) : QStringLiteral("Высота, м: %1").arg(h));
    readouts->setLine(landCoverReadout, qs(heightGrid->viewLandCoverName(x, y)));
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    readouts->setLine(distanceReadout[1], QStringLiteral("Расстояние от ст. 1: ") +
                     shortNumber(mapDistanceKm(s1.lat, s1.lon, g.latDeg, g.lonDeg)) + QStringLiteral(" км"));
    readouts->setLine(distanceReadout[2], QStringLiteral("Расстояние от ст. 2: ") +
                     shortNumber(mapDistanceKm(s2.lat, s2.lon, g.latDeg, g.lonDeg)) + QStringLiteral(" км"));
    // The zone grid has one point for every 8 pixels, and the nearest one is taken: i is the row
    // from y, j the column from x. The pixel (203, 62) gives 25.375 and 7.75, hence j = 25 and i =
    // 8.
    const int i = static_cast<int>(roundToInt(y / 8.0)), j = static_cast<int>(roundToInt(x / 8.0));
    readouts->setLine(marginReadout[1], QStringLiteral("Запас от ст. 1: ") + shortNumber(zoneGrid.margin(1, i, j)) + QStringLiteral(" дБ"));
    readouts->setLine(marginReadout[2], QStringLiteral("Запас от ст. 2: ") + shortNumber(zoneGrid.margin(2, i, j)) + QStringLiteral(" дБ"));
}

void MainWindow::onMapMouseMove(QPoint pixel) { readOuts(pixel, false); }
void MainWindow::onHeightMapMouseMove(QPoint pixel) { readOuts(pixel, true); }

void MainWindow::placeStation(Qt::MouseButton button, QPoint pixel, bool onPicture) {
    // The left button moves the map; other buttons than the right do nothing.
    if (button != Qt::RightButton || busy()) return;
    const std::optional<QString> text =
        prompts().inputText(this, QStringLiteral("Номер узла"), QStringLiteral("Введите номер"));
    if (!text) return;
    bool ok = false;
    const int n = text->trimmed().toInt(&ok);
    // Empty text and "1.5" both fail toInt() and end here as an error shown by command(). A whole
    // number such as 3 passes and is turned down by the range check below with a plain message.
    if (!ok) throw Error("\"" + text->toStdString() + "\" - недопустимое целое число");
    if (n != 1 && n != 2) {
        prompts().information(this, QStringLiteral("Номер должен быть 1 или 2"));
        // A wrong number still resets what is on show: the height map is redrawn and keeps its
        // terrain, while on the map clearAll() also ends the terrain state and drops the results.
        if (onPicture)
            showHeightMap();
        else
            clearAll();
        return;
    }
    moveStation(n, pixel, onPicture);
}

// n must be 1 or 2, as it indexes the stations and the edit fields; both callers check this
// beforehand. The new position goes into the initial data first and then into the fields.
void MainWindow::moveStation(int n, QPoint pixel, bool onPicture) {
    StationParams& s = initialData.station[n];
    if (onPicture) {
        // On the picture a pixel is converted by the area of the loaded grid, which is what the
        // picture shows, and not by the map view hidden under it.
        const GeoPosition g = heightMapPosition(heightGrid->area, pixel.x(), pixel.y());
        s.lat = g.lat;
        s.lon = g.lon;
    } else {
        const GeoPoint g = mapView->pixelToPosition(QPointF(pixel));
        s.lat = g.latDeg;
        s.lon = g.lonDeg;
    }
    // clearAll() below reads the fields back into the initial data, so the text must carry the
    // position with nearly full precision. Fifteen significant digits keep the station from
    // shifting on the way.
    latEdit[n]->setText(qs(formatGeneral(s.lat, 15)));
    lonEdit[n]->setText(qs(formatGeneral(s.lon, 15)));
    // setText() leaves the cursor at the end, which would scroll a long number so that its first
    // digits are out of sight.
    for (QLineEdit* e : {latEdit[n], lonEdit[n]}) e->setCursorPosition(0);
    // A station moved on the height map leaves the loaded terrain usable, so only the outdated
    // results go. On the map everything is reset and the terrain has to be loaded again.
    if (onPicture) {
        dropOutdatedResults();
        showHeightMap();
    } else {
        clearAll();
    }
}

void MainWindow::placeStationAtCentre(int station) {
    if (busy() || (station != 1 && station != 2)) return;
    // The middle of a 512 x 512 view, on whichever of the two views is showing, so a station can
    // be placed without the mouse.
    moveStation(station, QPoint(256, 256), !heightMapView->isHidden());
}

void MainWindow::onMapMouseUp(Qt::MouseButton button, QPoint pixel) { placeStation(button, pixel, false); }
void MainWindow::onHeightMapMouseUp(Qt::MouseButton button, QPoint pixel) { placeStation(button, pixel, true); }

// ---------------------------------------------------------------- the session's work

void MainWindow::onWorkStarted(const QString& title) {
    // The filter sits on the application, so it sees the events of every widget. It stays until
    // onWorkEnded() or the destructor removes it.
    qApp->installEventFilter(blocker_);
    // The dialog shows itself after progressDelayMs; the future feeds it.
    // Over a modal dialog that started the work (the heights search), a child
    // of it: the dialog would otherwise hold back its "Отмена".
    QWidget* modal = QApplication::activeModalWidget();
    progress_ = new QProgressDialog(modal && modal != this ? modal : this);
    progress_->setObjectName(QStringLiteral("ProgressDialog"));
    progress_->setWindowTitle(windowTitle());
    progress_->setLabelText(title);
    progress_->setCancelButtonText(QStringLiteral("Отмена"));
    // Otherwise the dialog would reset and close itself when the value reaches the maximum of
    // 1000, though the work has not reported its end yet.
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    // Not modal: the window stays closable (closing it cancels the work);
    // its input is held back meanwhile.
    progress_->setWindowModality(Qt::NonModal);
    progress_->setMinimumWidth(320);
    if (auto* bar = progress_->findChild<QProgressBar*>()) bar->setAccessibleName(QStringLiteral("Ход выполнения"));
    // The watcher is a child of the dialog, so it goes with it and no progress can reach a deleted
    // dialog.
    auto* watcher = new QFutureWatcher<void>(progress_);
    connect(watcher, &QFutureWatcherBase::progressRangeChanged, progress_, &QProgressDialog::setRange);
    connect(watcher, &QFutureWatcherBase::progressValueChanged, progress_, &QProgressDialog::setValue);
    connect(&session_, &LinkSession::stageChanged, progress_, [this](const QString& stage) {
        // After a cancel the label says that the work is stopping; a stage that still arrives must
        // not overwrite that.
        if (!session_.work().isCanceled()) progress_->setLabelText(stage);
    });
    connect(progress_, &QProgressDialog::canceled, this, &MainWindow::cancelWork);
    // Set only after the connections are made, so that no progress signal is missed between the
    // two steps.
    watcher->setFuture(session_.work());
    // The work reports from 0 to 1000; set here, the scale is right even before its first report
    // arrives.
    progress_->setRange(0, 1000);
    progress_->setMinimumDuration(progressDelayMs_);
}

void MainWindow::onWorkEnded() {
    qApp->removeEventFilter(blocker_);
    if (progress_) {
        progress_->hide();
        // Deleted later, when control is back in the event loop, because this slot may run while
        // one of the dialog's own signals is still being handled. The null pointer tells
        // progressDialog() and cancelWork() that there is no dialog any more.
        progress_->deleteLater();
        progress_ = nullptr;
    }
}

// Also null while the work is running but the delay before the dialog appears has not passed yet.
QProgressDialog* MainWindow::progressDialog() const { return progress_ && progress_->isVisible() ? progress_ : nullptr; }

void MainWindow::cancelWork() {
    if (!busy()) return;
    // This only asks: the work stops at its next progress report, and the dialog with its new
    // label stays until onWorkEnded().
    session_.cancel();
    if (progress_) progress_->setLabelText(QStringLiteral("Остановка…"));
}

// ---------------------------------------------------------------- "Загрузить базы"

void MainWindow::onLoadTerrain() {
    if (busy()) return;
    // Throws before any control is changed, so after the message the window is as it was.
    checkPathNotAcross180(initialData);  // nothing to load for a link that cannot be computed
    // No run until the new terrain is there.
    runButton->setEnabled(false);
    for (QCheckBox* c : {heightMapCheck, zoneCheck[1], zoneCheck[2]}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    // Returns at once; onLoaded() sets the buttons again however the load ends.
    session_.loadTerrain(mapView->visibleArea());
}

void MainWindow::onLoaded(bool ok, const QString& error) {
    if (!ok) {
        setTerrainState(false);
        // An empty error means the user cancelled, which needs no message. The state set just
        // before makes the load button available for another try.
        if (!error.isEmpty()) prompts().error(this, error);
        emit loadFinished(false);
        return;
    }
    // The new grid has replaced the old one.
    setTerrainState(true);
    heightReadout->show();
    landCoverReadout->show();
    // Missing tiles in the core's words; without land cover, what that means
    // for the path and how to make the tiles.
    QStringList lines;
    for (const LinkWarning& w : missingTileWarnings(*heightGrid)) lines << qs(w.text);
    if (!heightGrid->missingLandCover.empty())
        lines << QStringLiteral("Трасса на этих листах считается проходящей над водой, и покров под "
                                "курсором - \"Вода\". Листы покрова делает команда \"lks-calc geodata "
                                "landcover\" (см. руководство, раздел \"Подстилающая поверхность\").");
    if (!lines.isEmpty()) prompts().information(this, lines.join(QLatin1Char('\n')));
    emit loadFinished(true);
}

// ---------------------------------------------------------------- "Рассчитать"

void MainWindow::showAnalysis(const PathAnalysis& a) {
    resultsPanel->showResults(a.results, a.model);
    fillProfileChart(profileChart->chart(), a.chart);
    profileChart->setAccessibleDescription(profileDescription(a));
}

// A zone can be shown in three ways. A picture from the worker already has the marks and replaces
// the one on show. Without it, the marks are painted into the visible height map, which then needs
// an update() to repaint. If the map is showing, the zone becomes lines on it, red for station 1
// and fuchsia for station 2.
void MainWindow::drawZone(int station, const QImage& picture) {
    if (!picture.isNull()) {
        heightMapView->setPicture(picture);
    } else if (!heightMapView->isHidden()) {
        drawZoneMarks(heightMapView->picture(), zoneGrid, station);
        heightMapView->update();
    } else {
        // The new zone replaces the marks of the same station's last zone.
        mapView->setZoneLines(mapOverlayId, zoneLineTag(station), zoneGrid, station, station == 1 ? kRed : kFuchsia);
    }
    (station == 1 ? marginReadout[1] : marginReadout[2])->show();
    emit zoneDrawn(station);
}

void MainWindow::onRun() {
    // The function does not rely on the button alone: it also returns when work is running or the
    // grid holds no terrain.
    if (busy() || !runButton->isEnabled() || heightGrid->empty()) return;
    const QStringList notNumbers = readInitialData();
    if (!notNumbers.isEmpty())
        throw Error(notNumbersText(notNumbers));
    // A path across the 180th meridian is refused as lks-calc refuses it.
    checkPathNotAcross180(initialData);
    // A long path is computed only when the user wants it (the margin along
    // it takes long).
    if (const std::optional<LinkWarning> w = longPathWarning(initialData))
        if (!prompts().confirm(this, qs(w->text) + QStringLiteral("\nРасчет запаса вдоль трассы займет много времени. "
                                                                   "Все равно рассчитать?")))
            return;

    // The choices are taken once, at the start, so the run does not look at the check boxes again.
    // The zones use the area of the map view even if the height map is covering it.
    LinkSession::RunRequest request;
    request.heightMap = heightMapCheck->isChecked();
    request.zone1 = zoneCheck[1]->isChecked();
    request.zone2 = zoneCheck[2]->isChecked();
    request.zoneArea = mapView->visibleArea();
    session_.runLink(request);
}

// The run has read the geoclimatic values: the view it shows, then the path line.
void MainWindow::onViewReady(const QImage& heightMap) {
    // The old results stay on show until this point, so a run that fails or is stopped earlier
    // does not empty the window.
    clearResults();
    if (heightMap.isNull()) {
        heightMapView->hide();
        mapView->show();
    } else {
        heightMapView->setPicture(heightMap);
        heightMapView->show();
        heightMapView->raise();
        mapView->hide();
    }
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    drawPathLine(s1.lat, s1.lon, s2.lat, s2.lon);
}

void MainWindow::onRan(bool completed, const QString& error) {
    // Nothing below applies to a failed run, so it ends here; the signal still goes out, so
    // whoever waits for the run's end is told.
    if (!error.isEmpty()) {
        prompts().error(this, error);
        emit runFinished(false);
        return;
    }
    // The profile takes the edge of the loaded grid beyond it: say so
    // (missing tiles were told after loading, a long path before the run).
    if (lastRun)
        for (const LinkWarning& w : lastRun->warnings)
            if (w.kind == LinkWarningKind::samplesOutsideArea)
                prompts().information(this, qs(w.text) + QStringLiteral("\nЗагрузите базы для области, "
                                                                         "охватывающей всю трассу."));
            else if (w.kind == LinkWarningKind::subModel1Only)
                prompts().information(this, qs(w.text));
    // Without a computed curve the availability chart stays cleared and is not offered. lastRun
    // itself can be empty when a first run was stopped before its view was ready.
    if (lastRun && !lastRun->availability.curve.availabilityPct.empty()) {
        availabilityView->setFigures(lastRun->availability, initialData.availabilityPct);
        resultsPanel->setAvailabilityShown(true);
    }
    if (lastRun) modesPanel->showRun(*lastRun, initialData.availabilityPct);
    // A stopped run may have left partial results on show, yet it is reported as false: the signal
    // tells whether the run was completed, not whether lastRun is set.
    emit runFinished(completed);
}

}  // namespace lks
