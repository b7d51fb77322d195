// A network of 10 000 links in the window: the links file of the batch
// benchmark (2 to 40 km over the real tiles N40E018 … N40E024) opened with the
// network on the map, from the call to the last link computed and drawn, and
// `lks-calc batch --jobs 2` on the same file just before, for comparison.
// The map fetches no tiles, so the drawing is that of the links alone.
//
// BM_OpenNetwork, with the table as it opens (sorted 0) or sorted by a margin
// before (sorted 1). Counters: window_s and calc_s (the least of the iterations),
// ratio (window_s / calc_s), max_ui_gap_ms (the longest gap between ticks of a
// 2 ms timer on the UI thread over all iterations), open_call_ms (the longest
// the opening call itself took: reading the file, with the event loop going
// on), peak_rss_mb (this
// process, which holds the window), calc_peak_rss_mb (lks-calc), ui_cpu_s (CPU
// time of the UI thread over the opening) and rows_differing (rows whose
// values are not the text lks-calc wrote: 0).
//
// BM_NetworkRepaint: the map's picture with the network of the results file
// shown, at a zoom showing every link (0) and at zoom 14 over a few (1).
// BM_NetworkSelectRow: a row selected in the table, drawn out on the map.
#include <benchmark/benchmark.h>

#include "bench_app.hpp"
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "../link/calc_process.hpp"
#include "../link/coverage_batch_data.hpp"
#include "files/batch_csv.hpp"
#include "files/network_export.hpp"
#include "ui/main_window.hpp"
#include "ui/map/map_view.hpp"
#include "ui/network_session.hpp"
#include "ui/network_view.hpp"
#include "ui/prompts.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kLinks = 10000;

