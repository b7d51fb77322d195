// Start-up and shut-down of the window, initial-data files, the report and
// the GeoJSON export.
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStringList>
#include <QtCharts/QChartView>
#include <filesystem>

#include "common/error.hpp"
#include "files/config.hpp"
#include "files/geojson_export.hpp"
#include "files/initial_data_file.hpp"
#include "files/qt/report_writer.hpp"
#include "files/report.hpp"
#include "link/qt/availability_chart.hpp"
#include "link/qt/capacity_chart.hpp"
#include "link/qt/link_charts.hpp"
#include <QtCharts/QChart>
#include <memory>
#include "link/midpoint.hpp"
#include "terrain/qt/height_map_image.hpp"
#include "terrain/view_area.hpp"
#include "ui/main_window.hpp"
#include "ui/modes_panel.hpp"
#include "ui/dialogs/settings_dialog.hpp"
#include "ui/map/map_view.hpp"
#include "ui/map/picture_view.hpp"
#include "ui/prompts.hpp"

namespace lks {

namespace fs = std::filesystem;

namespace {

const QString kDatFilter = QStringLiteral("dat (*.dat)");
const QString kIdFolder = QStringLiteral("ID");

QString qs(const std::string& s) { return QString::fromStdString(s); }
fs::path localPath(const QString& p) { return fs::path(p.toStdString()); }

// A folder of the working folder, absolute (the dialogs want one).
QString workingFolder(const QString& sub = QString()) {
    return sub.isEmpty() ? QDir::currentPath() : QDir::current().absoluteFilePath(sub);
}

QString folderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

// The folder ID of the working folder, made when missing as the first start
// makes it; the working folder itself when it cannot be.
QString initialDataFolder() {
    QDir work = QDir::current();
    if (work.mkpath(kIdFolder) && QFileInfo(work.absoluteFilePath(kIdFolder)).isDir()) return workingFolder(kIdFolder);
    return workingFolder();
}

}  // namespace

// ---------------------------------------------------------------- start-up and shut-down

void MainWindow::startUp() {
    // The GeoData folder.
    try {
        geoDataPath = geoDataFolder(readGeoDataConfig(kGeoDataConfigFileName));
    } catch (const FileOpenError&) {
        prompts().information(this, QString::fromUtf8(kMsgGeoDataConfigDamaged));
    }
    // No such folder: ask for it.
    std::error_code ec;
    if (geoDataPath.empty() || !fs::is_directory(fs::path(geoDataPath), ec)) {
        prompts().information(this, QString::fromUtf8(kMsgChooseGeoData));
        SettingsDialog settings(geoDataPath, this);
        prompts().execModal(&settings);
    }
    // The propagation model of the window's own settings.
    session_.propagationModel = readPropagationModelSetting();
    // The user's radio catalogue, added to the shipped one.
    if (const QString error = modesPanel->loadSettingsCatalogue(); !error.isEmpty()) prompts().information(this, error);
    // The tile cache.
    mapView->setCachePath(qs(geoDataPath) + QStringLiteral("Cache/"));
    // The last initial data. An unreadable number is reported and start-up
    // goes on with the values read before it.
    std::string zoomWarning;
    try {
        readConfigFile(kConfigFileName, initialData);
        zoomWarning = mapZoomWarning(initialData.mapZoom);  // told once the map has taken it
    } catch (const FileOpenError&) {
        prompts().information(this, QString::fromUtf8(kMsgFileDamaged));
    } catch (const std::exception& e) {
        prompts().error(this, QString::fromUtf8(e.what()));
    }
    // The map view: provider, zoom, cache, centre between the stations.
    // Without a provider yet (first start) the map shows OpenStreetMap
    // rather than nothing; mapProvider keeps its text.
    mapView->setProvider(initialData.mapProvider.empty() ? QStringLiteral("OpenStreetMap Standard")
                                                          : qs(initialData.mapProvider));
    mapView->setActive(true);
    mapView->setZoom(initialData.mapZoom);
    mapView->setCacheOnDisk(true);
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    const GeoPosition centre = linkMapCentre(initialData);
    mapView->setCenter(centre.lat, centre.lon);
    // Zoom, fields, read-outs.
    onMapZoomed();
    showInitialData();
    hideReadOutLabels();
    // Path line and markers.
    mapView->clearOverlays();
    drawPathLine(s1.lat, s1.lon, s2.lat, s2.lon);
    mapView->addMarker(mapOverlayId, 0, s1.lat, s1.lon, QStringLiteral("1"));
    mapView->addMarker(mapOverlayId, 0, s2.lat, s2.lon, QStringLiteral("2"));
    if (!zoomWarning.empty()) prompts().information(this, qs(zoomWarning));
}

void MainWindow::saveLastInitialData() { writeConfigFile(kConfigFileName, initialData); }

// lks.cfg is written at every close; when it cannot be, the user decides
// whether to close anyway (the data can still be saved to a file).
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!networkChangesMayBeDropped()) {
        event->ignore();
        return;
    }
    try {
        saveLastInitialData();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what()) +
                             QStringLiteral("\nПоследние исходные данные не сохранены. Закрыть программу?");
        if (!prompts().confirm(this, text)) {
            event->ignore();
            return;
        }
    }
    if (busy()) cancelWork();
    event->accept();
}

