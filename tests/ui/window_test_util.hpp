// Helpers of the window tests: a recorder in place of the modal boxes, and
// GeoData folders with the real ITU maps and SRTM3 tiles.
#pragma once
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>
#include <filesystem>
#include <optional>

#include "files/link27km.hpp"
#include "files/presets.hpp"
#include "terrain/tile_fixture.hpp"
#include "test_data.hpp"
#include "ui/main_window.hpp"
#include "ui/map/map_view.hpp"
#include "ui/prompts.hpp"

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
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString existingFolder(QWidget*, const QString&, const QString&) override { return {}; }
    int execModal(QDialog*) override { return 0; }
    bool openUrl(const QUrl&) override { return true; }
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
    form.geoDataPath = geoDataPath;
    form.initialData = id;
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
