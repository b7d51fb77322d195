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
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "link/initial_data.hpp"
#include "link/run.hpp"
#include "link/zones.hpp"
#include "terrain/height_grid.hpp"
#include "terrain/hgt_map.hpp"
#include "link/result_fields.hpp"

class QAction;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QElapsedTimer;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QTimer;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace lks {

class MapView;
class PictureView;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

// Owner identifier of every object the window adds to the map's overlays.
constexpr int mapOverlayId = 20;
// Tag of the zone lines of a station (1, 2) among them.
constexpr int zoneLineTag(int station) { return station; }

// The window's modal questions and messages. Tests replace them with
// recorders so that nothing ever waits on a modal box.
struct FormDialogs {
    // One of the window's own messages (one OK button).
    std::function<void(QWidget* parent, const QString& text)> message;
    // The general error box: an error a command did not catch.
    std::function<void(QWidget* parent, const QString& text)> error;
    // A yes/no question; true for yes.
    std::function<bool(QWidget* parent, const QString& text)> confirm;
    // A line of text; nullopt when the user cancels.
    std::function<std::optional<QString>(QWidget* parent, const QString& caption, const QString& prompt)> inputText;

    static FormDialogs standard();  // QMessageBox, QInputDialog
};

// The texts of the result labels, keyed by the label's name ("Label30" …),
// as the window's result group shows them: the rows of resultFields.
struct ResultLabel {
    const char* name;
    std::string text;
};
std::vector<ResultLabel> resultLabelTexts(const LinkResults& r);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // --- State owned by the window
    InitialData initialData;                  // the link's input (controls are the master while editing)
    std::string geoDataPath;                  // the GeoData folder, ending with its separator
    std::shared_ptr<HeightGrid> heightGrid;   // the loaded terrain; never null (empty before a load)
    ZoneGrid zoneGrid;                        // zones of the last run (margins 0 after a zoom change)
    std::optional<RunResult> lastRun;         // the last calculation; empty after traceClear
    LoadReport lastLoad;                      // missing tile archives of the last load
    FormDialogs dialogs = FormDialogs::standard();
    unsigned runThreads = 0;                  // workers of margin and zones; 0: every core
    int progressDelayMs = 500;                // the progress dialog appears after this

    // --- Initial data <-> controls
    void SetID();
    void GetID();
    // Field handlers, run when the field loses focus.
    void Edit7Exit();
    void Edit8Exit();
    void Edit15Exit();
    void Edit16Exit();
    void Edit39Exit();
    void Edit46Exit();
    void Edit40Exit();
    void Edit47Exit();
    void Edit41Exit();
    void Edit49Exit();
    void Edit43Exit();
    void Edit51Exit();
    void Edit44Exit();
    void Edit52Exit();
    void Edit17Exit();
    void Edit1Exit();
    void Edit2Exit();
    void ComboBox1Change();
    void ComboBox3Change();
    QLineEdit* fieldEdit(FieldId id) const;

    // --- Commands
    void Button1Click();  // "Загрузить базы" (in a worker; loadFinished() at the end)
    void Button2Click();  // "Рассчитать" (in a worker; runFinished() at the end)
    void Button4Click();  // "Очистить всё"
    void ClearAll();
    void traceClear();
    bool busy() const { return worker_.joinable(); }
    void cancelWork();    // the "Отмена" of the progress dialog
    QProgressDialog* progressDialog() const { return progress_; }
    // Runs a command; an error it throws goes to the general error box and
    // the window goes on with the user's input intact.
    void command(const std::function<void()>& fn);

    // --- Map, height map, read-outs, placing stations
    void MapView1Change();
    void MapView1ZoomChange();
    void MapView1MouseMove(QPoint pixel);
    void MapView1MouseUp(Qt::MouseButton button, QPoint pixel);
    void Image1MouseMove(QPoint pixel);
    void Image1MouseUp(Qt::MouseButton button, QPoint pixel);
    void AddLine(double lat1, double lon1, double lat2, double lon2);
    void showHeightMap();  // draws Image1 anew and shows it
    bool terrainLoaded() const;  // the state "terrain data loaded"

    // Pictures of what the window shows, for the report: the height map when
    // it is shown, else the map; the two charts at their size on screen.
    QImage mapPicture() const;
    QImage profileChartPicture() const;
    QImage marginChartPicture() const;

    // The main menu (form1_menu.cpp).
    void createMenus();

