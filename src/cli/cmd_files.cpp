// show, preset
#include "cli/args.hpp"
#include "cli/commands.hpp"

namespace lks::cli {
int cmdShow(int, char**) { return fail("show: not implemented yet"); }
int cmdPreset(int, char**) { return fail("preset: not implemented yet"); }
}  // namespace lks::cli
