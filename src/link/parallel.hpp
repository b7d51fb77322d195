// Independent numbered tasks on all cores: workers take the next index from
// one atomic counter, so each task runs exactly once and its result does not
// depend on the number of workers.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>

#include "common/progress.hpp"

namespace lks {

struct ParallelOptions {
    unsigned threads = 0;                     // 0: every core; 1: in the calling thread
    ProgressFn progress;                      // (tasks done, total), on the calling thread; false stops
    const std::atomic<bool>* cancel = nullptr;  // set by another thread: stop
};

// Runs task(k) for k = 0 … count − 1. Stopping (progress false or cancel set)
// is checked between tasks. Returns false when stopped before the end. An
// exception of a task stops the others and is rethrown here.
bool runIndexed(std::size_t count, const std::function<void(std::size_t)>& task, const ParallelOptions& options);

// The number of workers a request for `threads` (0: every core) gives.
unsigned workerCount(unsigned threads);

}  // namespace lks
