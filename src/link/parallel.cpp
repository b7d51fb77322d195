/*
 * Spreads numbered tasks over threads, or runs them in order on the calling thread when one worker
 * is enough. With several, the calling thread runs no tasks: it wakes about every 25 ms to report
 * progress and can raise a stop flag that workers read between tasks. The first exception of a
 * task is kept and rethrown only after the workers are joined.
 */
#include "link/parallel.hpp"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lks {

unsigned workerCount(unsigned threads) {
    if (threads != 0) return threads;
    const unsigned hw = std::thread::hardware_concurrency();
    return hw == 0 ? 1 : hw;
}

bool runIndexed(std::size_t count, const std::function<void(std::size_t)>& task, const ParallelOptions& options) {
    unsigned workers = workerCount(options.threads);
    // No more workers than tasks; a count of 0 gives one worker and so the sequential branch.
    if (workers > count) workers = static_cast<unsigned>(count == 0 ? 1 : count);

    if (workers <= 1) {
        for (std::size_t k = 0; k < count; ++k) {
            if (options.progress && !options.progress(k, count)) return false;
            task(k);
        }
        if (options.progress) options.progress(count, count);
        return true;
    }

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    unsigned finished = 0;
    std::exception_ptr error;

    auto work = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count) break;
            try {
                task(k);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m);
                if (!error) error = std::current_exception();
                stop = true;
                break;
            }
            done.fetch_add(1, std::memory_order_relaxed);
        }
        // Reached on every way out of the loop, so finished still arrives at workers after a stop
        // or a failed task.
        std::lock_guard<std::mutex> lock(m);
        ++finished;
        cv.notify_all();
    };

    if (options.progress && !options.progress(0, count)) return false;
    std::vector<std::thread> pool;
    pool.reserve(workers);
    try {
        for (unsigned w = 0; w < workers; ++w) pool.emplace_back(work);
        std::unique_lock<std::mutex> lock(m);
        while (finished < workers) {
            cv.wait_for(lock, std::chrono::milliseconds(25), [&] { return finished == workers; });
            if (finished == workers) break;
            if (options.progress) {
                // The callback runs without the mutex, so a slow one does not hold up workers that
                // are finishing.
                lock.unlock();
                const bool goOn = options.progress(done.load(), count);
                lock.lock();
                if (!goOn) stop = true;
            }
        }
    } catch (...) {
        // A thread that could not start or a throwing progress callback:
        // stop the workers before their shared state goes away.
        stop = true;
        // Unwinding has already released the lock, so the workers can still take m and end.
        for (auto& t : pool) t.join();
        throw;
    }
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
    // A stop requested once the last task is done still counts as complete.
    const bool complete = done.load() == count;
    if (complete && options.progress) options.progress(count, count);
    return complete;
}

}  // namespace lks
