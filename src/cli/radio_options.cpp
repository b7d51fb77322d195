/*
 * Turns the catalogue options into a loaded radio catalogue and writes the per-mode results of a
 * link as JSON. catalogueOption() checks how the options combine, then hands the loader the
 * program's folder, the user's file and whether the shipped catalogue is wanted.
 * writeRadioModesJson() only reads finished results and adds them to the caller's document.
 */
#include "cli/radio_options.hpp"

#include <filesystem>
#include <system_error>

#include "common/error.hpp"

namespace lks::cli {

const char* const kCatalogueHelp =
    "  --catalogue FILE      a radio catalogue of your own (CSV: a header\n"
    "                        radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,\n"
    "                        txPowerDbm,thresholdDbm and one row per mode; '#'\n"
    "                        comment lines). Its configurations are added to the\n"
    "                        shipped catalogue (share/lks/radios.csv); one with the\n"
    "                        radio and channel width of a shipped one replaces it\n"
    "  --catalogue-only      use FILE alone, without the shipped catalogue\n";

namespace {

// Follows the Linux link /proc/self/exe to the running program, so the result does not depend on
// the folder the user started it from. If the link cannot be read, the current folder is used
// instead; the error_code overloads report such failures without throwing.
std::filesystem::path programDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

}  // namespace

RadioCatalogue catalogueOption(const Args& args) {
    const auto file = args.get(kCatalogueOption);
    if (args.has(kCatalogueOnlyFlag) && !file) throw UsageError("--catalogue-only needs --catalogue FILE");
    // An empty path is what the call below passes when no file was given, so an empty name is
    // refused here to keep the two cases apart.
    if (file && file->empty()) throw UsageError("--catalogue: an empty file name");
    return loadRadioCatalogue(programDir(), file ? std::filesystem::path(*file) : std::filesystem::path(),
                              !args.has(kCatalogueOnlyFlag));
}

// Needs an object already open in w, because it starts with the key "modes".
void writeRadioModesJson(JsonWriter& w, const RadioModes& r) {
    const RadioConfiguration& c = r.configuration;
    w.key("modes").beginObject();
    w.field("radio", std::string_view(c.radio)).field("channelMHz", c.channelMHz);
    for (int dir : {kDir12, kDir21}) {
        const DirectionModes& d = r.direction[static_cast<std::size_t>(dir)];
        w.key(dir == kDir12 ? "12" : "21").beginObject();
        w.key("mode").beginArray();
        // The mode, capacityMbps and thresholdDbm arrays all follow the order of c.modes, so the
        // same index means the same mode. They are repeated under both directions.
        for (const RadioMode& m : c.modes) w.value(std::string_view(m.name));
        w.endArray();
        // These values are members of separate RadioMode objects, while array() takes a contiguous
        // run of doubles, so they are copied out first.
        std::vector<double> capacity, threshold;
        for (const RadioMode& m : c.modes) {
            capacity.push_back(m.capacityMbps);
            threshold.push_back(m.thresholdDbm);
        }
        w.key("capacityMbps").array(capacity);
        w.key("txPowerDbm").array(d.txPowerDbm);
        w.key("thresholdDbm").array(threshold);
        w.key("availabilityPct").array(d.availabilityPct);
        w.key("availabilityLimited").beginArray();
        // Written one by one because array() has no overload for booleans.
        for (bool b : d.availabilityLimited) w.value(b);
        w.endArray();
        w.key("timeInModePct").array(d.timeInModePct);
        w.field("unavailableMinutesPerYear", d.unavailableMinutesPerYear);
        w.field("meanCapacityMbps", d.meanCapacityMbps);
        w.key("modeAtRequired");
        // A negative index stands for no mode and becomes null; cast to std::size_t it would point
        // far past the end of c.modes.
        if (d.modeAtRequired < 0) w.null();
        else w.value(std::string_view(c.modes[static_cast<std::size_t>(d.modeAtRequired)].name));
        w.field("capacityAtRequiredMbps", d.capacityAtRequiredMbps);
        w.endObject();
    }
    w.endObject();
}

}  // namespace lks::cli
