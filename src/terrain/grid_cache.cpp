#include "terrain/grid_cache.hpp"

#include <cmath>
#include <utility>

namespace lks {

TileSpan tileSpanOf(const VisibleArea& a) {
    TileSpan t;
    t.south = static_cast<int>(std::floor(a.visibleSouth));
    t.north = static_cast<int>(std::floor(a.visibleNorth));
    t.west = static_cast<int>(std::floor(a.visibleWest));
    t.east = static_cast<int>(std::floor(a.visibleEast));
    return t;
}

GridCache::GridCache(std::string geoDataPath, std::size_t maxBytes, LoadLimits limits)
    : geoDataPath_(std::move(geoDataPath)), maxBytes_(maxBytes), limits_(limits) {}

std::size_t GridCache::loads() const {
    std::lock_guard<std::mutex> lock(m_);
    return loads_;
}

void GridCache::evictLocked() {
    // The most recent entry always stays, even when it alone is over the bound.
    while (bytes_ > maxBytes_ && lru_.size() > 1) {
        const TileSpan victim = lru_.back();
        lru_.pop_back();
        auto it = entries_.find(victim);
        bytes_ -= it->second.bytes;
        entries_.erase(it);
    }
}

std::shared_ptr<const HeightGrid> GridCache::get(const VisibleArea& area, LoadReport* report) {
    // Areas that cannot be represented go to the loader, which refuses them
    // with its own message; they are never cached.
    const bool finite = std::isfinite(area.visibleSouth) && std::isfinite(area.visibleNorth) &&
                        std::isfinite(area.visibleWest) && std::isfinite(area.visibleEast) &&
                        std::fabs(area.visibleSouth) < 1e6 && std::fabs(area.visibleNorth) < 1e6 &&
                        std::fabs(area.visibleWest) < 1e6 && std::fabs(area.visibleEast) < 1e6;
    if (!finite) {
        auto grid = std::make_shared<HeightGrid>(loadHeightGrid(area, geoDataPath_, {}, report, limits_));
        return grid;
    }
    const TileSpan key = tileSpanOf(area);
    std::shared_future<std::shared_ptr<const Loaded>> future;
    std::promise<std::shared_ptr<const Loaded>> promise;
    bool mine = false;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second.lru);
            future = it->second.loaded;
        } else {
            mine = true;
            ++loads_;
            future = promise.get_future().share();
            Entry e;
            e.loaded = future;
            e.generation = generation = ++generation_;
            // Both large rasters: 2 bytes of height and 1 of land cover a sample.
            const double rows = 1200.0 * (key.north - key.south + 1) + 1;
            const double cols = 1200.0 * (key.east - key.west + 1) + 1;
            const double bytes = rows > 0 && cols > 0 ? 3 * rows * cols : 0;
            e.bytes = bytes < 1e18 ? static_cast<std::size_t>(bytes) : std::size_t{1} << 62;
            lru_.push_front(key);
            e.lru = lru_.begin();
            bytes_ += e.bytes;
            entries_.emplace(key, std::move(e));
            evictLocked();
        }
    }
    if (mine) {
        try {
            auto loaded = std::make_shared<Loaded>();
            loaded->grid = loadHeightGrid(area, geoDataPath_, {}, &loaded->report, limits_);
            promise.set_value(std::move(loaded));
        } catch (...) {
            promise.set_exception(std::current_exception());
            // A failed load keeps its message but no memory.
            std::lock_guard<std::mutex> lock(m_);
            auto it = entries_.find(key);
            if (it != entries_.end() && it->second.generation == generation) {
                bytes_ -= it->second.bytes;
                it->second.bytes = 0;
            }
        }
    }
    const std::shared_ptr<const Loaded> loaded = future.get();  // rethrows a failed load
    if (report) *report = loaded->report;
    return std::shared_ptr<const HeightGrid>(loaded, &loaded->grid);
}

}  // namespace lks
