// Progress of long operations: called with (done, total); returning false
// asks the operation to stop as soon as it safely can.
#pragma once
#include <cstddef>
#include <functional>

namespace lks {

using ProgressFn = std::function<bool(std::size_t done, std::size_t total)>;

}  // namespace lks
