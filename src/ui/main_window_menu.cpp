// The main menu of the window, the presets, the map providers, the tool
// dialogs and the help items.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "files/presets.hpp"
#include "ui/main_window.hpp"
#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/obstacles_dialog.hpp"
#include "ui/dialogs/free_space_dialog.hpp"
#include "ui/dialogs/coordinates_dialog.hpp"
#include "ui/dialogs/decibels_dialog.hpp"
#include "ui/map/map_view.hpp"
#include "ui/prompts.hpp"

namespace lks {

namespace {

// One menu item; objectName as the handler knows it, no shortcut.
QAction* item(QMenu* menu, const char* name, const QString& caption, MainWindow* form, void (MainWindow::*handler)()) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    QObject::connect(a, &QAction::triggered, form, [form, handler] { form->command([&] { (form->*handler)(); }); });
    return a;
}

QMenu* menu(QMenuBar* bar, const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

}  // namespace

void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();

    QMenu* file = menu(bar, "MenuItem1", QStringLiteral("Файл"));
    item(file, "MenuItem12", QStringLiteral("Открыть файл ИД"), this, &MainWindow::onOpenFile);
    item(file, "MenuItem13", QStringLiteral("Сохранить файл ИД"), this, &MainWindow::onSaveFile);
    item(file, "MenuItem14", QStringLiteral("Сохранить отчет"), this, &MainWindow::onSaveReport);
    item(file, "MenuItem15", QStringLiteral("Выход"), this, &MainWindow::onQuit);
    geoJsonAction = item(file, "MenuItemGeoJson", QStringLiteral("Экспорт в GeoJSON"), this,
                           &MainWindow::onExportGeoJson);
    // Only after a run: the export writes its results.
    geoJsonAction->setEnabled(false);
    connect(file, &QMenu::aboutToShow, this, [this] { geoJsonAction->setEnabled(lastRun.has_value()); });
    connect(this, &MainWindow::runFinished, this, [this] { geoJsonAction->setEnabled(lastRun.has_value()); });

    QMenu* presets = menu(bar, "MenuItem3", QStringLiteral("Типовые ИД"));
    item(presets, "MenuItem7", QStringLiteral("МВ"), this, &MainWindow::MenuItem7Click);
    item(presets, "MenuItem8", QStringLiteral("ДМВ"), this, &MainWindow::MenuItem8Click);
    item(presets, "MenuItem9", QStringLiteral("СМВ"), this, &MainWindow::MenuItem9Click);
    item(presets, "MenuItem10", QStringLiteral("ММВ"), this, &MainWindow::MenuItem10Click);

    QMenu* providers = menu(bar, "MenuItem4", QStringLiteral("Провайдер"));
    item(providers, "MenuItem2", QStringLiteral("OpenStreetMap Standard"), this, &MainWindow::MenuItem2Click);
    item(providers, "MenuItem6", QStringLiteral("Google Maps"), this, &MainWindow::MenuItem6Click);
    item(providers, "MenuItem11", QStringLiteral("Google Satellite"), this, &MainWindow::MenuItem11Click);
    item(providers, "MenuItem17", QStringLiteral("Virtual Earth Bing"), this, &MainWindow::MenuItem17Click);

    QMenu* tools = menu(bar, "MenuItem5", QStringLiteral("Инструменты"));
    item(tools, "MenuItem24", QStringLiteral("Дополнительные препятствия"), this, &MainWindow::onObstacles);
    item(tools, "MenuItem23", QStringLiteral("Пересчет координат"), this, &MainWindow::onCoordinates);
    item(tools, "MenuItem21", QStringLiteral("Ослабление в свободном пространстве"), this, &MainWindow::onFreeSpace);
    item(tools, "MenuItem22", QStringLiteral("Децибелы"), this, &MainWindow::onDecibels);

    QMenu* help = menu(bar, "MenuItem70", QStringLiteral("Справка"));
    item(help, "MenuItem72", QStringLiteral("Краткое руководство"), this, &MainWindow::onGuide);
    item(help, "MenuItem71", QStringLiteral("О программе"), this, &MainWindow::onAbout);
}

// ---------------------------------------------------------------- presets

void MainWindow::hideReadOutLabels() {
    for (QLabel* l : {heightReadout, landCoverReadout, marginReadout[1], marginReadout[2]}) l->hide();
}

void MainWindow::applyPresetItem(int index) {
    applyPreset(initialData, index);  // obstacles cleared, the preset's fields set
    showInitialData();
    hideReadOutLabels();
    clearAll();
}

void MainWindow::MenuItem7Click() { applyPresetItem(0); }
void MainWindow::MenuItem8Click() { applyPresetItem(1); }
void MainWindow::MenuItem9Click() { applyPresetItem(2); }
void MainWindow::MenuItem10Click() { applyPresetItem(3); }

// ---------------------------------------------------------------- map providers

// The overlays, the stations, the loaded terrain and the results stay.
void MainWindow::selectProvider(const QString& name) {
    initialData.mapProvider = name.toStdString();
    mapView->setProvider(name);
}

void MainWindow::MenuItem2Click() { selectProvider(QStringLiteral("OpenStreetMap Standard")); }
void MainWindow::MenuItem6Click() { selectProvider(QStringLiteral("Google Maps")); }
void MainWindow::MenuItem11Click() { selectProvider(QStringLiteral("Google Satellite")); }
void MainWindow::MenuItem17Click() { selectProvider(QStringLiteral("Virtual Earth Bing")); }

// ---------------------------------------------------------------- tool dialogs

void MainWindow::createDialogs() {
    aboutDialog();
    obstaclesDialog();
    freeSpaceDialog();
    coordinatesDialog();
    decibelsDialog();
}

AboutDialog& MainWindow::aboutDialog() {
    if (!aboutDialog_) aboutDialog_ = new AboutDialog(this);
    return *aboutDialog_;
}
ObstaclesDialog& MainWindow::obstaclesDialog() {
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
    obstaclesDialog().fillFromTable();
    prompts().execModal(&obstaclesDialog());
}
void MainWindow::onCoordinates() { prompts().execModal(&coordinatesDialog()); }
void MainWindow::onFreeSpace() { prompts().execModal(&freeSpaceDialog()); }
void MainWindow::onDecibels() { prompts().execModal(&decibelsDialog()); }
void MainWindow::onAbout() { prompts().execModal(&aboutDialog()); }

// ---------------------------------------------------------------- help

// The guide of the working folder; a missing guide says nothing.
void MainWindow::onGuide() {
    const QFileInfo guide(QDir::current().absoluteFilePath(QStringLiteral("manual.html")));
    if (!guide.isFile()) return;
    prompts().openUrl(QUrl::fromLocalFile(guide.absoluteFilePath()));
}

}  // namespace lks
