// The main menu of the window, the presets, the map providers, the tool
// dialogs and the help items.
#include <QAction>
#include <QKeySequence>
#include <functional>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "common/numbers.hpp"
#include "files/presets.hpp"
#include "ui/field_number.hpp"
#include "ui/main_window.hpp"
#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/obstacles_dialog.hpp"
#include "ui/dialogs/free_space_dialog.hpp"
#include "ui/dialogs/coordinates_dialog.hpp"
#include "ui/dialogs/decibels_dialog.hpp"
#include "ui/dialogs/antenna_heights_dialog.hpp"
#include "ui/availability_view.hpp"
#include "link/availability.hpp"
#include "common/error.hpp"
#include <QLineEdit>
#include <QPushButton>
#include "ui/map/map_providers.hpp"
#include "ui/map/map_view.hpp"
#include "ui/prompts.hpp"
#include "ui/modes_panel.hpp"
#include "ui/station_inputs.hpp"

namespace lks {

namespace {

// One menu item: its objectName, its caption with the Alt mnemonic, an
// optional shortcut; the handler runs as a command.
QAction* item(QMenu* menu, const QString& name, const QString& caption, MainWindow* window,
              std::function<void()> handler, const QKeySequence& shortcut = {}) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    // The default `shortcut` is an empty sequence, so items that pass none are left without a key.
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    // The handler runs inside command(), so an error it throws ends in the error box instead of
    // escaping into Qt's event loop. The window is the connection's context object, which cuts the
    // connection when the window is destroyed.
    QObject::connect(a, &QAction::triggered, window,
                     [window, handler = std::move(handler)] { window->command(handler); });
    return a;
}

QMenu* menu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

// The preset items keep the objectNames they have always had; a preset
// added to the table gets one from its index.
QString presetItemName(int index) {
    static const char* const names[] = {"MenuItem7", "MenuItem8", "MenuItem9", "MenuItem10"};
    // Index 2 gives "MenuItem9"; index 4 is past the four fixed names and gives "MenuItemPreset4".
    return index < int(std::size(names)) ? QString::fromLatin1(names[index])
                                          : QStringLiteral("MenuItemPreset%1").arg(index);
}

// A caption with the mnemonic before its first letter not used yet in the
// same menu (Alt+letter); the caption as is when every letter is taken.
QString withMnemonic(const QString& caption, QString& used) {
    for (qsizetype k = 0; k < caption.size(); ++k) {
        // Letters are compared in lower case because Alt mnemonics ignore case. With "с" already
        // in `used`, the caption "Север" skips its first letter, becomes "С&евер" and adds "е" to
        // `used`.
        const QChar c = caption[k].toLower();
        if (!c.isLetterOrNumber() || used.contains(c)) continue;
        used += c;
        return caption.left(k) + QLatin1Char('&') + caption.mid(k);
    }
    return caption;
}

}  // namespace

