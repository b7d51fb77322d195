// link
#include "cli/args.hpp"
#include "cli/commands.hpp"

namespace lks::cli {
int cmdLink(int, char**) { return fail("link: not implemented yet"); }
}  // namespace lks::cli
