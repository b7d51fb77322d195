/*
 * Builds the height grid of an area from cached one-degree tiles and shares the result between
 * threads. An area is reduced to its span of tiles; a grid already built for that span is reused,
 * otherwise one thread assembles it tile by tile while others asking for the span wait. Each tile
 * is in turn read by the first thread that needs it, and shared futures hand the data or the
 * exception to the rest. One mutex guards the bookkeeping only: reading, copying and waiting
 * happen with it released.
 */
#include "terrain/grid_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

namespace lks {

namespace {

// Both large rasters of one tile: 2 bytes of height and 1 of land cover a sample.
constexpr std::size_t kTileBytes = std::size_t{3} * kTileSamples * kTileSamples;

// Copies the 1201 x 1201 block of one tile into the grid of several, its
// south-west sample at (row0, col0).
template <class T>
void copyBlock(const std::vector<T>& src, std::vector<T>& dst, std::size_t dstCols, std::size_t row0, std::size_t col0) {
    // Rows are contiguous in both grids, so each is copied whole. In a grid two tiles wide (2401
    // columns) the second block starts at column 1200, the last column of the first.
    for (std::size_t r = 0; r < static_cast<std::size_t>(kTileSamples); ++r)
        std::memcpy(dst.data() + (row0 + r) * dstCols + col0, src.data() + r * kTileSamples, kTileSamples * sizeof(T));
}

}  // namespace

// Floors, not truncation: -0.5 belongs to tile -1. An edge on a whole degree takes in the tile
// beginning there, so 54.2 to 56.0 gives rows 54, 55 and 56. The edges must be finite and fit an
// int, which get() checks first.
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

// Counted when an entry is created, so failed reads and repeated reads after eviction are
// included.
std::size_t GridCache::loads() const {
    std::lock_guard<std::mutex> lock(m_);
    return loads_;
}

void GridCache::evictLocked() {
    // The most recent tile always stays, even when it alone is over the bound.
    while (bytes_ > maxBytes_ && lru_.size() > 1) {
        // lru_ and entries_ hold the same keys, so the lookup below succeeds. Erasing an entry
        // drops only the cache's reference: threads holding its future or tile keep them.
        const TileKey victim = lru_.back();
        lru_.pop_back();
        auto it = entries_.find(victim);
        bytes_ -= it->second.bytes;
        entries_.erase(it);
    }
}

std::shared_ptr<const GridCache::Tile> GridCache::tile(int lat, int lon) {
    const TileKey key{lat, lon};
    std::shared_future<std::shared_ptr<const Tile>> future;
    std::promise<std::shared_ptr<const Tile>> promise;
    bool mine = false;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = entries_.find(key);
        if (it != entries_.end()) {
            // Splicing moves the node without invalidating the iterator stored in the entry.
            lru_.splice(lru_.begin(), lru_, it->second.lru);
            future = it->second.loaded;
        } else {
            mine = true;
            ++loads_;
            future = promise.get_future().share();
            Entry e;
            e.loaded = future;
            // Tells this entry from a later one under the same key, should this one be evicted
            // while its tile is still being read.
            e.generation = generation = ++generation_;
            // The full size is charged before the read, so tiles still loading count towards the
            // bound.
            e.bytes = kTileBytes;
            lru_.push_front(key);
            e.lru = lru_.begin();
            bytes_ += e.bytes;
            entries_.emplace(key, std::move(e));
            evictLocked();
        }
    }
    if (mine) {
        // Runs without m_, so hits and reads of other tiles go on meanwhile.
        try {
            // The loader's grid of the one tile: an area inside it.
            const VisibleArea inside{lat + 0.5, lat + 0.5, lon + 0.5, lon + 0.5};
            auto t = std::make_shared<Tile>();
            LoadReport report;
            t->grid = loadHeightGrid(inside, geoDataPath_, {}, &report, limits_);
            t->grid.viewHeight = {};
            t->grid.viewLandCover = {};
            t->grid.viewNamesValid = false;
            t->terrainMissing = !report.missingTerrain.empty();
            t->landCoverMissing = !report.missingLandCover.empty();
            promise.set_value(std::move(t));
        } catch (...) {
            promise.set_exception(std::current_exception());
            // A failed load keeps its message but no memory.
            std::lock_guard<std::mutex> lock(m_);
            // The entry may have been evicted, or evicted and created anew by another thread; the
            // generation check keeps a newer entry's bytes from being subtracted.
            auto it = entries_.find(key);
            if (it != entries_.end() && it->second.generation == generation) {
                bytes_ -= it->second.bytes;
                it->second.bytes = 0;
            }
        }
    }
    return future.get();  // rethrows a failed load
}