void MainWindow::onQuit() { close(); }

void MainWindow::openFromCommandLine(const QStringList& arguments) {
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (arguments[k].startsWith(QLatin1Char('-'))) continue;
        const QFileInfo info(arguments[k]);
        if (info.suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
            command([&] { openNetworkPath(info.absoluteFilePath()); });
            return;
        }
        command([&] {
            initialData.obstacles.clear();
            openInitialDataPath(info.absoluteFilePath());
        });
        return;
    }
}

// ---------------------------------------------------------------- initial-data files

void MainWindow::openInitialDataPath(const QString& path) {
    const auto refresh = [this] {
        showInitialData();
        for (QCheckBox* c : {heightMapCheck, zoneCheck[1], zoneCheck[2]}) c->setEnabled(false);
        hideReadOutLabels();
        clearAll();
    };
    const QFileInfo info(path);
    std::string zoomWarning;
    if (!path.isEmpty()) networkRow_ = -1;  // another link than the network's
    try {
        if (!path.isEmpty() && !info.exists())
            prompts().information(this, QStringLiteral("Файл \"%1\" не найден").arg(QDir::toNativeSeparators(path)));
        else if (!path.isEmpty() && info.isDir())
            prompts().information(this,
                                  QStringLiteral("\"%1\" - это папка, а не файл ИД").arg(QDir::toNativeSeparators(path)));
        else if (!path.isEmpty() && !openInitialDataFile(localPath(path), initialData))
            prompts().information(this, QString::fromUtf8(kMsgFileDamaged));
        else if (!path.isEmpty()) {
            currentFile_ = info.absoluteFilePath();
            zoomWarning = mapZoomWarning(initialData.mapZoom);  // told once the map has taken it
        }
    } catch (const RefusedValueError&) {
        // Every value but the refused ones was read: shown before the message.
        refresh();
        throw;
    }
    // An invalid number has thrown above: the fields before it keep their new
    // values and the window is not refreshed.
    refresh();
    if (!zoomWarning.empty()) prompts().information(this, qs(zoomWarning));
}

void MainWindow::onOpenFile() {
    initialData.obstacles.clear();  // also when the dialog is cancelled
    // The open dialog starts in the folder ID of the working folder each time.
    const QString path =
        prompts().openFileName(this, QStringLiteral("Открыть файл ИД"), workingFolder(kIdFolder), kDatFilter);
    openInitialDataPath(path);
}

