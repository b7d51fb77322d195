// The window's "Рассчитать" with both zones ticked on the 27 km real-terrain
// link of the link benchmarks: time from the click to the last zone drawn,
// and the longest gap between ticks of a 2 ms timer on the UI thread while
// it runs (how long the window's event loop was blocked at most).
//
// Counters: max_ui_gap_ms (over all iterations), lines (zone lines drawn on
// the map per run). Argument: 0 zones on the map, 1 on the height map.
#include <benchmark/benchmark.h>

#include "bench_app.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "../link/link_bench_data.hpp"
#include "files/initial_data_file.hpp"
#include "ui/main_window.hpp"
#include "ui/prompts.hpp"
#include "ui/map/map_view.hpp"

namespace {

void quietDialogs(lks::MainWindow&) {
    static lks::ConsolePrompts console;
    lks::setPrompts(&console);
}

void BM_ClickToLastZone(benchmark::State& state) {
    lks::benchdata::benchApp();
    const auto& files = lks::benchdata::benchFiles();
    lks::MainWindow form;
    quietDialogs(form);
    lks::readInitialDataFile(files.realTerrain, form.session().initialData);
    form.session().geoDataPath = files.geoData.string() + "/";
    form.showInitialData();
    form.clearAll();
    form.show();
    {
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&form, &lks::MainWindow::loadFinished, &loop, [&](bool r) {
            ok = r;
            loop.quit();
        });
        form.centralWidget()->findChild<QPushButton*>("Button1")->click();
        loop.exec();
        if (!ok) {
            state.SkipWithError("terrain did not load (LKS_GEODATA?)");
            return;
        }
    }
    form.centralWidget()->findChild<QCheckBox*>("CheckBox1")->setChecked(state.range(0) != 0);
    form.centralWidget()->findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    form.centralWidget()->findChild<QCheckBox*>("CheckBox3")->setChecked(true);

    double maxGapMs = 0;
    int lines = 0;
    for (auto _ : state) {
        form.centralWidget()->findChild<lks::MapView*>("MapView1")->clearOverlays();
        QElapsedTimer clock;
        qint64 lastZoneNs = -1, lastTickNs = 0, maxGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            maxGapNs = std::max(maxGapNs, now - lastTickNs);
            lastTickNs = now;
        });
        QEventLoop loop;
        auto c1 = QObject::connect(&form, &lks::MainWindow::zoneDrawn, [&](int station) {
            if (station == 2) lastZoneNs = clock.nsecsElapsed();
        });
        auto c2 = QObject::connect(&form, &lks::MainWindow::runFinished, &loop, [&] { loop.quit(); });
        ticker.start();
        clock.start();
        form.centralWidget()->findChild<QPushButton*>("Button2")->click();
        loop.exec();
        // The repaint of what was drawn belongs to the run as well.
        QApplication::processEvents();
        const qint64 now = clock.nsecsElapsed();
        maxGapNs = std::max(maxGapNs, now - lastTickNs);
        ticker.stop();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        if (lastZoneNs < 0) {
            state.SkipWithError("the zones were not drawn");
            return;
        }
        state.SetIterationTime(static_cast<double>(lastZoneNs) * 1e-9);
        maxGapMs = std::max(maxGapMs, static_cast<double>(maxGapNs) * 1e-6);
        lines = form.centralWidget()->findChild<lks::MapView*>("MapView1")->overlays().lineCount();
    }
    state.counters["max_ui_gap_ms"] = maxGapMs;
    state.counters["lines"] = lines;
}

}  // namespace

BENCHMARK(BM_ClickToLastZone)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
