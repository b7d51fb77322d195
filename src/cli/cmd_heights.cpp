// heights: the lowest antenna heights of a link that meet a margin, a
// capacity or a clearance criterion.
#include <iostream>
#include <optional>
#include <string>

#include "cli/args.hpp"
#include "cli/cli_common.hpp"
#include "cli/commands.hpp"
#include "cli/progress_bar.hpp"
#include "cli/radio_options.hpp"
#include "common/error.hpp"
#include "common/json.hpp"
#include "common/numbers.hpp"
#include "files/initial_data_file.hpp"
#include "link/antenna_heights.hpp"
#include "link/availability.hpp"
#include "link/link_checks.hpp"
#include "link/profile.hpp"
#include "link/run.hpp"
#include "terrain/hgt_map.hpp"
#include "terrain/view_area.hpp"

namespace lks::cli {

namespace {

const char* const kHeightsHelp =
    "Usage: lks-calc heights FILE.dat --geodata DIR [--area S,N,W,E]\n"
    "                        [--criterion margin|capacity|clearance] [--margin-db T]\n"
    "                        [--capacity-mbps X] [--clearance-pct X] [--k-factor K]\n"
    "                        [--vary 1|2|both] [--step-m S] [--max-m M]\n"
    "                        [--radio NAME [--channel-mhz C]]\n"
    "                        [--catalogue FILE [--catalogue-only]] [--progress] [--allow-long]\n"
    "                        [--model 1|full]\n\n"
    "Finds the lowest antenna heights of the link in FILE.dat on the grid S, 2S, ...\n"
    "up to M metres that meet a criterion, the other inputs as entered, over the\n"
    "terrain of the same area as 'lks-calc link' (default: the file's map view).\n\n"
    "  --criterion margin     (default) the margin of both directions at the entered\n"
    "                         availability, by the full ITU-R P.2001 run, is at least T\n"
    "  --criterion capacity   both directions carry at least X Mbit/s at the entered\n"
    "                         availability with the radio at both ends (--radio, as\n"
    "                         'lks-calc link' takes it, or the radio stored in\n"
    "                         FILE.dat): some mode of at least X Mbit/s has a margin\n"
    "                         of 0 dB or more, its power and threshold as the link's\n"
    "  --criterion clearance  at every inner profile point the line between the\n"
    "                         antenna tips clears terrain + clutter + Earth bulge\n"
    "                         d1*d2/(2*k*a) by at least X % of the first Fresnel zone\n"
    "                         radius of the lower of the two frequencies\n"
    "  --margin-db T          default 0\n"
    "  --capacity-mbps X      the capacity criterion's Mbit/s (required with it)\n"
    "  --radio NAME, --channel-mhz C  the radio of the capacity criterion\n"
    "  --clearance-pct X      default 60\n"
    "  --k-factor K           effective Earth radius factor, a number or a fraction\n"
    "                         such as 4/3, from 0.1 to 100 under either criterion\n"
    "                         (the clearance reported takes it; default 4/3)\n"
    "  --vary 1|2|both        station 1's height, station 2's height (the other as\n"
    "                         entered), or both: the pair with the smallest sum, ties\n"
    "                         to the smaller higher mast, then the lower antenna 1\n"
    "                         (default both)\n"
    "  --step-m S             grid step, m (default 1); M/S at most 100000 steps,\n"
    "                         and with both heights under the margin criterion at\n"
    "                         most 1000000 height pairs ((M/S)^2, i.e. 1000 steps)\n"
    "  --max-m M              highest grid height, m (default 100, at most 8000)\n"
    "  --progress             progress bars on stderr\n"
    "  --allow-long           paths longer than 1000 km\n\n"
    "Prints JSON: heightsM (station 1, station 2), criterion, vary, marginDb12,\n"
    "marginDb21 (of the entered budget) and clearancePctF1 (smallest clearance,\n"
    "% of F1) at those heights; under the capacity criterion also radio,\n"
    "channelMHz, capacityMode12/21 (the mode carrying X with the best budget) and\n"
    "requiredMarginDb12/21 (the margin of the entered budget at which it holds),\n"
    "evaluations (height pairs tried), and what lies above the answer, since the\n"
    "margin need not grow with height (the horizon can jump): stepUpHeightsM,\n"
    "stepUpMarginDb12 and stepUpMarginDb21 one grid step up (each varied height;\n"
    "absent at the top of the grid), holdsUpToM, the highest heights up to which\n"
    "the criterion holds without a break (each varied height raised by the same\n"
    "number of steps), and holdsToGridTop, whether that run reaches M.\n"
    "Exit status 2 with a one-line message when no grid height up to M meets the\n"
    "criterion, and on any bad input. Under the margin and capacity criteria a search that\n"
    "cannot succeed stops before any try: when the free-space, gas and rain loss\n"
    "at the entered availability (a lower bound on the loss of the model at every\n"
    "grid height) already leave less than needed in either direction.\n";

// "1.3333", "4/3".
double parseKFactor(const std::string& text) {
    // Without a slash the whole text must be a number; with one, both sides must be, so 4/3 gives
    // 1.3333. A zero denominator falls through to the same error as unreadable text. The range is
    // not checked here.
    const auto slash = text.find('/');
    if (slash == std::string::npos) {
        if (auto v = parseStrict(text)) return *v;
    } else {
        const auto num = parseStrict(text.substr(0, slash));
        const auto den = parseStrict(text.substr(slash + 1));
        if (num && den && *den != 0) return *num / *den;
    }
    throw UsageError("--k-factor: not a number or a fraction: " + text);
}

}  // namespace

// Checks options first, then the link file and radio, and loads the terrain only after that, so a
// bad argument fails before the slow steps. The terrain grid and the link data make one
// LinkMarginModel, which findAntennaHeights searches; the result is printed as JSON only when a
// height was found and all its numbers are finite.
int cmdHeights(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {"--geodata", "--area", "--criterion", "--margin-db", "--clearance-pct", "--k-factor", "--vary",
                   "--step-m", "--max-m", "--capacity-mbps", "--radio", "--channel-mhz", kCatalogueOption,
                   kModelOption};
    spec.flags = {"--progress", "--allow-long", kCatalogueOnlyFlag};
    const Args args = parseArgs(argc, argv, 2, spec);
    if (args.help) {
        std::cout << kHeightsHelp << "\n" << kCatalogueHelp << kModelHelp;
        return 0;
    }
    // The same object goes to linkMarginModel later, so the maps loaded here are the ones the
    // margin runs use. They are loaded for the full model only.
    LossModel lossModel;
    lossModel.model = modelOption(args);
    if (args.positional.size() != 1) throw UsageError("heights: expected one FILE.dat (see lks-calc heights --help)");
    const std::string geoDataPath = geoDataOption(args);
    if (lossModel.full()) lossModel.fullMaps = loadFullModel(geoDataPath);  // a missing map stops at once

    // Starts from the defaults of HeightSearchOptions; the lines below overwrite a member only
    // when its option is given.
    HeightSearchOptions o;
    if (auto c = args.get("--criterion")) {
        if (*c == "margin") o.criterion = HeightCriterion::margin;
        else if (*c == "clearance") o.criterion = HeightCriterion::clearance;
        else if (*c == "capacity") o.criterion = HeightCriterion::capacity;
        else throw UsageError("--criterion must be margin, capacity or clearance");
    }
    const bool capacity = o.criterion == HeightCriterion::capacity;
    // The criterion and --capacity-mbps must come together. The two flags differ when just one is
    // present, and the criterion tells which half is missing.
    if (capacity != args.has("--capacity-mbps"))
        throw UsageError(capacity ? "--criterion capacity needs --capacity-mbps X"
                                  : "--capacity-mbps goes with --criterion capacity");
    // The radio matters only to the capacity criterion. Refusing its options elsewhere keeps a
    // user from believing that they influenced a margin or clearance search.
    for (const char* radioOption : {"--radio", "--channel-mhz", kCatalogueOption, kCatalogueOnlyFlag})
        if (!capacity && args.has(radioOption))
            throw UsageError(std::string(radioOption) + " goes with --criterion capacity");
    // A channel width selects among the configurations of a named radio; the stored radio is taken
    // with the width found in the file.
    if (!args.has("--radio") && args.has("--channel-mhz")) throw UsageError("--channel-mhz needs --radio NAME");
    if (capacity) o.capacityMbps = args.number("--capacity-mbps");
    // The text 12 is accepted as another spelling of both.
    if (auto v = args.get("--vary")) {
        if (*v == "1") o.vary = VariedHeights::station1;
        else if (*v == "2") o.vary = VariedHeights::station2;
        else if (*v == "both" || *v == "12") o.vary = VariedHeights::both;
        else throw UsageError("--vary must be 1, 2 or both");
    }
    if (args.has("--margin-db")) o.marginDb = args.number("--margin-db");
    if (args.has("--clearance-pct")) o.clearancePct = args.number("--clearance-pct");
    if (auto k = args.get("--k-factor")) o.kFactor = parseKFactor(*k);
    if (args.has("--step-m")) o.stepM = args.number("--step-m");
    if (args.has("--max-m")) o.maxM = args.number("--max-m");

    InitialData id;
    readInitialDataFile(args.positional[0], id);
    // Runs before the radio lookup and the path length, which read the station frequencies and
    // coordinates.
    checkRunInputs(id);
    // Declared outside the block because o.radio points into it during the search and the JSON
    // reads it afterwards. It must not be reassigned once that pointer is set.
    std::optional<RadioConfiguration> radio;
    if (capacity) {
        const RadioCatalogue catalogue = catalogueOption(args);
        // A radio named on the command line takes precedence over the one stored in the file.
        if (const auto name = args.get("--radio")) {
            // Without --channel-mhz the empty value leaves the choice of channel to
            // findRadioConfiguration.
            const std::optional<double> channel =
                args.has("--channel-mhz") ? std::optional<double>(args.number("--channel-mhz")) : std::nullopt;
            // The stations are elements 1 and 2, as element 0 is the spare slot, so the
            // frequencies are passed in station order.
            radio = findRadioConfiguration(catalogue, *name, channel, {id.station[1].freqGHz, id.station[2].freqGHz});
            checkRadioConfiguration(*radio, id);
        } else if (id.radio) {
            radio = storedRadioConfiguration(catalogue, id, args.positional[0]);
        } else {
            throw UsageError("--criterion capacity needs --radio NAME or a radio stored in FILE.dat");
        }
        o.radio = &*radio;
    }
    // Has to come after the radio block, since o is complete only once o.radio is set, and before
    // the terrain is loaded.
    checkHeightSearchOptions(o);
    const double pathKm = greatCircleKm(id.station[1].lat, id.station[1].lon, id.station[2].lat, id.station[2].lon);
    // The limit is a refusal here, not just a warning: --allow-long is needed to go on. The test
    // comes before the terrain loading, which a long path would make costly.
    if (longPathWarning(pathKm) && !args.has("--allow-long"))
        throw Error("длина трассы " + formatGeneral(pathKm, 6) + " км больше " + formatGeneral(kLongPathKm) +
                    " км, предела модели ITU-R P.2001 (--allow-long: считать всё же)");

    // The area sets which terrain is loaded, so it has to cover the path between the stations.
    const VisibleArea area = args.has("--area")
                                 ? parseArea(*args.get("--area"))
                                 : fileMapView(id);
    // One bar serves two phases, the terrain loading and the height search. Each phase ends with
    // finish, so warnings or errors on stderr do not run into an unfinished bar.
    StderrProgress bar(args.has("--progress"));
    const HeightGrid grid = loadHeightGrid(
        area, geoDataPath,
        [&](std::size_t done, std::size_t total) { return bar.update("Загрузка рельефа", done, total); });
    bar.finish();

    // Built once from the entered link and the loaded grid and then used for the whole search, so
    // the terrain is not read again for each height pair.
    const LinkMarginModel model = linkMarginModel(id, geoDataPath, grid, lossModel);
    // Warnings go to stderr, which keeps stdout pure JSON for a program that reads it.
    for (const LinkWarning& warning : linkWarnings(model.profile(), grid))
        std::cerr << "lks-calc: warning: " << warning.text << "\n";
    // The callback is set only with --progress; otherwise o.progress keeps its initial value.
    if (args.has("--progress"))
        o.progress = [&](std::size_t done, std::size_t total) { return bar.update("Подбор высот", done, total); };
    const HeightSearchResult r = findAntennaHeights(model, o);
    bar.finish();
    // Tested before found because it is the stronger statement: the loss bound alone rules the
    // link out, so no height was tried. The second error means that the grid was searched without
    // success. Either way no JSON is printed.
    if (r.cannotMeet) throw Error(heightsCannotMeetText(o, r));
    if (!r.found)
        throw Error(heightsNotFoundText(o));

    JsonWriter w;
    w.beginObject();
    // Written for the full model only, so output without this key comes from the default model.
    if (lossModel.full()) w.field("model", propagationModelName(lossModel.model));
    w.key("heightsM").beginArray().value(r.heightsM[0]).value(r.heightsM[1]).endArray();
    w.field("criterion", o.criterion == HeightCriterion::margin     ? "margin"
                         : o.criterion == HeightCriterion::capacity ? "capacity"
                                                                    : "clearance");
    w.field("vary", o.vary == VariedHeights::station1 ? "1" : o.vary == VariedHeights::station2 ? "2" : "both");
    w.field("marginDb12", r.marginDb[kDir12]);
    w.field("marginDb21", r.marginDb[kDir21]);
    w.field("clearancePctF1", r.clearancePctF1);
    // Under this criterion radio is always set, as the block above either filled it or threw, so
    // it can be dereferenced here.
    if (capacity) {
        w.field("radio", std::string_view(radio->radio)).field("channelMHz", radio->channelMHz);
        w.field("capacityMbps", o.capacityMbps);
        for (int dir : {kDir12, kDir21}) {
            // The search returns for each direction an index into the modes of the same radio it
            // was given through o.radio; the name is looked up there. The two directions may have
            // different modes.
            const auto k = static_cast<std::size_t>(r.capacityMode[static_cast<std::size_t>(dir)]);
            w.field(dir == kDir12 ? "capacityMode12" : "capacityMode21", std::string_view(radio->modes[k].name));
        }
        w.field("requiredMarginDb12", r.requiredMarginDb[kDir12]);
        w.field("requiredMarginDb21", r.requiredMarginDb[kDir21]);
    }
    w.field("evaluations", static_cast<std::int64_t>(r.evaluations));
    // At the top of the grid there is no step above, and the three keys are left out instead of
    // being filled with placeholders.
    if (r.stepUpOnGrid) {
        w.key("stepUpHeightsM").beginArray().value(r.stepUpHeightsM[0]).value(r.stepUpHeightsM[1]).endArray();
        w.field("stepUpMarginDb12", r.stepUpMarginDb[kDir12]);
        w.field("stepUpMarginDb21", r.stepUpMarginDb[kDir21]);
    }
    // Unlike the step-up keys these are written on every success, so a reader can rely on them.
    w.key("holdsUpToM").beginArray().value(r.holdsUpToM[0]).value(r.holdsUpToM[1]).endArray();
    w.field("holdsToGridTop", r.holdsToGridTop);
    w.endObject();
    // The count is complete only after the last field, and nothing has been printed yet, so a NaN
    // or infinity in any field turns the whole result into an error. The show command differs: it
    // prints such values as text, since it reproduces a file.
    if (w.nonFiniteCount() > 0)
        throw Error("подбор дал " + std::to_string(w.nonFiniteCount()) +
                    " нечисловых значений: исходные данные вне области модели");
    std::cout << w.str() << "\n";
    return 0;
}

}  // namespace lks::cli
