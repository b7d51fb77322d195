// Progress of long operations.
//
// A progress callback is called with how far the work has gone; returning
// false asks the operation to stop as soon as it safely can. The operation
// then says so in its result (a `stopped` flag or an empty result) and leaves
// its outputs as they were or partly filled, never broken. A callback may be
// called from the worker threads of a parallel loop, one call at a time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>

namespace lks {

// (done, total): done never decreases, done ≤ total.
using ProgressFn = std::function<bool(std::size_t done, std::size_t total)>;
// The share of the whole work done, 0 … 1, never decreasing.
using FractionFn = std::function<bool(double fraction)>;

// A span [from, to] of a parent's progress seen as a progress of its own,
// 0 … 1: nested work reports its own share and the parent sees its place in
// the whole (GDAL's scaled progress has this shape). An empty one reports
// nothing and never stops.
class ScaledProgress {
public:
    ScaledProgress() = default;
    explicit ScaledProgress(FractionFn parent, double from = 0, double to = 1)
        : parent_(std::move(parent)), from_(from), to_(to) {}

    // The span [from, to] of this one (both 0 … 1 of it).
    ScaledProgress part(double from, double to) const {
        return ScaledProgress(parent_, at(from), at(to));
    }
    // `fraction` of this span done; false: stop.
    bool operator()(double fraction) const { return !parent_ || parent_(at(fraction)); }
    bool operator()(std::size_t done, std::size_t total) const {
        return (*this)(total > 0 ? double(done) / double(total) : 0.0);
    }
    // The (done, total) form, for loops that count their steps; empty when
    // this one is.
    ProgressFn steps() const {
        if (!parent_) return {};
        return [self = *this](std::size_t done, std::size_t total) { return self(done, total); };
    }
    explicit operator bool() const { return static_cast<bool>(parent_); }

private:
    // The end of a span is exactly the start of the next one cut from the
    // same parent, so that the whole never steps back by a rounding.
    double at(double fraction) const {
        if (!(fraction > 0)) return from_;
        if (fraction >= 1) return to_;
        return std::min(to_, from_ + (to_ - from_) * fraction);
    }

    FractionFn parent_;
    double from_ = 0, to_ = 1;
};

// The counted form of a fraction progress: `resolution` steps make the whole.
inline FractionFn countedFraction(ProgressFn progress, std::size_t resolution = 1000) {
    if (!progress) return {};
    return [progress = std::move(progress), resolution](double fraction) {
        const auto done = static_cast<std::size_t>(std::clamp(fraction, 0.0, 1.0) * double(resolution));
        return progress(done, resolution);
    };
}

}  // namespace lks
