// The five maps that only sub-models 3 and 4 of ITU-R P.2001 read (foEs and
// the troposcatter climate zones): their layout and their checks.
#pragma once
#include <string>
#include <string_view>

#include "propagation/p2001_full.hpp"

namespace lks {

// TropoClim: cell centres 0.5° apart, row 0 at 89.75° N, column 0 at 179.75° W.
inline constexpr int kTropoClimRows = 360;
inline constexpr int kTropoClimCols = 720;

// Checks that `text` is a whole TropoClim grid: 360 x 720 numbers, each a
// climate zone 0 … 6. Throws lks::Error naming `name` otherwise.
void checkTropoClimText(std::string_view text, const std::string& name);
// The same for a file; a missing or unreadable file throws too.
void checkTropoClimFile(const std::string& path);

}  // namespace lks
