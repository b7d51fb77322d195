// Helpers of the window tests: a recorder in place of the modal boxes, and
// GeoData folders with the real ITU maps and SRTM3 tiles.
#pragma once
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QtCharts/QChartView>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "files/link27km.hpp"
#include "files/presets.hpp"
#include "terrain/tile_fixture.hpp"
#include "test_data.hpp"
#include "ui/availability_view.hpp"
#include "ui/cursor_readouts.hpp"
#include "ui/main_window.hpp"
#include "ui/map/map_view.hpp"
#include "ui/map/picture_view.hpp"
#include "ui/modes_panel.hpp"
#include "ui/prompts.hpp"
#include "ui/results_panel.hpp"

namespace lks::windowtest {

namespace fs = std::filesystem;

// Answers the window's questions from a script and records what it said;
// installed while it lives.
struct DialogRecorder : Prompts {
    QStringList messages;
    QStringList errors;
    QStringList questions;
    QStringList inputs;  // captions of the text-input dialogs
    bool confirmAnswer = false;
    std::optional<QString> inputAnswer;

    DialogRecorder() { setPrompts(this); }
    ~DialogRecorder() override { setPrompts(nullptr); }
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    void information(QWidget*, const QString& t) override { messages << t; }
    void error(QWidget*, const QString& t) override { errors << t; }
    bool confirm(QWidget*, const QString& t) override {
        questions << t;
        return confirmAnswer;
    }
    std::optional<QString> inputText(QWidget*, const QString& caption, const QString& prompt) override {
        inputs << caption + "|" + prompt;
        return inputAnswer;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString saveAnswer;  // what the save dialogs answer; empty: cancelled
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return saveAnswer; }
    QString folderAnswer;  // what the folder dialogs answer; empty: cancelled
    QString existingFolder(QWidget*, const QString&, const QString&) override { return folderAnswer; }
    // What a modal dialog does while "shown"; without it, it is closed at once.
    std::function<int(QDialog*)> modal;
    int execModal(QDialog* d) override { return modal ? modal(d) : 0; }
    bool openUrl(const QUrl&) override { return true; }
};

// The window as the user and a screen reader meet it: every control found by
// its objectName, in the window's area first (the tool dialogs reuse some
// names), then among its own windows and actions. A name that is missing or
// not unique there ends the test.
class WindowPage {
public:
    explicit WindowPage(const MainWindow& window) : window_(window) {}

    template <class T = QWidget>
    T* find(const QString& name) const {
        QList<T*> found = window_.centralWidget()->findChildren<T*>(name);
        if (found.isEmpty()) found = window_.findChildren<T*>(name);
        if (found.size() != 1) qFatal("%lld controls named %s", static_cast<long long>(found.size()), qPrintable(name));
        return found.front();
    }

    // Per station, 1 or 2.
    QLineEdit* stationNameEdit(int s) const { return edit(s, "Edit1", "Edit2"); }
    QLineEdit* latEdit(int s) const { return edit(s, "Edit7", "Edit8"); }
    QLineEdit* lonEdit(int s) const { return edit(s, "Edit15", "Edit16"); }
    QLineEdit* freqEdit(int s) const { return edit(s, "Edit39", "Edit46"); }
    QLineEdit* txPowerEdit(int s) const { return edit(s, "Edit40", "Edit47"); }
    QLineEdit* antHeightEdit(int s) const { return edit(s, "Edit41", "Edit49"); }
    QLineEdit* antGainEdit(int s) const { return edit(s, "Edit43", "Edit51"); }
    QLineEdit* sensitivityEdit(int s) const { return edit(s, "Edit44", "Edit52"); }
    QCheckBox* zoneCheck(int s) const { return find<QCheckBox>(s == 1 ? "CheckBox2" : "CheckBox3"); }
    QLabel* distanceReadout(int s) const { return find<QLabel>(s == 1 ? "Label79" : "Label22"); }
    QLabel* marginReadout(int s) const { return find<QLabel>(s == 1 ? "Label1" : "Label2"); }

