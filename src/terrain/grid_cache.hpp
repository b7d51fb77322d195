// Loaded terrain shared between many calculations: a bounded cache of
// HeightGrids keyed by the tiles an area touches, safe for concurrent use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <future>
#include <string>

#include "terrain/hgt_map.hpp"

namespace lks {

// The tiles of an area: the floors of its edges.
struct TileSpan {
    int south = 0, north = 0, west = 0, east = 0;
    auto operator<=>(const TileSpan&) const = default;
};
TileSpan tileSpanOf(const VisibleArea& area);

class GridCache {
public:
    // `maxBytes`: the large rasters kept at most (a grid in use by a caller
    // stays alive with it beyond that).
    GridCache(std::string geoDataPath, std::size_t maxBytes, LoadLimits limits = {});

    // The grid of the tiles of `area`, loaded once; concurrent callers of the
    // same tiles wait for the one load. A failed load throws lks::Error with
    // its message to every caller of those tiles, without loading again.
    // The grid's view rasters are those of the first area that loaded it:
    // only the large rasters are meant to be read.
    std::shared_ptr<const HeightGrid> get(const VisibleArea& area, LoadReport* report = nullptr);

    std::size_t loads() const;  // loads started (hits do not count)

private:
    struct Loaded {
        HeightGrid grid;
        LoadReport report;
    };
    struct Entry {
        std::shared_future<std::shared_ptr<const Loaded>> loaded;
        std::size_t bytes = 0;
        std::uint64_t generation = 0;
        std::list<TileSpan>::iterator lru;
    };
    void evictLocked();

    std::string geoDataPath_;
    std::size_t maxBytes_;
    LoadLimits limits_;
    mutable std::mutex m_;
    std::map<TileSpan, Entry> entries_;
    std::list<TileSpan> lru_;  // front: most recently used
    std::size_t bytes_ = 0;
    std::size_t loads_ = 0;
    std::uint64_t generation_ = 0;
};

}  // namespace lks
