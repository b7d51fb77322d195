// area, profile
#include "cli/args.hpp"
#include "cli/commands.hpp"

namespace lks::cli {
int cmdArea(int, char**) { return fail("area: not implemented yet"); }
int cmdProfile(int, char**) { return fail("profile: not implemented yet"); }
}  // namespace lks::cli