std::shared_ptr<const HeightGrid> GridCache::get(const VisibleArea& area, LoadReport* report) {
    // Areas the loader refuses (not finite, reversed, across the 180th
    // meridian, over the limits) go to it for its own message; they are never cached.
    const double edges[] = {area.visibleNorth, area.visibleSouth, area.visibleWest, area.visibleEast};
    bool usable = area.visibleWest <= area.visibleEast && area.visibleSouth <= area.visibleNorth;
    // The bound also keeps the conversion to int in tileSpanOf defined; NaN has already failed the
    // comparisons above.
    for (double e : edges) usable = usable && std::isfinite(e) && std::fabs(e) <= 1000;
    TileSpan span;
    if (usable) {
        span = tileSpanOf(area);
        const std::int64_t rows = span.north - span.south + 1, cols = span.east - span.west + 1;
        const std::uint64_t samples = (std::uint64_t(rows) * kGridStepsPerDegree + 1) *
                                      (std::uint64_t(cols) * kGridStepsPerDegree + 1);
        usable = rows * cols <= limits_.maxTiles && samples * 3 <= limits_.maxBytes;
    }
    if (!usable) return std::make_shared<HeightGrid>(loadHeightGrid(area, geoDataPath_, {}, report, limits_));

    std::shared_ptr<const Assembled> ready;
    std::shared_future<std::shared_ptr<const Assembled>> pending;
    std::promise<std::shared_ptr<const Assembled>> promise;
    {
        std::lock_guard<std::mutex> lock(m_);
        // Grids match by tiles, not by exact edges, so grid.area stays that of the call that built
        // the grid.
        if (last_ && tileSpanOf(last_->grid.area) == span) ready = last_;
        if (!ready) {
            auto used = inUse_.find(span);
            if (used != inUse_.end()) ready = used->second.lock();
        }
        if (!ready) {
            auto it = assembling_.find(span);
            if (it != assembling_.end()) {
                pending = it->second;
            } else {
                assembling_.emplace(span, promise.get_future().share());
            }
        }
    }
    // Waits with m_ released, since the assembling thread needs it to finish.
    if (!ready && pending.valid()) ready = pending.get();  // rethrows a failed tile
    if (!ready) {
        try {
            // The tiles in the loader's order: south to north, west to east,
            // the later ones writing the shared edges.
            auto a = std::make_shared<Assembled>();
            HeightGrid& g = a->grid;
            g.area = area;
            g.gridSouth = span.south;
            g.gridNorth = span.north;
            g.gridWest = span.west;
            g.gridEast = span.east;
            g.rowSpan = (span.north - span.south + 1) * kGridStepsPerDegree;
            g.colSpan = (span.east - span.west + 1) * kGridStepsPerDegree;
            const std::size_t cols = static_cast<std::size_t>(g.colSpan) + 1;
            const std::size_t samples = (static_cast<std::size_t>(g.rowSpan) + 1) * cols;
            g.terrainHeight.resize(samples);
            g.landCover.resize(samples);
            for (int i = span.south; i <= span.north; ++i) {
                for (int j = span.west; j <= span.east; ++j) {
                    // tile() locks m_ itself, so it must not be held here. The local pointer keeps
                    // the tile alive through the copy even if another load evicts it.
                    const std::shared_ptr<const Tile> t = tile(i, j);
                    const std::size_t row0 = static_cast<std::size_t>(i - span.south) * kGridStepsPerDegree;
                    const std::size_t col0 = static_cast<std::size_t>(j - span.west) * kGridStepsPerDegree;
                    copyBlock(t->grid.terrainHeight, g.terrainHeight, cols, row0, col0);
                    copyBlock(t->grid.landCover, g.landCover, cols, row0, col0);
                    if (t->terrainMissing) a->report.missingTerrain.push_back(tileName(i, j));
                    if (t->landCoverMissing) a->report.missingLandCover.push_back(tileName(i, j));
                }
            }
            g.missingTerrain = a->report.missingTerrain;
            g.missingLandCover = a->report.missingLandCover;
            ready = a;
            promise.set_value(a);
        } catch (...) {
            promise.set_exception(std::current_exception());
            std::lock_guard<std::mutex> lock(m_);
            // Removing the span lets a later call try again; callers already waiting get the
            // exception from the future.
            assembling_.erase(span);
            throw;
        }
        // One lock covers the removal and both insertions, so a new caller finds the span either
        // still assembling or ready, and doesn't build it twice.
        std::lock_guard<std::mutex> lock(m_);
        assembling_.erase(span);
        // Drops spans whose grids are gone, or the map would grow with every new span.
        for (auto it = inUse_.begin(); it != inUse_.end();) it = it->second.expired() ? inUse_.erase(it) : std::next(it);
        inUse_[span] = ready;
        last_ = ready;
    }
    if (report) *report = ready->report;
    // The returned pointer shares ownership of the whole Assembled, so the weak pointer in inUse_
    // stays valid while a caller holds the grid.
    return std::shared_ptr<const HeightGrid>(ready, &ready->grid);
}

}  // namespace lks
