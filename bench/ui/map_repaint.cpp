// Repaint of the map view with both coverage zones drawn: 2 x 65 x 65 = 8450
// short lines of 1 mm, plus the path line, two markers, the grid and the
// scale bar. No tiles (the view is not switched on), so the figure is the
// drawing of the overlays and plug-ins alone.
#include <QApplication>
#include <QWindow>
#include <benchmark/benchmark.h>

#include "bench_app.hpp"

#include "ui/map/map_view.hpp"

namespace {

constexpr int kOverlayId = 20;

// The view of the "ДМВ" preset with the two zone hatchings over all nodes.
void fillView(lks::MapView& view, bool zones) {
    view.setZoom(10);
    view.setCenter((54.8572 + 55.163144) / 2, (37.03161 + 37.165442) / 2);
    const lks::GeoPoint path[] = {{54.8572, 37.03161}, {55.163144, 37.165442}};
    view.addLine(kOverlayId, 0, path, QColor(255, 0, 0), 1.0);
    view.addMarker(kOverlayId, 0, 54.8572, 37.03161, "1");
    view.addMarker(kOverlayId, 0, 55.163144, 37.165442, "2");
    if (!zones) return;
    const lks::VisibleArea a = view.visibleArea();
    const double latStep = (a.visibleNorth - a.visibleSouth) / 64, lonStep = (a.visibleEast - a.visibleWest) / 64;
    for (int station = 1; station <= 2; ++station) {
        for (int i = 0; i <= 64; ++i) {
            for (int j = 0; j <= 64; ++j) {
                const double lat = a.visibleNorth - i * latStep, lon = a.visibleWest + j * lonStep;
                const lks::GeoPoint mark[] = {{lat, lon},
                                              station == 1 ? lks::GeoPoint{lat + latStep, lon}
                                                           : lks::GeoPoint{lat, lon + lonStep}};
                view.addLine(kOverlayId, 0, mark, station == 1 ? QColor(255, 0, 0) : QColor(255, 0, 255), 1.0);
            }
        }
    }
}

void BM_PictureWithZones(benchmark::State& state) {
    lks::benchdata::benchApp();
    lks::MapView view;
    fillView(view, state.range(0) != 0);
    state.counters["lines"] = view.overlays().lineCount();
    for (auto _ : state) benchmark::DoNotOptimize(view.picture());
}
BENCHMARK(BM_PictureWithZones)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A drag step as the user sees it: move by a few pixels and repaint the
// shown widget.
void BM_PanRepaintWithZones(benchmark::State& state) {
    lks::benchdata::benchApp();
    lks::MapView view;
    fillView(view, true);
    view.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (!view.isVisible() || !view.windowHandle() || !view.windowHandle()->isExposed()) {
        state.SkipWithError("the view is not shown");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const lks::GeoPoint c = view.pixelToPosition({(step++ % 2) ? 259.0 : 253.0, 256.0});
        view.setCenter(c.latDeg, c.lonDeg);
        view.repaint();
    }
}
BENCHMARK(BM_PanRepaintWithZones)->Unit(benchmark::kMillisecond);

}  // namespace
