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
#include "terrain/qt/height_map_image.hpp"
#include "ui/form1.hpp"
#include "ui/form7.hpp"
#include "ui/map_view.hpp"
#include "ui/picture_view.hpp"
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

}  // namespace

// ---------------------------------------------------------------- start-up and shut-down

void TForm1::FormCreate() {
    // 1. The GeoData folder.
    try {
        geoDataPath = readGeoDataConfig(kGeoDataConfigFileName);
    } catch (const FileOpenError&) {
        dialogs.message(this, QString::fromUtf8(kMsgGeoDataConfigDamaged));
    }
    // 2. Missing folder: ask for it.
    std::error_code ec;
    if (geoDataPath.empty() || !fs::is_directory(fs::path(geoDataPath), ec)) {
        dialogs.message(this, QString::fromUtf8(kMsgChooseGeoData));
        TForm7 settings(geoDataPath, this);
        prompts().execModal(&settings);
    }
    // 3. Tile cache.
    MapView1->setCachePath(qs(geoDataPath) + QStringLiteral("Cache/"));
    // 4. The last initial data. An unreadable number is reported and start-up
    // goes on with the values read before it.
    try {
        readConfigFile(kConfigFileName, initialData);
    } catch (const FileOpenError&) {
        dialogs.message(this, QString::fromUtf8(kMsgFileDamaged));
    } catch (const std::exception& e) {
        dialogs.error(this, QString::fromUtf8(e.what()));
    }
    // 5. Map view: provider, zoom, cache, centre between the stations.
    // Without a provider yet (first start) the map shows OpenStreetMap
    // rather than nothing; mapProvider keeps its text.
    MapView1->setProvider(initialData.mapProvider.empty() ? QStringLiteral("OpenStreetMap Standard")
                                                          : qs(initialData.mapProvider));
    MapView1->setActive(true);
    MapView1->setZoom(initialData.mapZoom);
    MapView1->setCacheOnDisk(true);
    const StationParams& s1 = initialData.station[1];
    const StationParams& s2 = initialData.station[2];
    MapView1->setCenter((s1.lat + s2.lat) / 2, (s1.lon + s2.lon) / 2);
    // 6. - 8.
    MapView1ZoomChange();
    SetID();
    hideReadOutLabels();
    // 9. - 10. Path line and markers.
    MapView1->clearOverlays();
    AddLine(s1.lat, s1.lon, s2.lat, s2.lon);
    MapView1->addMarker(mapOverlayId, 0, s1.lat, s1.lon, QStringLiteral("1"));
    MapView1->addMarker(mapOverlayId, 0, s2.lat, s2.lon, QStringLiteral("2"));
}

void TForm1::FormClose() { writeConfigFile(kConfigFileName, initialData); }

// lks.cfg is written at every close; when it cannot be, the user decides
// whether to close anyway (the data can still be saved to a file).
void TForm1::closeEvent(QCloseEvent* event) {
    try {
        FormClose();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what()) +
                             QStringLiteral("\nПоследние исходные данные не сохранены. Закрыть программу?");
        if (!dialogs.confirm(this, text)) {
            event->ignore();
            return;
        }
    }
    if (busy()) cancelWork();
    event->accept();
}

void TForm1::MenuItem15Click() { close(); }

void TForm1::openFromCommandLine(const QStringList& arguments) {
    for (qsizetype k = 1; k < arguments.size(); ++k) {
        if (arguments[k].startsWith(QLatin1Char('-'))) continue;
        command([&] {
            initialData.obstacles.clear();
            openInitialDataPath(QFileInfo(arguments[k]).absoluteFilePath());
        });
        return;
    }
}

// ---------------------------------------------------------------- initial-data files

void TForm1::openInitialDataPath(const QString& path) {
    if (!path.isEmpty() && !openInitialDataFile(localPath(path), initialData))
        dialogs.message(this, QString::fromUtf8(kMsgFileDamaged));
    // An invalid number has thrown above: the fields before it keep their new
    // values and the window is not refreshed.
    SetID();
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3}) c->setEnabled(false);
    hideReadOutLabels();
    ClearAll();
}

void TForm1::MenuItem12Click() {
    initialData.obstacles.clear();  // also when the dialog is cancelled
    // The open dialog starts in the folder ID of the working folder each time.
    const QString path =
        prompts().openFileName(this, QStringLiteral("Открыть файл ИД"), workingFolder(kIdFolder), kDatFilter);
    openInitialDataPath(path);
}

void TForm1::MenuItem13Click() {
    if (saveDialogFolder.isEmpty()) saveDialogFolder = workingFolder(kIdFolder);
    const ReportDate today = todayReportDate();
    const std::string name = proposedFileName(initialData.stationName[1], initialData.stationName[2], today.year,
                                              static_cast<unsigned>(today.month), static_cast<unsigned>(today.day));
    const QString path = prompts().saveFileName(this, QStringLiteral("Сохранить файл ИД"),
                                                QDir(saveDialogFolder).filePath(qs(name)), kDatFilter);
    if (path.isEmpty()) return;
    saveDialogFolder = folderOf(path);
    // The instance as the field handlers and the last GetID left it.
    writeInitialDataFile(localPath(path), initialData);
}

// ---------------------------------------------------------------- report

void TForm1::MenuItem14Click() {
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
    if (CheckBox1->isChecked()) {
        pictures.map = Image1->picture();
        if (pictures.map.isNull()) pictures.map = heightMapImage(*heightGrid, stationPosition(initialData, 1), stationPosition(initialData, 2));
    } else {
        pictures.map = MapView1->picture();
    }
    pictures.profile = Chart1->grab().toImage();
    pictures.margin = Chart2->grab().toImage();
    const LinkResults results = lastRun ? lastRun->analysis.results : LinkResults{};
    writeReport(base, initialData, results, pictures, today);
    prompts().openUrl(QUrl::fromLocalFile(qs(reportHtmlPath(base))));
}

// ---------------------------------------------------------------- GeoJSON

void TForm1::MenuItemGeoJsonClick() {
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
