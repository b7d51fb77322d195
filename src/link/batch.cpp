/*
 * Computes many links in parallel, turning the failure of one into a message so that the rest go
 * on. runBatch orders the links by terrain tiles, hands them to the workers, and gathers missing
 * tiles and refusals into a summary. Each worker checks its link, takes the grid from the shared
 * cache and calls computeBatchLink, which derives geoclimate, profile, path analysis, achieved
 * availabilities and, with a radio, its modes. Outcomes are written by original index, so the
 * computing order does not show in the returned vector.
 */
#include "link/batch.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <numeric>

#include "common/error.hpp"
#include "link/availability.hpp"
#include "link/midpoint.hpp"
#include "link/parallel.hpp"
#include "link/profile.hpp"
#include "link/run.hpp"

namespace lks {

// Errors are thrown to the caller; runBatch catches them per link. A null `radio` leaves out the
// modes and the collecting of margins for them.
BatchOutcome computeBatchLink(const InitialData& id, const HeightGrid& grid, const GeoMaps& maps,
                              const RadioConfiguration* radio, const LossModel& lossModel) {
    // An unsuitable radio is refused before the profile is sampled.
    if (radio) checkRadioConfiguration(*radio, id);
    BatchOutcome out;
    out.geoClimate = linkGeoClimate(id, maps);
    // The link's profile with azimuths and obstacles, then both directions.
    ProfileOptions po;
    po.computeAzimuths = true;
    po.applyObstacles = true;
    PathProfile profile =
        samplePathProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon, po);
    const GeoPosition mid = linkMidpoint(id);
    // The model receives its own copy of the profile, since the analysis and the warnings below
    // still need this one.
    const LinkMarginModel model(id, profile, maps.at(mid.lat, mid.lon), lossModel);
    const PathAnalysis analysis = analysePath(profile, id, out.geoClimate, lossModel);
    out.results = analysis.results;
    // With a radio, the margins the achieved availabilities' searches
    // evaluate seed the modes' searches (the same curve at other levels).
    MarginCurve evaluated;
    MarginCurve* keep = radio ? &evaluated : nullptr;
    // The searches run one after the other, as a braced list is evaluated left to right, so both
    // can append to the same curve.
    const std::array<AchievedAvailability, 2> achieved = {achievedAvailability(model, kDir12, {}, keep),
                                                          achievedAvailability(model, kDir21, {}, keep)};
    storeAchievedAvailability(out.results, achieved);
    if (radio) {
        // The analysis's margins are the model's at the entered availability.
        evaluated.availabilityPct.push_back(id.availabilityPct);
        // Unlike the rows the searches added, this one holds a margin for both directions.
        evaluated.marginDb12.push_back(out.results.marginDb[kDir12]);
        evaluated.marginDb21.push_back(out.results.marginDb[kDir21]);
        RadioModesOptions ro;
        ro.known = {&evaluated};
        out.radio = radioModes(model, *radio, ro);
    }
    out.samplesOutsideArea = profile.samplesOutsideArea;
    out.warnings = linkWarnings(profile, grid);
    if (auto w = subModel1Warning(analysis)) out.warnings.push_back(*w);
    out.ok = true;
    return out;
}

std::string refusedLinkText(const RefusedLink& r) {
    std::string where = r.firstLine == 0          ? "трасса " + std::to_string(r.link + 1)
                        : r.lastLine > r.firstLine ? "строки " + std::to_string(r.firstLine) + "–" + std::to_string(r.lastLine)
                                                   : "строка " + std::to_string(r.firstLine);
    return where + ": " + r.error;
}

std::vector<BatchOutcome> runBatch(const std::vector<BatchLink>& links, const GeoMaps& maps, GridCache& cache,
                                   const BatchOptions& options, BatchSummary* summary) {
    // The vector has its full size before the workers start, so each writes its own element
    // without a lock and references to elements stay valid.
    std::vector<BatchOutcome> out(links.size());
    // Links of the same tiles one after the other.
    std::vector<std::size_t> order(links.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only areas with finite edges smaller than 1e6 in size reach tileSpanOf. The others share an
    // empty span and sort last, because false comes before true.
    auto key = [&](std::size_t k) {
        const VisibleArea& a = links[k].area;
        const bool finite = std::isfinite(a.visibleSouth) && std::isfinite(a.visibleNorth) &&
                            std::isfinite(a.visibleWest) && std::isfinite(a.visibleEast) &&
                            std::fabs(a.visibleSouth) < 1e6 && std::fabs(a.visibleNorth) < 1e6 &&
                            std::fabs(a.visibleWest) < 1e6 && std::fabs(a.visibleEast) < 1e6;
        return std::make_pair(!finite, finite ? tileSpanOf(a) : TileSpan{});
    };
    // Being stable, the sort keeps links of the same tiles in their input order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });

    std::mutex m;
    BatchSummary local;
    auto task = [&](std::size_t k) {
        // k is the place in the computing order, idx the place in `links`; results and callbacks
        // use idx.
        const std::size_t idx = order[k];
        const BatchLink& link = links[idx];
        BatchOutcome& o = out[idx];
        // A link refused while it was read still counts as done and is reported through linkDone.
        if (!link.error.empty()) {
            o.error = link.error;
            if (options.linkDone) options.linkDone(idx, o);
            return;
        }
        try {
            // Inputs are checked before the cache is asked, so a refused link loads no terrain.
            checkRunInputs(link.id);
            LoadReport report;
            const auto grid = cache.get(link.area, &report);
            o = computeBatchLink(link.id, *grid, maps, link.radio ? &*link.radio : nullptr, options.lossModel);
            if (!report.missingTerrain.empty() || !report.missingLandCover.empty()) {
                // The lock covers only the shared sets; the calculation itself runs outside it.
                std::lock_guard<std::mutex> lock(m);
                local.missingTerrain.insert(report.missingTerrain.begin(), report.missingTerrain.end());
                local.missingLandCover.insert(report.missingLandCover.begin(), report.missingLandCover.end());
            }
        } catch (const std::bad_alloc&) {
            // The outcome is reset because a failure while recording missing tiles would come
            // after `o` was filled with ok set. This handler must precede the one for
            // std::exception, the base class of bad_alloc.
            o = BatchOutcome{};
            o.error = "Недостаточно памяти для расчета трассы.";
        } catch (const std::exception& e) {
            o = BatchOutcome{};
            o.error = e.what();
        }
        if (options.linkDone) options.linkDone(idx, o);
    };
    ParallelOptions po;
    po.threads = options.threads;
    po.progress = options.progress;
    local.stopped = !runIndexed(links.size(), task, po);
    // Refusals are collected after runIndexed returns, which gives them the order of `links`.
    // Links not reached after a stop have an empty error and are not listed.
    for (std::size_t k = 0; k < links.size(); ++k)
        if (!out[k].ok && !out[k].error.empty())
            local.refused.push_back({k, links[k].firstLine, links[k].lastLine, out[k].error});
    if (summary) *summary = std::move(local);
    return out;
}

}  // namespace lks
