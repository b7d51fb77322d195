// Independent numbered tasks on all cores: workers take the next index from
// one atomic counter, so each task runs exactly once and its result does not
// depend on the number of workers.
#pragma once
#include <cstddef>
#include <functional>

#include "common/progress.hpp"

namespace lks {

struct ParallelOptions {
    unsigned threads = 0;                     // 0: every core; 1: in the calling thread
    ProgressFn progress;                      // (tasks done, total), on the calling thread; false stops
};

// Runs task(k) for k = 0 … count − 1. Stopping (progress false) is checked
// between tasks with one worker, every 25 ms with several. Returns false when
// stopped before the end. An exception of a task stops the others and is
// rethrown here.
bool runIndexed(std::size_t count, const std::function<void(std::size_t)>& task, const ParallelOptions& options);

// The number of workers a request for `threads` (0: every core) gives.
unsigned workerCount(unsigned threads);

}  // namespace lks
