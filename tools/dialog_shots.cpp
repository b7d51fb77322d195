// lks-dialog-shots: pictures of the tool dialogs, the About box and the
// settings dialog as the user sees them, for the user guide; with --window
// also the main window after a run with both zones on the height map of a
// 27 km link over the SRTM3 tiles N53E027/N53E028 (land cover drawn here:
// fields with patches of forest).
//
//   lks-dialog-shots OUTDIR [--window GEODATA]
//   (works with QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <zip.h>

#include "files/presets.hpp"
#include "ui/main_window.hpp"
#include "ui/prompts.hpp"
#include "ui/map/map_view.hpp"

#include "ui/dialogs/about_dialog.hpp"
#include "ui/dialogs/obstacles_dialog.hpp"
#include "ui/dialogs/free_space_dialog.hpp"
#include "ui/dialogs/coordinates_dialog.hpp"
#include "ui/dialogs/decibels_dialog.hpp"
#include "ui/dialogs/settings_dialog.hpp"
#include <QFileInfo>

using namespace lks;

namespace {

// Shows the dialog without exec(), so nothing blocks, then lets the pending layout and paint
// events run before grab() takes the picture. The result is printed and returned, and the dialog
// is hidden again either way.
bool save(QWidget& w, const QDir& dir, const char* name) {
    w.show();
    QApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    w.hide();
    return ok;
}

// One land-cover tile (1201 x 1201 classes, rows north to south) in its ZIP.
bool writeLandCover(const std::filesystem::path& zipPath, const std::string& tile, int seed) {
    // A tile spans one degree with both edges included: 1201 samples make 1200 steps, and one byte
    // per sample gives 1201 * 1201 = 1442401 bytes.
    constexpr int n = 1201;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(n) * n));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // Three waves of different periods add up to a value between -3 and 3, which the
            // thresholds cut into patches. With seed 0 the corner r = 0, c = 0 gives 0 + 1 + 0 =
            // 1, above 0.5, so it becomes forest. The seed shifts the waves, so the two tiles
            // differ.
            const double v = std::sin((r + seed) / 37.0) + std::cos((c + 3 * seed) / 53.0) +
                             std::sin((r + c + seed) / 91.0);
            std::uint8_t cls = 11;                  // cropland
            if (v > 0.5) cls = 5;                    // mixed forest
            else if (v < -2.2) cls = 13;            // low buildings
            bytes[static_cast<std::size_t>(r) * n + c] = cls;
        }
    int err = 0;
    zip_t* z = zip_open(zipPath.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    // The last argument, 1, hands the buffer over to libzip, which releases it with free(). That
    // is why it comes from malloc() and not from new or a vector, and why it must not be freed
    // here once the source exists.
    zip_source_t* src = zip_source_buffer(z, bytes, static_cast<zip_uint64_t>(n) * n, 1);
    if (!src || zip_file_add(z, (tile + ".lcv").c_str(), src, ZIP_FL_OVERWRITE) < 0) {
        zip_discard(z);
        return false;
    }
    // libzip reads the source and writes the archive only on closing, so a full disk or an
    // unwritable folder shows up here and not in the calls above.
    return zip_close(z) == 0;
}