// Builds the whole menu bar. Each handler reads the window's members when its item is chosen, not
// while the menu is built. The mnemonics of the fixed items are set by hand and must stay distinct
// within their menu; those of presets and providers are picked by withMnemonic().
void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();

    QMenu* file = menu(bar, "MenuItem1", QStringLiteral("&Файл"));
    item(file, "MenuItem12", QStringLiteral("&Открыть файл ИД"), this, [this] { onOpenFile(); },
         QKeySequence::Open);
    item(file, "MenuItem13", QStringLiteral("&Сохранить файл ИД"), this, [this] { onSaveFile(); },
         QKeySequence::Save);
    item(file, "MenuItem14", QStringLiteral("Сохранить о&тчет"), this, [this] { onSaveReport(); });
    item(file, "MenuItem15", QStringLiteral("&Выход"), this, [this] { onQuit(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
    geoJsonAction = item(file, "MenuItemGeoJson", QStringLiteral("&Экспорт в GeoJSON"), this,
                         [this] { onExportGeoJson(); });
    // Only after a run: the export writes its results.
    geoJsonAction->setEnabled(false);
    // Results can also be cleared without a run ending, for example by a preset or by new antenna
    // heights, so the state is worked out again each time the menu opens.
    connect(file, &QMenu::aboutToShow, this, [this] { geoJsonAction->setEnabled(lastRun.has_value()); });
    // The signal's flag is ignored: what counts is whether results exist, and a stopped or failed
    // run emits it too.
    connect(this, &MainWindow::runFinished, this, [this] { geoJsonAction->setEnabled(lastRun.has_value()); });

    file->addSeparator();
    item(file, "MenuItemOpenNetwork", QStringLiteral("Открыть с&еть…"), this, [this] { onOpenNetwork(); });
    saveNetworkAction = item(file, "MenuItemSaveNetwork", QStringLiteral("Со&хранить сеть"), this,
                             [this] { onSaveNetwork(); });
    saveNetworkAsAction = item(file, "MenuItemSaveNetworkAs", QStringLiteral("Сохранить сеть &как…"), this,
                               [this] { onSaveNetworkAs(); });
    writeBackAction = item(file, "MenuItemWriteBack", QStringLiteral("&Записать трассу в сеть"), this,
                           [this] { onWriteBackToNetwork(); });
    // Disabled items say why in their tips.
    file->setToolTipsVisible(true);
    // Comes after the three network actions have been assigned, since it sets their state. The
    // connection below repeats it at each opening, because the network and the opened row change
    // in between.
    updateNetworkActions();
    connect(file, &QMenu::aboutToShow, this, [this] { updateNetworkActions(); });
    item(file, "MenuItemNetworkKml", QStringLiteral("Экспорт сети в &KML/KMZ"), this, [this] { onExportNetworkKml(); });
    item(file, "MenuItemNetworkGeoJson", QStringLiteral("Экспорт сети в Ge&oJSON"), this,
         [this] { onExportNetworkGeoJson(); });

    QMenu* presets = menu(bar, "MenuItem3", QStringLiteral("&Типовые ИД"));
    // Starts empty for this menu and collects the letters its captions take. The providers have
    // their own, as the same letter may serve in two different menus.
    QString presetLetters;
    // `k` is captured by value, so each item keeps its own index into kPresets.
    for (int k = 0; k < int(kPresets.size()); ++k)
        item(presets, presetItemName(k), withMnemonic(QString::fromUtf8(kPresets[k].name), presetLetters), this,
             [this, k] { onPreset(k); });

    QMenu* providers = menu(bar, "MenuItem4", QStringLiteral("&Провайдер"));
    QString providerLetters;
    for (const TileProvider& p : tileProviders()) {
        // A copy for the handler, which runs long after the loop's reference `p` has gone out of
        // scope.
        const QString name = p.name;
        // A provider without an objectName of its own gets one from its cache folder, so two such
        // providers need different folders to be told apart.
        item(providers, p.menuItemName.isEmpty() ? QStringLiteral("MenuItemProvider_") + p.cacheFolder : p.menuItemName,
             withMnemonic(name, providerLetters), this, [this, name] { onProvider(name); });
    }

    QMenu* tools = menu(bar, "MenuItem5", QStringLiteral("&Инструменты"));
    item(tools, "MenuItem24", QStringLiteral("&Дополнительные препятствия"), this, [this] { onObstacles(); });
    item(tools, "MenuItem23", QStringLiteral("&Пересчет координат"), this, [this] { onCoordinates(); });
    item(tools, "MenuItem21", QStringLiteral("&Ослабление в свободном пространстве"), this, [this] { onFreeSpace(); });
    item(tools, "MenuItem22", QStringLiteral("Деци&белы"), this, [this] { onDecibels(); });
    item(tools, "MenuItemHeights", QStringLiteral("Подбор &высот антенн"), this, [this] { onAntennaHeights(); });
    tools->addSeparator();
    // Placing a station without the mouse: at the centre of the map (or of the height map).
    item(tools, "MenuItemStation1", QStringLiteral("Станция &1 в центр карты"), this,
         [this] { placeStationAtCentre(1); }, QKeySequence(Qt::CTRL | Qt::Key_1));
    item(tools, "MenuItemStation2", QStringLiteral("Станция &2 в центр карты"), this,
         [this] { placeStationAtCentre(2); }, QKeySequence(Qt::CTRL | Qt::Key_2));

    tools->addSeparator();
    // modesPanel is looked up when the item is chosen, so it has to exist by then and not yet
    // here.
    item(tools, "MenuItemSettings", QStringLiteral("&Настройки…"), this, [this] { modesPanel->onCatalogueSettings(); });

    QMenu* help = menu(bar, "MenuItem70", QStringLiteral("&Справка"));
    item(help, "MenuItem72", QStringLiteral("&Краткое руководство"), this, [this] { onGuide(); },
         QKeySequence::HelpContents);
    item(help, "MenuItem71", QStringLiteral("&О программе"), this, [this] { onAbout(); });
}

// ---------------------------------------------------------------- presets

void MainWindow::hideReadOutLabels() {
    // Element 0 of the per-station arrays is unused and stays null, so just 1 and 2 are listed.
    // The labels must have been built before this is called.
    for (QLabel* l : {heightReadout, landCoverReadout, marginReadout[1], marginReadout[2]}) l->hide();
}

void MainWindow::onPreset(int index) {
    applyPreset(initialData, index);  // obstacles cleared, the preset's fields set
    currentFile_.clear();             // a new link, no longer the file's
    networkRow_ = -1;                 // nor the network's
    // The controls are the master while editing: without this the next readInitialData() would put
    // the old texts back over the preset.
    showInitialData();
    hideReadOutLabels();
    clearAll();
}

// ---------------------------------------------------------------- map providers

// The overlays, the stations, the loaded terrain and the results stay.
void MainWindow::onProvider(const QString& name) {
    // The name is kept in the initial data and given to the map; both have to change together.
    initialData.mapProvider = name.toStdString();
    mapView->setProvider(name);
}

// ---------------------------------------------------------------- tool dialogs

void MainWindow::createDialogs() {
    // Called for the side effect of creating each dialog; the returned references are dropped. The
    // antenna heights dialog is not among them and is created on first use.
    aboutDialog();
    obstaclesDialog();
    freeSpaceDialog();
    coordinatesDialog();
    decibelsDialog();
}

// Creates the dialog on the first call and returns the same one afterwards. The window is its
// parent and so deletes it. The accessors below work the same way.
AboutDialog& MainWindow::aboutDialog() {
    if (!aboutDialog_) aboutDialog_ = new AboutDialog(this);
    return *aboutDialog_;
}
ObstaclesDialog& MainWindow::obstaclesDialog() {
    // The obstacles are handed over once, at creation; onObstacles() calls fillFromTable() before
    // each showing.
    if (!obstaclesDialog_) obstaclesDialog_ = new ObstaclesDialog(initialData.obstacles, this);
    return *obstaclesDialog_;
}
FreeSpaceDialog& MainWindow::freeSpaceDialog() {
    if (!freeSpaceDialog_) freeSpaceDialog_ = new FreeSpaceDialog(this);
    return *freeSpaceDialog_;
}
CoordinatesDialog& MainWindow::coordinatesDialog() {
    if (!coordinatesDialog_) coordinatesDialog_ = new CoordinatesDialog(this);
    return *coordinatesDialog_;
}
DecibelsDialog& MainWindow::decibelsDialog() {
    if (!decibelsDialog_) decibelsDialog_ = new DecibelsDialog(this);
    return *decibelsDialog_;
}

void MainWindow::onObstacles() {
    // The dialog is reused, and a preset may have cleared the obstacles since it was last shown,
    // so it is filled again.
    obstaclesDialog().fillFromTable();
    prompts().execModal(&obstaclesDialog());
    // However the dialog was closed, the inputs themselves are compared, so results survive when
    // nothing was changed.
    dropOutdatedResults();
}
void MainWindow::onCoordinates() { prompts().execModal(&coordinatesDialog()); }
void MainWindow::onFreeSpace() { prompts().execModal(&freeSpaceDialog()); }
void MainWindow::onDecibels() { prompts().execModal(&decibelsDialog()); }
void MainWindow::onAbout() { prompts().execModal(&aboutDialog()); }

// ---------------------------------------------------------------- design: heights, availability

AntennaHeightsDialog& MainWindow::antennaHeightsDialog() {
    // The connection is made inside this test as well: made on every call, it would apply the
    // heights several times over.
    if (!antennaHeightsDialog_) {
        antennaHeightsDialog_ = new AntennaHeightsDialog(this, &session_);
        connect(antennaHeightsDialog_, &AntennaHeightsDialog::heightsApplied, this,
                [this](double h1, double h2) { applyAntennaHeights(h1, h2); });
    }
    return *antennaHeightsDialog_;
}

void MainWindow::onAntennaHeights() {
    // The search is over the link the fields show, as "Рассчитать" is.
    const QStringList notNumbers = readInitialData();
    // A field that is no number leaves its old value in initialData, and the search would quietly
    // use it. The error stops the command before the dialog opens and is shown by command().
    if (!notNumbers.isEmpty())
        throw Error(notNumbersText(notNumbers));
    AntennaHeightsDialog& d = antennaHeightsDialog();
    d.setEnteredHeights(initialData.station[1].antHeightM, initialData.station[2].antHeightM);
    d.setRadio(session_.radio);
    // What the worker needs, copied: the window may load other terrain later.
    const InitialData id = initialData;
    const std::string path = geoDataPath;
    // Sharing ownership keeps this grid alive even if the session replaces its own. It is null
    // while no terrain is loaded, which the model source below tests.
    const std::shared_ptr<const HeightGrid> grid = terrainLoaded() ? heightGrid : nullptr;
    const LossModel lossModel = session_.lossModel();
    // Everything is captured by value, so later edits of the fields do not reach a search under
    // way. Each opening sets a new source, replacing the one with the previous link's data.
    d.setModelSource([id, path, grid, lossModel]() -> LinkMarginModel {
        // Missing terrain is reported when the model is asked for, not on opening, so the dialog
        // can be opened without it. The test also guards the `*grid` below.
        if (!grid) throw Error("сначала загрузите рельеф кнопкой «Загрузить базы»");
        return linkMarginModel(id, path, *grid, lossModel);
    });
    prompts().execModal(&d);
}

void MainWindow::applyAntennaHeights(double h1, double h2) {
    initialData.station[1].antHeightM = h1;
    initialData.station[2].antHeightM = h2;
    // The fields must follow the data: if a field still read 10 after a height of 25 was applied,
    // the next readInitialData() would bring 10 back. The other fields are left as they are.
    inputs->showField(FieldId::AntHeight1);
    inputs->showField(FieldId::AntHeight2);
    // The results were for the old masts.
    clearResults();
}

void MainWindow::onAvailabilityChart() {
    // Without a view there is nothing to show, and the call does nothing.
    if (availabilityView) availabilityView->showOver(this);
}

// ---------------------------------------------------------------- help

// The guide of the working folder; a missing guide says nothing.
void MainWindow::onGuide() {
    // Looked up in the current working directory, not beside the program, so the result depends on
    // where the program was started.
    const QFileInfo guide(QDir::current().absoluteFilePath(QStringLiteral("manual.html")));
    // isFile() is also false for a directory of that name.
    if (!guide.isFile()) return;
    openDocument(guide.absoluteFilePath(), QStringLiteral("Краткое руководство"));
}

}  // namespace lks
