// loss
#include "cli/args.hpp"
#include "cli/commands.hpp"

namespace lks::cli {
int cmdLoss(int, char**) { return fail("loss: not implemented yet"); }
}  // namespace lks::cli