// Runs a local event loop until the signal brings its result or the time is up; a timeout returns
// false, just like a failed result. The connection is made after the caller has started the work,
// so the signal has to be sent from an event handled inside this loop.
template <class Signal>
bool waitFor(lks::MainWindow& form, Signal signal, int timeoutMs) {
    QEventLoop loop;
    bool ok = false;
    // With the loop as context object the connection ends when the function returns, so a late
    // signal cannot reach the captured locals. The timer below is tied to the loop in the same
    // way.
    QObject::connect(&form, signal, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

bool windowShot(const QDir& dir, const QString& geoData) {
    namespace fs = std::filesystem;
    // Declared before the window, so the folder with the links and the generated tiles is removed
    // only after the window is destroyed.
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "GeoData";
    fs::create_directories(root / "LCV");
    // The real maps are linked, not copied. The targets are made absolute because a relative one
    // would be resolved from the temporary folder that holds the link.
    for (const char* sub : {"ITU", "SRTM3"})
        fs::create_directory_symlink(fs::absolute(fs::path(geoData.toStdString()) / sub), root / sub);
    if (!writeLandCover(root / "LCV" / "N53E027.lcv.zip", "N53E027", 0) ||
        !writeLandCover(root / "LCV" / "N53E028.lcv.zip", "N53E028", 1201))
        return false;

    MainWindow form;
    // Static, because its address is handed to setPrompts() and the object must outlive this
    // function.
    static ConsolePrompts console;
    setPrompts(&console);
    form.session().geoDataPath = root.string() + "/";
    InitialData& id = form.session().initialData;
    // The preset comes first, so the values assigned below win over its own.
    applyPreset(id, 2);
    // Longitudes 27.795 and 28.2 lie on either side of the 28° meridian, so the path needs both
    // the E027 and the E028 tile.
    id.station[1].lat = 53.497;
    id.station[1].lon = 27.795;
    id.station[2].lat = 53.523;
    id.station[2].lon = 28.2;
    id.mapZoom = 10;
    id.station[1].antHeightM = 30;
    id.station[2].antHeightM = 40;
    id.station[1].antGainDbi = id.station[2].antGainDbi = 21;
    // Stations are counted from 1; the empty first entry keeps the names in step with station[1]
    // and station[2].
    id.stationName = {"", "Запад", "Восток"};
    id.mapProvider = "OpenStreetMap Standard";
    form.centralWidget()->findChild<lks::MapView*>("MapView1")->setActive(false);  // no web tiles for the picture
    form.showInitialData();
    form.clearAll();
    form.show();
    form.onLoadTerrain();
    if (!waitFor(form, &MainWindow::loadFinished, 60000)) return false;
    // The height map and both zones are ticked after the terrain has loaded and before the run
    // starts.
    form.centralWidget()->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
    form.centralWidget()->findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    form.centralWidget()->findChild<QCheckBox*>("CheckBox3")->setChecked(true);
    form.onRun();
    if (!waitFor(form, &MainWindow::runFinished, 120000)) return false;
    QApplication::processEvents();
    form.onHeightMapMouseMove(QPoint(330, 300));  // the read-outs of one point
    QApplication::processEvents();
    const QString path = dir.filePath(QStringLiteral("window.png"));
    const bool ok = form.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lks-dialog-shots OUTDIR\n");
        return 2;
    }
    // The pictures are joined by &=, which does not short-circuit: after one failure the others
    // are still attempted, and the exit code is 1 in the end.
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    bool ok = true;

    AboutDialog about;
    ok &= save(about, dir, "about.png");

    ObstacleTable table;
    table.start[0] = 2;
    table.height[0] = 15;
    table.end[0] = 3.5;
    table.kind[0] = 1;
    table.start[1] = 7.2;
    table.height[1] = 25;
    table.end[1] = 7.4;
    table.kind[1] = 2;
    ObstaclesDialog obstacles(table);
    obstacles.fillFromTable();
    ok &= save(obstacles, dir, "obstacles.png");

    FreeSpaceDialog fs;
    fs.show();
    // QLineEdit::setText() does not send textEdited(), so the edit handlers are called directly,
    // before the calculation that follows them.
    fs.freqEdit->setText(QStringLiteral("10"));
    fs.distEdit->setText(QStringLiteral("50"));
    fs.onFreqEdited();
    fs.onDistEdited();
    fs.onCalculate();
    ok &= save(fs, dir, "free_space.png");

    CoordinatesDialog dms;
    dms.show();
    // 55° 45' 21" is 55 + 45/60 + 21/3600 = 55.755833°. The three edit handlers run before the
    // conversion.
    dms.degreesEdit->setText(QStringLiteral("55"));
    dms.minutesEdit->setText(QStringLiteral("45"));
    dms.secondsEdit->setText(QStringLiteral("21"));
    dms.onDegreesEdited();
    dms.onMinutesEdited();
    dms.onSecondsEdited();
    dms.onToDecimal();
    dms.toDecimalButton->setFocus();
    ok &= save(dms, dir, "coordinates.png");

    DecibelsDialog db;
    db.show();
    // 30 dBm corresponds to 1 W.
    db.dbmEdit->setText(QStringLiteral("30"));
    db.onDbmEdited();
    ok &= save(db, dir, "decibels.png");

    std::string path = "/home/user/LKS/GeoData/";  // the folder in use shows
    SettingsDialog settings(path);
    ok &= save(settings, dir, "settings.png");

    // Options come in pairs after OUTDIR. With argc = 4 the pair is argv[2] and argv[3]; a last
    // option without a value is passed over, and an unknown one is skipped together with its
    // value.
    for (int k = 2; k + 1 < argc; k += 2) {
        const QString opt = QString::fromLocal8Bit(argv[k]);
        const QString value = QString::fromLocal8Bit(argv[k + 1]);
        if (opt == QLatin1String("--window")) ok &= windowShot(dir, value);
    }
    return ok ? 0 : 1;
}