std::string number(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The links file, written once per process beside the benchmark's GeoData.
const fs::path& linksFile() {
    static const fs::path path = [] {
        const fs::path p = lks::benchdata::coverageGeoData().parent_path() / "network10k.csv";
        const lks::InitialData id = lks::benchdata::coverageLink();
        const lks::StationParams& a = id.station[1];
        const lks::StationParams& b = id.station[2];
        std::string text =
            "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
            "availability,polarization,season,zoom\n";
        int k = 0;
        for (const lks::benchdata::LinkEnds& e : lks::benchdata::randomLinkEnds(kLinks)) {
            text += "link" + std::to_string(k++);
            for (double v : {e.lat1, e.lon1, e.lat2, e.lon2, a.freqGHz, b.freqGHz, a.txPowerDbm, b.txPowerDbm,
                             a.antHeightM, b.antHeightM, a.antGainDbi, b.antGainDbi, a.sensitivityDbm,
                             b.sensitivityDbm, id.availabilityPct})
                text += "," + number(v);
            text += "," + id.polarization + "," + std::to_string(int(id.season)) + ",10\n";
        }
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }();
    return path;
}

std::string geoDataPath() { return lks::benchdata::coverageGeoData().string() + "/"; }

bool haveData(benchmark::State& state) {
    if (lks::testdata::haveGeoData() && lks::testdata::haveSrtm()) return true;
    state.SkipWithError("GeoData not found (set LKS_GEODATA)");
    return false;
}

// lks-calc batch --jobs 2 on the links file into `results`; seconds, or -1.
double runCalcBatch(const fs::path& results) {
    QElapsedTimer clock;
    clock.start();
    const int rc = lks::benchdata::runCalc(
        {"batch", linksFile().string(), "--geodata", geoDataPath(), "-o", results.string(), "--jobs", "2"});
    // 3: every row written, some refused.
    return rc == 0 || rc == 3 ? static_cast<double>(clock.nsecsElapsed()) * 1e-9 : -1;
}

double peakRssMb(int who) {
    rusage ru{};
    getrusage(who, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// CPU time of the calling thread, seconds.
double threadCpuS() {
    rusage ru{};
    getrusage(RUSAGE_THREAD, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// A window with the map switched off (no tiles) and quiet dialogs.
struct Window {
    lks::MainWindow form;
    lks::MapView* map = nullptr;
    Window() {
        static lks::ConsolePrompts console;
        lks::setPrompts(&console);
        form.session().geoDataPath = geoDataPath();
        form.show();
        map = form.centralWidget()->findChild<lks::MapView*>("MapView1");
        map->setActive(false);
        form.network().threads = 2;
    }
};

void BM_OpenNetwork(benchmark::State& state) {
    lks::benchdata::benchApp();
    if (!haveData(state)) return;
    const fs::path results = linksFile().parent_path() / "network10k-results.csv";
    double windowS = 1e300, calcS = 1e300, maxGapMs = 0, openCallMs = 0, uiCpuS = 0;
    int rows = 0, differing = 0;
    for (auto _ : state) {
        const double calc = runCalcBatch(results);
        if (calc < 0) {
            state.SkipWithError("lks-calc batch failed (LKS_CALC?)");
            return;
        }
        calcS = std::min(calcS, calc);

        Window w;
        if (state.range(0) != 0)
            w.form.networkWindow().table()->sortByColumn(lks::NetworkTableModel::margin12, Qt::AscendingOrder);
        QApplication::processEvents();
        QElapsedTimer clock;
        qint64 lastTickNs = 0, maxGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            maxGapNs = std::max(maxGapNs, now - lastTickNs);
            lastTickNs = now;
        });
        bool completed = false;
        QEventLoop loop;
        QObject::connect(&w.form.network(), &lks::NetworkSession::finished, &loop, [&](bool ok) {
            completed = ok;
            loop.quit();
        });
        ticker.start();
        const double uiCpu0 = threadCpuS();
        clock.start();
        w.form.openNetworkPath(QString::fromStdString(linksFile().string()));
        openCallMs = std::max(openCallMs, static_cast<double>(clock.nsecsElapsed()) * 1e-6);
        loop.exec();
        // The repaint of the last links belongs to the opening as well.
        QApplication::processEvents();
        const qint64 end = clock.nsecsElapsed();
        uiCpuS = std::max(uiCpuS, threadCpuS() - uiCpu0);
        maxGapNs = std::max(maxGapNs, end - lastTickNs);
        ticker.stop();
        if (!completed) {
            state.SkipWithError("the network did not compute to the end");
            return;
        }
        const double s = static_cast<double>(end) * 1e-9;
        state.SetIterationTime(s);
        windowS = std::min(windowS, s);
        maxGapMs = std::max(maxGapMs, static_cast<double>(maxGapNs) * 1e-6);
        rows = w.form.networkWindow().model()->rowCount();
        // Row for row the results file lks-calc wrote, text for text.
        const std::ifstream in(results, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const lks::BatchResultsTable expected = lks::readBatchResults(bytes.str());
        const lks::Network& n = w.form.network().network();
        differing = static_cast<int>(expected.rows.size() > n.links.size() ? expected.rows.size() - n.links.size() : 0);
        for (std::size_t k = 0; k < n.links.size(); ++k)
            differing += k >= expected.rows.size() || n.links[k].values != expected.rows[k].text;
    }
    state.counters["window_s"] = windowS;
    state.counters["calc_s"] = calcS;
    state.counters["ratio"] = windowS / calcS;
    state.counters["max_ui_gap_ms"] = maxGapMs;
    state.counters["open_call_ms"] = openCallMs;
    state.counters["ui_cpu_s"] = uiCpuS;
    state.counters["rows"] = rows;
    state.counters["rows_differing"] = differing;
    state.counters["peak_rss_mb"] = peakRssMb(RUSAGE_SELF);
    state.counters["calc_peak_rss_mb"] = peakRssMb(RUSAGE_CHILDREN);
}
BENCHMARK(BM_OpenNetwork)->ArgName("sorted")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

// The results file of the links, written by lks-calc once per process.
const fs::path& resultsFile() {
    static const fs::path path = [] {
        const fs::path p = linksFile().parent_path() / "network10k-results.csv";
        if (runCalcBatch(p) < 0) return fs::path();
        return p;
    }();
    return path;
}

// A window showing the network of the results file on the map.
std::unique_ptr<Window> shownNetwork(benchmark::State& state) {
    if (!haveData(state)) return nullptr;
    if (resultsFile().empty()) {
        state.SkipWithError("lks-calc batch failed (LKS_CALC?)");
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->form.openNetworkPath(QString::fromStdString(resultsFile().string()));
    QApplication::processEvents();
    return w;
}

void BM_NetworkRepaint(benchmark::State& state) {
    lks::benchdata::benchApp();
    const auto w = shownNetwork(state);
    if (!w) return;
    if (state.range(0) != 0) {
        w->map->setZoom(14);
        w->map->setCenter(40.5, 21.5);
    }
    state.counters["zoom"] = w->map->zoom();
    for (auto _ : state) benchmark::DoNotOptimize(w->map->picture());
}
BENCHMARK(BM_NetworkRepaint)->ArgName("few")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NetworkSelectRow(benchmark::State& state) {
    lks::benchdata::benchApp();
    const auto w = shownNetwork(state);
    if (!w) return;
    QTableView* table = w->form.networkWindow().table();
    int row = 0;
    for (auto _ : state) {
        table->selectRow(row);
        row = (row + 997) % kLinks;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_NetworkSelectRow)->Unit(benchmark::kMillisecond);

}  // namespace
