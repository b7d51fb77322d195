// A progress bar on stderr for the long commands, redrawn only when its
// percentage changes.
#pragma once
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace lks::cli {

// Shows one line per label: a new label ends the current line and starts another. The mutex guards
// label_ and pct_, so several threads may report to one bar.
class StderrProgress {
public:
    explicit StderrProgress(bool enabled) : enabled_(enabled) {}
    ~StderrProgress() { finish(); }
    bool update(const std::string& label, std::size_t done, std::size_t total) {
        if (!enabled_) return true;
        std::lock_guard<std::mutex> lock(m_);
        // An empty stage counts as complete, which also avoids a division by zero. The division
        // rounds down, so 199 of 200 shows 99%.
        const int pct = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (label != label_) {
            endLine();
            label_ = label;
        } else if (pct == pct_) {
            return true;
        }
        pct_ = pct;
        // The bar has 30 cells, so 50% fills 15. Callers keep done within total, as 30 - fill must
        // not go negative.
        const int fill = pct * 30 / 100;
        std::fprintf(stderr, "\r%-24s [%s%s] %3d%%", label_.c_str(), std::string(fill, '#').c_str(),
                     std::string(30 - fill, ' ').c_str(), pct);
        std::fflush(stderr);
        return true;
    }
    void finish() {
        std::lock_guard<std::mutex> lock(m_);
        endLine();
    }

private:
    // Runs with m_ already held and must not lock it again, since std::mutex is not recursive.
    void endLine() {
        if (enabled_ && !label_.empty()) std::fputc('\n', stderr);
        label_.clear();
        pct_ = -1;
    }
    bool enabled_;
    std::mutex m_;
    std::string label_;
    int pct_ = -1;
};

}  // namespace lks::cli