    QLineEdit* availabilityEdit() const { return find<QLineEdit>("Edit17"); }
    QComboBox* seasonBox() const { return find<QComboBox>("ComboBox3"); }
    QComboBox* polarizationBox() const { return find<QComboBox>("ComboBox1"); }
    QPushButton* loadButton() const { return find<QPushButton>("Button1"); }
    QPushButton* runButton() const { return find<QPushButton>("Button2"); }
    QPushButton* clearButton() const { return find<QPushButton>("Button4"); }
    QCheckBox* heightMapCheck() const { return find<QCheckBox>("CheckBox1"); }
    MapView* mapView() const { return find<MapView>("MapView1"); }
    PictureView* heightMapView() const { return find<PictureView>("Image1"); }
    QLabel* logoLabel() const { return find<QLabel>("Image2"); }
    QChartView* profileChart() const { return find<QChartView>("Chart1"); }
    QChartView* marginChart() const { return find<QChartView>("Chart2"); }
    QGroupBox* commandGroup() const { return find<QGroupBox>("GroupBox1"); }
    QGroupBox* inputGroup() const { return find<QGroupBox>("GroupBox2"); }
    QGroupBox* resultGroup() const { return find<QGroupBox>("GroupBox12"); }
    QGroupBox* readoutGroup() const { return find<QGroupBox>("GroupBox5"); }
    ResultsPanel* resultsPanel() const { return find<ResultsPanel>("GroupBox12"); }
    CursorReadouts* readouts() const { return find<CursorReadouts>("GroupBox5"); }
    QLabel* geoDataNote() const { return find<QLabel>("Label4"); }
    QLabel* latReadout() const { return find<QLabel>("Label28"); }
    QLabel* lonReadout() const { return find<QLabel>("Label38"); }
    QLabel* heightReadout() const { return find<QLabel>("Label74"); }
    QLabel* landCoverReadout() const { return find<QLabel>("Label81"); }
    QPushButton* availabilityButton() const { return find<QPushButton>("availabilityButton"); }
    AvailabilityView* availabilityView() const { return find<AvailabilityView>("availabilityView"); }
    QAction* geoJsonAction() const { return find<QAction>("MenuItemGeoJson"); }
    // The radio and its modes.
    QComboBox* radioBox() const { return find<QComboBox>("radioBox"); }
    QPushButton* capacityButton() const { return find<QPushButton>("capacityButton"); }
    QPushButton* catalogueSettingsButton() const { return find<QPushButton>("catalogueSettingsButton"); }
    ModesPanel* modesPanel() const { return find<ModesPanel>("modesPanel"); }
    ModesView* modesView() const { return find<ModesView>("modesView"); }

private:
    QLineEdit* edit(int s, const char* name1, const char* name2) const {
        return find<QLineEdit>(QString::fromLatin1(s == 1 ? name1 : name2));
    }
    const MainWindow& window_;
};

inline WindowPage page(const MainWindow& window) { return WindowPage(window); }

// What every window test starts from: a recorder answering the window's boxes
// and a new window. A test class's init() makes them, its cleanup() ends them.
class WindowFixture {
public:
    void start() {
        recorder_ = std::make_unique<DialogRecorder>();
        window_ = std::make_unique<MainWindow>();
    }
    void end() {
        window_.reset();
        recorder_.reset();
    }
    MainWindow& window() { return *window_; }
    DialogRecorder& recorder() { return *recorder_; }

private:
    std::unique_ptr<DialogRecorder> recorder_;
    std::unique_ptr<MainWindow> window_;
};

// A GeoData folder linking the real ITU maps and SRTM3 tiles, with land cover
// of its own for the tiles of the test link (or none).
class RealGeoData : public testtiles::GeoDataDir {
public:
    explicit RealGeoData(bool withLandCover = true) {
        for (const char* sub : {"ITU", "SRTM3"})
            fs::create_directory_symlink(fs::absolute(testdata::geoDataDir() / sub), root() / sub);
        if (!withLandCover) return;
        for (int k = 0; k < 2; ++k) {
            std::vector<std::uint8_t> t(static_cast<std::size_t>(testtiles::kSide) * testtiles::kSide, 11);
            for (int r = 0; r < testtiles::kSide; ++r)
                for (int c = 0; c < testtiles::kSide; ++c) {
                    if (((r / 50) + (c / 70) + k) % 4 == 0) t[static_cast<std::size_t>(r) * testtiles::kSide + c] = 5;
                    // A lake across the path, 3 to 10 km from station 1.
                    if (k == 0 && std::abs(r - 600) < 40 && std::abs(c - 1050) < 50)
                        t[static_cast<std::size_t>(r) * testtiles::kSide + c] = 0;
                }
            addLandCover(k == 0 ? "N53E027" : "N53E028", t);
        }
    }
};

inline bool haveRealTerrain() {
    return testdata::haveGeoData() && fs::exists(testdata::geoDataDir() / "SRTM3" / "N53E027.hgt.zip") &&
           fs::exists(testdata::geoDataDir() / "SRTM3" / "N53E028.hgt.zip");
}

using testlinks::link27km;

// Shows the data in the window and resets it, as opening a file does.
inline void showLink(MainWindow& form, const InitialData& id, const std::string& geoDataPath) {
    form.session().geoDataPath = geoDataPath;
    form.session().initialData = id;
    form.showInitialData();
    form.clearAll();
}

// "Загрузить базы" and wait for its end.
inline bool load(MainWindow& form, int timeoutMs = 30000) {
    QSignalSpy spy(&form, &MainWindow::loadFinished);
    form.onLoadTerrain();
    if (!spy.wait(timeoutMs)) return false;
    return spy.front().front().toBool();
}

// "Рассчитать" and wait for its end; false when it did not complete.
inline bool run(MainWindow& form, int timeoutMs = 60000) {
    QSignalSpy spy(&form, &MainWindow::runFinished);
    form.onRun();
    if (!form.busy()) return false;
    if (!spy.wait(timeoutMs)) return false;
    return spy.front().front().toBool();
}

}  // namespace lks::windowtest

#define LKS_QSKIP_WITHOUT_TERRAIN()                                                                  \
    do {                                                                                              \
        if (!lks::windowtest::haveRealTerrain())                                                        \
            QSKIP("ITU maps or SRTM3 tiles N53E027/N53E028 not found (set LKS_GEODATA)");            \
    } while (0)
