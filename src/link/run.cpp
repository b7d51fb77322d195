#include "link/run.hpp"

#include <array>
#include <utility>
#include <vector>

#include "common/progress.hpp"

namespace lks {

const char* runStageName(RunStage stage) {
    switch (stage) {
        case RunStage::geoClimate: return "Геоклиматические параметры";
        case RunStage::analysis: return "Профиль и потери трассы";
        case RunStage::margin: return "Запас вдоль трассы";
        case RunStage::zone1: return "Зона связи 1-й станции";
        case RunStage::zone2: return "Зона связи 2-й станции";
    }
    return "";
}

namespace {

// Shares of the progress bar, roughly the work of each stage: a zone runs
// the model on 4225 whole profiles, the margin on the partial profiles of one.
double stageWeight(RunStage stage) {
    switch (stage) {
        case RunStage::geoClimate: return 1;
        case RunStage::analysis: return 1;
        case RunStage::margin: return 20;
        case RunStage::zone1:
        case RunStage::zone2: return 40;
    }
    return 0;
}

// One bar over the stages the run will go through, each stage a span of it.
class RunBar {
public:
    explicit RunBar(const RunOptions& o) : report_(o.progress) {
        if (!report_) return;
        std::vector<RunStage> stages = {RunStage::geoClimate, RunStage::analysis, RunStage::margin};
        if (o.zone1) stages.push_back(RunStage::zone1);
        if (o.zone2) stages.push_back(RunStage::zone2);
        double total = 0;
        for (RunStage s : stages) total += stageWeight(s);
        const ScaledProgress whole([this](double fraction) {
            return report_(RunProgress{stage_, done_, total_, fraction});
        });
        double passed = 0;
        for (RunStage s : stages) {
            spans_[static_cast<std::size_t>(s)] = whole.part(passed / total, (passed + stageWeight(s)) / total);
            passed += stageWeight(s);
        }
    }
    RunBar(const RunBar&) = delete;
    RunBar& operator=(const RunBar&) = delete;

    // false: stop.
    bool operator()(RunStage stage, std::size_t done, std::size_t total) {
        if (!report_) return true;
        stage_ = stage;
        done_ = done;
        total_ = total;
        return spans_[static_cast<std::size_t>(stage)](done, total);
    }
    ProgressFn stageFn(RunStage stage) {
        if (!report_) return {};
        return [this, stage](std::size_t done, std::size_t total) { return (*this)(stage, done, total); };
    }

private:
    const std::function<bool(const RunProgress&)>& report_;
    std::array<ScaledProgress, 5> spans_;
    RunStage stage_ = RunStage::geoClimate;
    std::size_t done_ = 0, total_ = 0;
};

}  // namespace

RunResult calculationRun(const InitialData& id, const std::string& geoDataPath, const HeightGrid& grid,
                         ZoneGrid& zones, const RunOptions& o) {
    checkRunInputs(id);
    if (o.radio) checkRadioConfiguration(*o.radio, id);
    RunResult run;
    RunBar progress(o);
    const auto goOn = [&](RunStage stage, std::size_t done, std::size_t total) {
        if (!progress(stage, done, total)) run.stopped = true;
        return !run.stopped;
    };

    // Geoclimatic values at the middle of the link.
    if (!goOn(RunStage::geoClimate, 0, 1)) return run;
    const GeoPosition mid = linkMidpoint(id);
    const GeoMapValues maps = readGeoMaps(mid.lat, mid.lon, geoDataPath);  // kept for the availability
    run.geoClimate = geoClimateFrom(id.availabilityPct, mid.lat, mid.lon, maps);
    LossModel lossModel = o.lossModel;
    run.model = lossModel.model;
    if (!lossModel.fullMaps)
        lossModel.fullMaps = lossModel.full() ? loadFullModel(geoDataPath) : loadFullModelIfPresent(geoDataPath);
    if (!goOn(RunStage::geoClimate, 1, 1)) return run;

    // The link's profile with its azimuths and the user's obstacles; both directions.
    if (!goOn(RunStage::analysis, 0, 1)) return run;
    ProfileOptions po;
    po.computeAzimuths = true;
    po.applyObstacles = true;
    run.profile = samplePathProfile(grid, id, id.station[1].lat, id.station[1].lon, id.station[2].lat,
                                    id.station[2].lon, po);
    run.warnings = linkWarnings(run.profile, grid);
    const LinkMarginModel model(id, run.profile, maps, lossModel);  // the profile as sampled
    run.analysis = analysePath(run.profile, id, run.geoClimate, lossModel);
    if (auto w = subModel1Warning(run.analysis)) run.warnings.push_back(*w);
    run.profile = withoutVegetation(std::move(run.profile));
    // The availability each direction achieves and the margin against availability.
    // The availability fills the stage's bar.
    std::size_t availabilitySteps = 1;
    run.availability = availabilityFigures(model, [&](std::size_t done, std::size_t total) {
        availabilitySteps = total;
        return goOn(RunStage::analysis, done, total);
    });
    if (run.stopped) return run;
    storeAchievedAvailability(run.analysis.results, run.availability.achieved);
    if (o.radio) {
        // The margins of the availability figures are shared with the modes' search.
        MarginCurve achieved = achievedMargins(run.availability.achieved);
        // The analysis's margins are the model's at the entered availability.
        achieved.availabilityPct.push_back(id.availabilityPct);
        achieved.marginDb12.push_back(run.analysis.results.marginDb[kDir12]);
        achieved.marginDb21.push_back(run.analysis.results.marginDb[kDir21]);
        RadioModesOptions ro;
        ro.known = {&run.availability.curve, &run.availability.chart, &achieved};
        ro.evaluate = [&] { return goOn(RunStage::analysis, 0, 1); };
        run.radio = radioModes(model, *o.radio, ro);
        if (run.radio->stopped) run.stopped = true;
        if (run.stopped) return run;
    }
    if (o.analysed) o.analysed(run.analysis);
    if (!goOn(RunStage::analysis, availabilitySteps, availabilitySteps)) return run;

    // Margin along the path.
    MarginOptions mo;
    mo.threads = o.threads;
    mo.progress = progress.stageFn(RunStage::margin);
    mo.lossModel = lossModel;
    run.margin = marginAlongPath(run.profile, id, run.geoClimate, run.analysis.results, mo);
    if (run.margin.x.empty()) {
        run.stopped = true;
        return run;
    }
    if (o.margined) o.margined(run.margin);

    if (!o.zone1 && !o.zone2) return run;

    // Zone grid over the zone area; station 1 first.
    prepareZoneGrid(zones, o.zoneArea ? *o.zoneArea : grid.area);
    run.zonesPrepared = true;
    for (int station = 1; station <= 2; ++station) {
        if (!(station == 1 ? o.zone1 : o.zone2)) continue;
        ZoneOptions zo;
        zo.threads = o.threads;
        zo.progress = progress.stageFn(station == 1 ? RunStage::zone1 : RunStage::zone2);
        zo.lossModel = lossModel;
        if (!coverageZone(station, grid, id, run.geoClimate, zones, zo)) {
            run.stopped = true;
            return run;
        }
        run.zoneComputed[station - 1] = true;
        if (o.zoneDone) o.zoneDone(station, zones);
    }
    return run;
}

}  // namespace lks
