// The main window: the map or the height map, the inputs of both stations, the
// results, the profile and margin charts, the commands and the cursor
// read-outs. Thin: it copies between the controls and the core's structs and
// calls the core (link/run.hpp) that lks-calc and the tests call. Loading the
// terrain and the calculation run in worker threads; the window goes on
// repainting and shows a progress dialog when the work lasts.
#pragma once
#include <QImage>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <string>

#include "link/initial_data.hpp"
#include "ui/link_session.hpp"
#include "ui/network_session.hpp"
#include "link/run.hpp"
#include "link/zones.hpp"
#include "terrain/height_grid.hpp"
#include "terrain/hgt_map.hpp"

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace lks {

class CursorReadouts;
class MapView;
class ResultsPanel;
class StationInputs;
class PictureView;
class AboutDialog;
class ObstaclesDialog;
class FreeSpaceDialog;
class CoordinatesDialog;
class DecibelsDialog;
class AntennaHeightsDialog;
class AvailabilityView;
class ModesPanel;
class NetworkWindow;

// Owner identifier of every object the window adds to the map's overlays.
constexpr int mapOverlayId = 20;
// Owner identifier of the network's lines and stations on the map.
constexpr int networkOverlayId = 21;
// Tag of the zone lines of a station (1, 2) among them.
constexpr int zoneLineTag(int station) { return station; }

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- The link: its data and its long work
    LinkSession& session() { return session_; }
    const LinkSession& session() const { return session_; }
    // The progress dialog appears once the work has lasted this long.
    void setProgressDelayMs(int ms) { progressDelayMs_ = ms; }

    // --- Initial data <-> controls
    void showInitialData();
    // Takes every control into initialData; the captions of the fields whose
    // text is no number (those keep their value).
    QStringList readInitialData();
    // A numeric field left: its text checked and taken, or refused (blanked,
    // the focus back in it).
    void onFieldEdited(FieldId id);
    QLineEdit* fieldEdit(FieldId id) const;

    // --- Commands
    void onLoadTerrain();  // "Загрузить базы" (in the session's worker; loadFinished() at the end)
    void onRun();          // "Рассчитать" (in the session's worker; runFinished() at the end)
    void onClearAll();  // "Очистить всё"
    void clearAll();
    void clearResults();
    // Clears the results once an input differs from what they were computed from.
    void dropOutdatedResults();
    bool busy() const { return session_.busy(); }
    void cancelWork();    // the "Отмена" of the progress dialog
    // The progress dialog while it shows (after progressDelayMs); else nullptr.
    QProgressDialog* progressDialog() const;
    // Runs a command; an error it throws goes to the general error box and
    // the window goes on with the user's input intact.
    void command(const std::function<void()>& fn);

    // --- Map, height map, read-outs, placing stations
    void onMapMoved();
    void onMapZoomed();
    void onMapMouseMove(QPoint pixel);
    void onMapMouseUp(Qt::MouseButton button, QPoint pixel);
    void onHeightMapMouseMove(QPoint pixel);
    void onHeightMapMouseUp(Qt::MouseButton button, QPoint pixel);
    void drawPathLine(double lat1, double lon1, double lat2, double lon2);
    void showHeightMap();  // draws heightMapView anew and shows it
    void describeMaps();   // the stations in the text alternatives of both maps
    bool terrainLoaded() const;  // the state "terrain data loaded"

    // Pictures of what the window shows, for the report: the height map when
    // it is shown, else the map; the two charts at their size on screen.
    QImage mapPicture() const;
    QImage profileChartPicture() const;
    QImage marginChartPicture() const;

    // The main menu (main_window_menu.cpp).
    void createMenus();

    QLabel* resultLabel(const QString& name) const;  // "Label30" …; nullptr if none

signals:
    void loadFinished(bool ok);
    void runFinished(bool completed);  // false: stopped, cancelled or failed
    void zoneDrawn(int station);

private:
    void buildLayout();
    void buildInputGroup();
    void buildResultGroup();
    void buildCommandGroup();
    void buildInfoPanel();
    void buildCharts();
    void connectHandlers();
    void setTerrainState(bool loaded);
    void readOuts(QPoint pixel, bool overPicture);
    void placeStation(Qt::MouseButton button, QPoint pixel, bool onPicture);
    // Station `n` to the point of this pixel of the map or the height map.
    void moveStation(int n, QPoint pixel, bool onPicture);
    // One zone's marks: the picture given (marked off the window's thread), or
    // circles on heightMapView when it shows, or lines on the map.
    void drawZone(int station, const QImage& picture = QImage());
    void showAnalysis(const PathAnalysis& analysis);

    // The session's work: the progress dialog, input held back, the results.
    class InputBlocker;
    void onWorkStarted(const QString& title);
    void onWorkEnded();
    void onLoaded(bool ok, const QString& error);
    void onViewReady(const QImage& heightMap);
    void onRan(bool completed, const QString& error);

    QProgressDialog* progress_ = nullptr;
    InputBlocker* blocker_ = nullptr;

    // ==================================================================
    // Menus, files, presets, report, tool dialogs, start-up and shut-down
    // (main_window_menu.cpp, session_files.cpp)
public:
    void startUp();  // reads geoData.cfg and lks.cfg, sets up the map (after construction)
    void saveLastInitialData();   // writes lks.cfg
    // The tool dialogs, created once (in this order at start) and reused.
    void createDialogs();
    AboutDialog& aboutDialog();
    ObstaclesDialog& obstaclesDialog();
    FreeSpaceDialog& freeSpaceDialog();
    CoordinatesDialog& coordinatesDialog();
    DecibelsDialog& decibelsDialog();
    // "lks LINK.dat": the first argument after the program's name, opened as
    // "Открыть файл ИД" opens a file. Nothing without an argument.
    void openFromCommandLine(const QStringList& arguments);
    // Reads `path` into the instance and refreshes the window (steps after
    // the open dialog); "Файл поврежден" when it cannot be opened.
    void openInitialDataPath(const QString& path);

    void onOpenFile();  // "Открыть файл ИД"
    void onSaveFile();  // "Сохранить файл ИД"
    void onSaveReport();  // "Сохранить отчет"
    void onQuit();  // "Выход"
    void onExportGeoJson();  // "Экспорт в GeoJSON"
    void onPreset(int index);               // "Типовые ИД": the preset of this index
    void onProvider(const QString& name);   // "Провайдер": the tile provider of this name
    // "Станция 1/2 в центр карты": the station at the centre of what shows.
    void placeStationAtCentre(int station);
    void onObstacles();  // "Дополнительные препятствия"
    void onCoordinates();  // "Пересчет координат"
    void onFreeSpace();  // "Ослабление в свободном пространстве"
    void onDecibels();  // "Децибелы"
    // "Подбор высот антенн": the dialog over the link as entered and the
    // loaded terrain; its "Применить" puts the heights into the fields.
    void onAntennaHeights();
    AntennaHeightsDialog& antennaHeightsDialog();
    // The heights found, into the initial data and shown in their fields; the results go.
    void applyAntennaHeights(double h1, double h2);
    // "Запас — доступность" of the last run, in a window of its own.
    void onAvailabilityChart();
    void onGuide();
    // Opens `file` in the browser; without one, a message says where it is.
    void openDocument(const QString& file, const QString& what);  // "Краткое руководство"
    void onAbout();  // "О программе"

    // --- A network of links (network_files.cpp)
    NetworkSession& network() { return network_; }
    NetworkWindow& networkWindow();  // "Сеть", created on first use
    void onOpenNetwork();            // "Открыть сеть…"
    // Reads a links file (then computes it) or a results file and shows "Сеть".
    void openNetworkPath(const QString& path);
    // A row of the network into the window, as "Открыть файл ИД" opens a file.
    void openNetworkRow(int index);
    void drawNetwork();              // the network's lines on the map (its map mode), or none
    void onExportNetworkKml();       // "Экспорт сети в KML/KMZ"
    void onExportNetworkGeoJson();   // "Экспорт сети в GeoJSON"
    // "Записать трассу в сеть": the link as the fields hold it into the row
    // of the links file it was opened from, that row computed again.
    void onWriteBackToNetwork();
    void onSaveNetwork();    // "Сохранить сеть": the links file in its place
    void onSaveNetworkAs();  // "Сохранить сеть как…"
    // Why the link cannot be written into the network now; empty when it can.
    QString writeBackUnavailable() const;
    // The network row the link was opened from; -1: none (another link since).
    int openedNetworkRow() const { return networkRow_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void hideReadOutLabels();
    AboutDialog* aboutDialog_ = nullptr;
    ObstaclesDialog* obstaclesDialog_ = nullptr;
    FreeSpaceDialog* freeSpaceDialog_ = nullptr;
    CoordinatesDialog* coordinatesDialog_ = nullptr;
    DecibelsDialog* decibelsDialog_ = nullptr;
    AntennaHeightsDialog* antennaHeightsDialog_ = nullptr;
    QString currentFile_;  // the initial-data file opened or saved last; "Сохранить файл ИД" proposes it

    // --- The link (data and long work in the session; these names for it)
    LinkSession session_;
    InitialData& initialData = session_.initialData;  // controls are the master while editing
    std::string& geoDataPath = session_.geoDataPath;
    std::shared_ptr<HeightGrid>& heightGrid = session_.heightGrid;
    ZoneGrid& zoneGrid = session_.zoneGrid;
    std::optional<RunResult>& lastRun = session_.lastRun;  // empty after clearResults
    int progressDelayMs_ = 500;

    // --- Controls; arrays by station are indexed 1 and 2, as the stations
    // of the initial data are.
    MapView* mapView = nullptr;
    PictureView* heightMapView = nullptr;
    QLabel* logoLabel = nullptr;
    QChartView* profileChart = nullptr;
    QChartView* marginChart = nullptr;
    QGroupBox* commandGroup = nullptr;  // the cyan panel of commands
    QGroupBox* inputGroup = nullptr;    // "Исходные данные"
    QGroupBox* readoutGroup = nullptr;  // cursor read-outs
    QGroupBox* resultGroup = nullptr;   // "Результаты"
    ResultsPanel* resultsPanel = nullptr;
    StationInputs* inputs = nullptr;
    CursorReadouts* readouts = nullptr;
    using PerStation = std::array<QLineEdit*, 3>;
    PerStation stationNameEdit{}, latEdit{}, lonEdit{}, freqEdit{}, txPowerEdit{}, antHeightEdit{}, antGainEdit{},
        sensitivityEdit{};
    QLineEdit* availabilityEdit = nullptr;
    QComboBox *polarizationBox = nullptr, *seasonBox = nullptr;
    QPushButton *loadButton = nullptr, *runButton = nullptr, *clearButton = nullptr;
    QCheckBox* heightMapCheck = nullptr;
    std::array<QCheckBox*, 3> zoneCheck{};
    QLabel* zonesCaption = nullptr;
    QLabel* geoDataNote = nullptr;
    // Read-outs.
    QLabel *latReadout = nullptr, *lonReadout = nullptr, *heightReadout = nullptr, *landCoverReadout = nullptr;
    std::array<QLabel*, 3> distanceReadout{}, marginReadout{};

    AvailabilityView* availabilityView = nullptr;  // "Запас — доступность" of the last run
    QPushButton* availabilityButton = nullptr;     // the results panel's
    ModesPanel* modesPanel = nullptr;  // "Радиостанция" and the modes of the last run
    QAction* geoJsonAction = nullptr;
    // Folders the dialogs reopen in (the folder of the last confirmed file).
    QString saveDialogFolder;    // SaveDialog1, starts in "ID"
    QString reportDialogFolder;  // SaveDialog2, starts in the working folder
    QString geoJsonDialogFolder;
    NetworkSession network_;
    NetworkWindow* networkWindow_ = nullptr;
    QString networkDialogFolder;
    bool networkFitPending_ = false;  // the map not yet fitted to the network opened last
    void fitMapToNetwork();           // the map over every located link
    bool networkMapShown() const;     // "Сеть на карте" is on
    // The lines of these links of the network (and their stations not drawn yet).
    void drawNetworkLinks(std::size_t first, std::size_t count);
    void drawSelectedNetworkLink();   // the table's current link, marked under its line
    std::set<std::pair<double, double>> networkStations_;  // drawn station positions
    int networkRow_ = -1;                         // the row the link was opened from
    std::optional<RadioChoice> networkRowRadio_;  // its radio as shown then (or as written since)
    QAction *writeBackAction = nullptr, *saveNetworkAction = nullptr, *saveNetworkAsAction = nullptr;
    void updateNetworkActions();  // enabled, or disabled with the reason as their tip
    // Rows written back and not saved: asks whether to go on without them.
    bool networkChangesMayBeDropped();

};

}  // namespace lks
