// lks-calc: the link calculation of LKS from the command line.
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

#include "cli/args.hpp"
#include "cli/commands.hpp"

namespace {

// One row of the command table: main() compares name with argv[1] and calls run, and usage()
// prints the summary.
struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

// Both the dispatch and the help read this table, so a command added here appears in both, and the
// help lists the commands in this order.
const Command kCommands[] = {
    {"show", lks::cli::cmdShow, "print an initial-data file as JSON"},
    {"preset", lks::cli::cmdPreset, "write a typical preset (МВ, ДМВ, СМВ, ММВ) as an initial-data file"},
    {"area", lks::cli::cmdArea, "visible area of the 512 x 512 map view at a zoom and centre"},
    {"profile", lks::cli::cmdProfile, "path profile of a link over the loaded terrain"},
    {"loss", lks::cli::cmdLoss, "ITU-R P.2001 sub-model 1 loss of a profile given as CSV"},
    {"link", lks::cli::cmdLink, "the whole calculation of a link: profile, losses, margin, zones, report"},
    {"geodata", lks::cli::cmdGeodata, "fill a GeoData folder (ITU maps, terrain, land cover) and check it"},
    {"coverage", lks::cli::cmdCoverage, "margin raster of a station's coverage: GeoTIFF, KMZ"},
    {"batch", lks::cli::cmdBatch, "many links from a CSV file, results to a CSV file, shardable"},
    {"heights", lks::cli::cmdHeights, "lowest antenna heights that give a margin or a Fresnel-zone clearance"},
    {"radios", lks::cli::cmdRadios, "the radio catalogue: adaptive-modulation radios and their modes"},
};

// Takes the stream because the same text goes to stdout when help is asked for and to stderr when
// no command is given.
void usage(std::ostream& os) {
    os << "Usage: lks-calc COMMAND [ARGS...]\n\n"
          "LKS point-to-point radio link planning (ITU-R P.2001 sub-model 1).\n\nCommands:\n";
    // Pads each name to a column of 10: "show" gets 6 spaces, "coverage" gets 2. Names must not
    // exceed 10 characters, since the subtraction is unsigned and would wrap to a huge padding
    // length.
    for (const auto& c : kCommands) os << "  " << c.name << std::string(10 - std::strlen(c.name), ' ') << c.summary << "\n";
    os << "\n'lks-calc COMMAND --help' describes a command.\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage(std::cerr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "-h" || name == "--help" || name == "help") {
        usage(std::cout);
        return 0;
    }
    for (const auto& c : kCommands) {
        if (name == c.name) {
            try {
                // The command gets the whole argument vector, its own name included, which is why
                // the commands parse from index 2. Its return value becomes the exit status.
                return c.run(argc, argv);
            } catch (const std::exception& e) {  // lks::Error and UsageError among them
                return lks::cli::fail(e.what());
            }
        }
    }
    return lks::cli::fail("unknown command '" + name + "' (see lks-calc --help)");
}