    // --- Controls, named as the window's handlers know them
    MapView* MapView1 = nullptr;
    PictureView* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QChartView* Chart1 = nullptr;
    QChartView* Chart2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;   // commands
    QGroupBox* GroupBox2 = nullptr;   // "Исходные данные"
    QGroupBox* GroupBox5 = nullptr;   // read-outs
    QGroupBox* GroupBox12 = nullptr;  // "Результаты"
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QLineEdit *Edit7 = nullptr, *Edit8 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr;
    QLineEdit *Edit39 = nullptr, *Edit46 = nullptr, *Edit40 = nullptr, *Edit47 = nullptr;
    QLineEdit *Edit41 = nullptr, *Edit49 = nullptr, *Edit43 = nullptr, *Edit51 = nullptr;
    QLineEdit *Edit44 = nullptr, *Edit52 = nullptr, *Edit17 = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox3 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button4 = nullptr;
    QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* Label4 = nullptr;
    // Results (the 1->2 column, then 2->1).
    QLabel *Label30 = nullptr, *Label31 = nullptr, *Label32 = nullptr, *Label170 = nullptr, *Label171 = nullptr;
    QLabel *Label33 = nullptr, *Label34 = nullptr, *Label202 = nullptr, *Label207 = nullptr, *Label209 = nullptr;
    QLabel *Label68 = nullptr, *Label36 = nullptr, *Label37 = nullptr, *Label39 = nullptr, *Label40 = nullptr;
    QLabel *Label12 = nullptr, *Label25 = nullptr, *Label41 = nullptr, *Label42 = nullptr, *Label3 = nullptr;
    QLabel *Label11 = nullptr, *Label48 = nullptr, *Label49 = nullptr, *Label8 = nullptr, *Label9 = nullptr;
    QLabel *Label10 = nullptr, *Label76 = nullptr;
    // Read-outs.
    QLabel *Label28 = nullptr, *Label38 = nullptr, *Label74 = nullptr, *Label81 = nullptr;
    QLabel *Label79 = nullptr, *Label22 = nullptr, *Label1 = nullptr, *Label2 = nullptr;

    QLabel* resultLabel(const QString& name) const;  // "Label30" …; nullptr if none

signals:
    void loadFinished(bool ok);
    void runFinished(bool completed);  // false: stopped, cancelled or failed
    void zoneDrawn(int station);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildInputGroup();
    void buildResultGroup();
    void buildCommandGroup();
    void buildInfoPanel();
    void buildCharts();
    void connectHandlers();
    void fieldExit(FieldId id);
    void setTerrainState(bool loaded);
    void readOuts(QPoint pixel, bool overPicture);
    void placeStation(Qt::MouseButton button, QPoint pixel, bool onPicture);
    // One zone's marks: the picture given (marked off the window's thread), or
    // circles on Image1 when it shows, or lines on the map.
    void drawZone(int station, const QImage& picture = QImage());
    void showAnalysis(const PathAnalysis& analysis);

    // Worker threads and the progress dialog.
    struct Job;
    class InputBlocker;
    void startJob(const QString& title, std::function<void(Job&)> work);
    void finishJob();
    void pollProgress();

    std::thread worker_;
    std::shared_ptr<Job> job_;
    QProgressDialog* progress_ = nullptr;
    QTimer* progressTimer_ = nullptr;
    InputBlocker* blocker_ = nullptr;
    std::unique_ptr<QElapsedTimer> jobClock_;
    std::uint64_t jobSerial_ = 0;
    bool zoneItemShown_[2] = {false, false};  // Label1/Label2 shown by a zone

    // ==================================================================
    // Menus, files, presets, report, tool dialogs, start-up and shut-down
    // (form1_menu.cpp, form1_files.cpp)
public:
    void FormCreate();  // reads geoData.cfg and lks.cfg, sets up the map (after construction)
    void FormClose();   // writes lks.cfg
    // The tool dialogs, created once (in this order at start) and reused.
    void createDialogs();
    TForm2& form2();
    TForm3& form3();
    TForm4& form4();
    TForm5& form5();
    TForm6& form6();
    // "lks LINK.dat": the first argument after the program's name, opened as
    // "Открыть файл ИД" opens a file. Nothing without an argument.
    void openFromCommandLine(const QStringList& arguments);
    // Reads `path` into the instance and refreshes the window (steps after
    // the open dialog); "Файл поврежден" when it cannot be opened.
    void openInitialDataPath(const QString& path);

    void MenuItem12Click();  // "Открыть файл ИД"
    void MenuItem13Click();  // "Сохранить файл ИД"
    void MenuItem14Click();  // "Сохранить отчет"
    void MenuItem15Click();  // "Выход"
    void MenuItemGeoJsonClick();  // "Экспорт в GeoJSON"
    void MenuItem7Click();   // "МВ"
    void MenuItem8Click();   // "ДМВ"
    void MenuItem9Click();   // "СМВ"
    void MenuItem10Click();  // "ММВ"
    void MenuItem2Click();   // "OpenStreetMap Standard"
    void MenuItem6Click();   // "Google Maps"
    void MenuItem11Click();  // "Google Satellite"
    void MenuItem17Click();  // "Virtual Earth Bing"
    void MenuItem24Click();  // "Дополнительные препятствия"
    void MenuItem23Click();  // "Пересчет координат"
    void MenuItem21Click();  // "Ослабление в свободном пространстве"
    void MenuItem22Click();  // "Децибелы"
    void MenuItem72Click();  // "Краткое руководство"
    void MenuItem71Click();  // "О программе"

    QAction* MenuItemGeoJson = nullptr;
    // Folders the dialogs reopen in (the folder of the last confirmed file).
    QString saveDialogFolder;    // SaveDialog1, starts in "ID"
    QString reportDialogFolder;  // SaveDialog2, starts in the working folder
    QString geoJsonDialogFolder;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyPresetItem(int index);
    void selectProvider(const QString& name);
    void hideReadOutLabels();
    TForm2* form2_ = nullptr;
    TForm3* form3_ = nullptr;
    TForm4* form4_ = nullptr;
    TForm5* form5_ = nullptr;
    TForm6* form6_ = nullptr;
};

}  // namespace lks
