/*
 * Computes the margin a receiver would have at the samples of a profile, once for each direction,
 * as the link's potential minus the path loss up to that sample. What the tasks share is prepared
 * first: distances, station terms and, for the full model, zones. One task per receiver position
 * then goes through runIndexed, and afterwards the samples near the transmitter are filled in and
 * the charts built.
 */
#include "link/margin.hpp"

#include "common/error.hpp"
#include "link/parallel.hpp"
#include "propagation/p2001.hpp"

namespace lks {

MarginSeries marginAlongPath(const PathProfile& p, const InitialData& id, const GeoClimate& gc,
                        const LinkResults& results, const MarginOptions& options) {
    checkProfileArrays(p);
    const int n = p.intervals;
    const auto count = static_cast<std::size_t>(n) + 1;

    MarginSeries s;
    s.x.resize(count);
    s.m12.assign(count, 0.0);
    s.m21.assign(count, 0.0);
    const double step = p.lengthKm / n;
    for (int i = 0; i <= n; ++i) s.x[i] = i * step;

    // Receivers computed: samples first … N; the samples before copy `first`.
    const int first = n >= 10 ? 10 : 1;
    const auto perDir = static_cast<std::size_t>(n - first + 1);

    // The terms of each direction's transmitter, worked out once.
    const StationTerms terms12 = stationTerms(id.station[1].freqGHz, id.polarization, gc);
    const StationTerms terms21 = stationTerms(id.station[2].freqGHz, id.polarization, gc);
    // The full model's zones of each direction's whole profile.
    const LossModel& lm = options.lossModel;
    // Checked before the tasks start, since with the full model each of them dereferences
    // fullMaps.
    if (lm.full() && !lm.fullMaps) throw Error("Карты полной модели ITU-R P.2001 не загружены.");
    std::array<std::vector<std::uint8_t>, 2> fullZones;
    if (lm.full())
        for (int dir : {kDir12, kDir21}) {
            // Zones come from the whole profile because water beyond a partial profile's receiver
            // can still make the land before it coastal.
            const PathInput whole = directionInput(p, s.x, id, dir);
            fullModelZones(whole.distances, whole.heights, whole.zones, fullZones[static_cast<std::size_t>(dir)]);
        }
    // The first perDir tasks are direction 1 to 2, the rest 2 to 1. With n = 25, first is 10 and
    // perDir 16, so k = 20 gives the second direction and j = 14. Each task writes its own element
    // of m12 or m21, so no lock is needed.
    auto task = [&](std::size_t k) {
        const int dir = k < perDir ? kDir12 : kDir21;
        const int j = first + static_cast<int>(k % perDir);
        const auto len = static_cast<std::size_t>(j) + 1;
        PathInput in = directionInput(p, std::span<const double>(s.x.data(), len), id, dir);
        in.stationTerms = dir == kDir12 ? &terms12 : &terms21;
        double total = 0;
        if (lm.full()) {
            // The receiver j samples from the transmitter.
            const std::size_t rxSample = static_cast<std::size_t>(dir == kDir12 ? j : n - j);
            PathEnds ends = linkEnds(id, dir);
            if (rxSample < p.sampleLat.size() && rxSample < p.sampleLon.size()) {
                ends.rxLatDeg = p.sampleLat[rxSample];
                ends.rxLonDeg = p.sampleLon[rxSample];
            } else {  // a profile without its positions: along the straight line
                const double t = static_cast<double>(rxSample) / n;
                ends.rxLatDeg = id.station[1].lat + t * (id.station[2].lat - id.station[1].lat);
                ends.rxLonDeg = id.station[1].lon + t * (id.station[2].lon - id.station[1].lon);
            }
            const auto zones = std::span<const std::uint8_t>(fullZones[static_cast<std::size_t>(dir)]).first(len);
            total = fullModelLbDb(fullPathInput(in, zones, ends), gc, *lm.fullMaps);
        } else {
            total = all2001(in, gc).totalDb;
        }
        (dir == kDir12 ? s.m12 : s.m21)[j] = results.potential(dir) - total;
    };
    ParallelOptions po;
    po.threads = options.threads;
    po.progress = options.progress;
    if (!runIndexed(2 * perDir, task, po)) return {};

    for (int i = 0; i < first; ++i) {
        s.m12[i] = s.m12[first];
        s.m21[i] = s.m21[first];
    }
    s.chart12.reserve(count);
    s.chart21.reserve(count);
    for (int i = 0; i <= n; ++i) {
        s.chart12.push_back({s.x[i], s.m12[i]});
        // m21 counts from station 2, so its point i sits at x[n - i] and chart21 runs from the far
        // end down to 0.
        s.chart21.push_back({s.x[n - i], s.m21[i]});
    }
    return s;
}

}  // namespace lks