void MainWindow::onSaveFile() {
    // The file opened or saved last, while its folder is there; else a name
    // made of the stations and the date, in a folder that exists.
    QString proposed;
    if (!currentFile_.isEmpty() && QFileInfo(folderOf(currentFile_)).isDir()) {
        proposed = currentFile_;
    } else {
        if (saveDialogFolder.isEmpty() || !QFileInfo(saveDialogFolder).isDir()) saveDialogFolder = initialDataFolder();
        const ReportDate today = todayReportDate();
        const std::string name = proposedFileName(initialData.stationName[1], initialData.stationName[2], today.year,
                                                  static_cast<unsigned>(today.month), static_cast<unsigned>(today.day));
        proposed = QDir(saveDialogFolder).filePath(qs(name));
    }
    const QString path = prompts().saveFileName(this, QStringLiteral("Сохранить файл ИД"), proposed, kDatFilter);
    if (path.isEmpty()) return;
    saveDialogFolder = folderOf(path);
    // The instance as the field handlers and the last readInitialData left it.
    writeInitialDataFile(localPath(path), initialData);
    currentFile_ = QFileInfo(path).absoluteFilePath();
}

// ---------------------------------------------------------------- report

// Opens a document of ours in the browser; without one, says where it is.
void MainWindow::openDocument(const QString& file, const QString& what) {
    if (prompts().openUrl(QUrl::fromLocalFile(file))) return;
    prompts().information(this, QStringLiteral("%1: %2\nНе удалось открыть его в браузере; откройте файл вручную.")
                                    .arg(what, QDir::toNativeSeparators(file)));
}

void MainWindow::onSaveReport() {
    if (reportDialogFolder.isEmpty()) reportDialogFolder = workingFolder();
    const ReportDate today = todayReportDate();
    const QString chosen = prompts().saveFileName(this, QStringLiteral("Сохранить отчет"),
                                                  QDir(reportDialogFolder).filePath(qs(proposedReportName(initialData, today))),
                                                  QString());
    if (chosen.isEmpty()) return;
    reportDialogFolder = folderOf(chosen);
    // The document links the pictures by full path.
    const std::string base = QFileInfo(chosen).absoluteFilePath().toStdString();

    ReportPictures pictures;
    if (heightMapCheck->isChecked()) {
        pictures.map = heightMapView->picture();
        if (pictures.map.isNull())
            pictures.map = heightMapImage(*heightGrid, stationPosition(initialData, 1), stationPosition(initialData, 2));
    } else {
        pictures.map = mapView->picture();
    }
    pictures.profile = profileChart->grab().toImage();
    pictures.margin = marginChart->grab().toImage();
    if (lastRun && !lastRun->availability.curve.availabilityPct.empty()) {
        std::unique_ptr<QChart> chart(makeAvailabilityChart(lastRun->availability, initialData.availabilityPct));
        pictures.availability = renderChart(chart.get());
    }
    const RadioModes* modes = lastRun && lastRun->radio ? &*lastRun->radio : nullptr;
    if (modes) {
        std::unique_ptr<QChart> chart(makeCapacityChart(*modes, initialData.availabilityPct));
        pictures.capacity = renderChart(chart.get());
    }
    const LinkResults results = lastRun ? lastRun->analysis.results : LinkResults{};
    writeReport(base, initialData, results, pictures, today, modes,
                lastRun ? lastRun->model : PropagationModel::subModel1);
    openDocument(qs(reportHtmlPath(base)), QStringLiteral("Отчет сохранен"));
}

// ---------------------------------------------------------------- GeoJSON

void MainWindow::onExportGeoJson() {
    if (!lastRun) return;
    if (geoJsonDialogFolder.isEmpty()) geoJsonDialogFolder = workingFolder();
    const ReportDate today = todayReportDate();
    const QString proposed = qs(initialData.stationName[1] + "-" + initialData.stationName[2] + "_" +
                                std::to_string(today.year) + "-" + std::to_string(today.month) + "-" +
                                std::to_string(today.day) + ".geojson");
    QString path = prompts().saveFileName(this, QStringLiteral("Экспорт в GeoJSON"),
                                          QDir(geoJsonDialogFolder).filePath(proposed),
                                          QStringLiteral("GeoJSON (*.geojson *.json)"));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".geojson");
    geoJsonDialogFolder = folderOf(path);
    GeoJsonExport what;
    what.id = &initialData;
    what.results = &lastRun->analysis.results;
    what.zones = &zoneGrid;
    what.zone1 = lastRun->zoneComputed[0];
    what.zone2 = lastRun->zoneComputed[1];
    writeLinkGeoJson(localPath(path), what);
}

}  // namespace lks
