// radios: the configurations of the radio catalogue.
#include <iostream>

#include "cli/args.hpp"
#include "cli/commands.hpp"
#include "cli/radio_options.hpp"
#include "common/json.hpp"

namespace lks::cli {

namespace {

// Prints the radio catalogue as JSON, optionally narrowed to the radios that work at one
// frequency. The catalogue options choose the list, --freq-ghz filters it, and the remaining
// configurations are written in the order they come, each with its modes nested inside. The text
// is collected in the writer and printed at the end.
const char* const kRadiosHelp =
    "Usage: lks-calc radios [--catalogue FILE [--catalogue-only]] [--freq-ghz F]\n\n"
    "Lists the radio configurations (one radio at one channel width, its modes\n"
    "by rising capacity) as JSON: configurations, each with radio, minGHz, maxGHz,\n"
    "channelMHz and modes (mode, capacityMbps, txPowerDbm, thresholdDbm at BER\n"
    "1e-6). 'lks-calc link --radio NAME' judges a link with one of them.\n\n"
    "  --freq-ghz F          only the configurations whose band holds F GHz\n";

}  // namespace

int cmdRadios(int argc, char** argv) {
    ArgSpec spec;
    spec.valued = {kCatalogueOption, "--freq-ghz"};
    spec.flags = {kCatalogueOnlyFlag};
    const Args args = parseArgs(argc, argv, 2, spec);
    if (args.help) {
        std::cout << kRadiosHelp << kCatalogueHelp;
        return 0;
    }
    // A stray word is refused, since ignoring it could make a mistyped filter look applied.
    if (!args.positional.empty()) throw UsageError("radios: unexpected argument " + args.positional[0]);
    RadioCatalogue c = catalogueOption(args);
    // The filter takes a list of frequencies; here it holds just one.
    if (args.has("--freq-ghz")) c = configurationsFor(c, {args.number("--freq-ghz")});
    JsonWriter w;
    w.beginObject().key("configurations").beginArray();
    // With no matching radio the loop does nothing, and the result is an empty array with exit
    // status 0.
    for (const RadioConfiguration& r : c) {
        w.beginObject();
        w.field("radio", std::string_view(r.radio)).field("minGHz", r.minGHz).field("maxGHz", r.maxGHz);
        w.field("channelMHz", r.channelMHz);
        w.key("modes").beginArray();
        for (const RadioMode& m : r.modes) {
            w.beginObject().field("mode", std::string_view(m.name)).field("capacityMbps", m.capacityMbps);
            w.field("txPowerDbm", m.txPowerDbm).field("thresholdDbm", m.thresholdDbm).endObject();
        }
        w.endArray().endObject();
    }
    w.endArray().endObject();
    std::cout << w.str() << "\n";
    return 0;
}

}  // namespace lks::cli
