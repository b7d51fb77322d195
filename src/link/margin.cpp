#include "link/margin.hpp"

#include "common/error.hpp"
#include "link/parallel.hpp"
#include "propagation/p2001.hpp"

namespace lks {

MarginSeries marginAlongPath(const PathProfile& p, const InitialData& id, const GeoClimate& gc,
                        const LinkResults& results, const MarginOptions& options) {
    const int n = p.intervals;
    const auto count = static_cast<std::size_t>(n) + 1;
    if (n < 1 || p.height12.size() != count || p.height21.size() != count || p.zone12.size() != count ||
        p.zone21.size() != count)
        throw Error("Профиль трассы не согласован: число интервалов " + std::to_string(n) +
                    " не соответствует длине массивов.");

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
    auto task = [&](std::size_t k) {
        const int dir = k < perDir ? kDir12 : kDir21;
        const int j = first + static_cast<int>(k % perDir);
        const int tx = dir == kDir12 ? 1 : 2;
        const int rx = dir == kDir12 ? 2 : 1;
        const auto len = static_cast<std::size_t>(j) + 1;
        PathInput in;
        in.distances = std::span<const double>(s.x.data(), len);
        in.heights = std::span<const double>((dir == kDir12 ? p.height12 : p.height21).data(), len);
        in.zones = std::span<const std::uint8_t>((dir == kDir12 ? p.zone12 : p.zone21).data(), len);
        in.freqGHz = id.station[tx].freqGHz;
        in.txAntHeightM = id.station[tx].antHeightM;
        in.rxAntHeightM = id.station[rx].antHeightM;
        in.polarization = id.polarization;
        in.stationTerms = dir == kDir12 ? &terms12 : &terms21;
        const double total = all2001(in, gc).totalDb;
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
        s.chart21.push_back({s.x[n - i], s.m21[i]});
    }
    return s;
}

}  // namespace lks
