// Loaded terrain shared between many calculations: a bounded cache of the
// one-degree tiles (terrain and land cover, decoded), from which the grid of
// an area is put together; safe for concurrent use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "terrain/hgt_map.hpp"

namespace lks {

// The tiles of an area: the floors of its edges.
struct TileSpan {
    int south = 0, north = 0, west = 0, east = 0;
    auto operator<=>(const TileSpan&) const = default;
};
TileSpan tileSpanOf(const VisibleArea& area);

// Default bound of the tiles kept: some sixty tiles of 4.3 MB.
constexpr std::size_t kGridCacheDefaultMb = 256;

class GridCache {
public:
    // `maxBytes`: the decoded tiles kept at most (a tile of 4.3 MB; the tiles
    // of the area being put together and the grids in use by callers stay
    // alive beyond that).
    GridCache(std::string geoDataPath, std::size_t maxBytes, LoadLimits limits = {});

    // The grid of the tiles of `area`, with the same large rasters as
    // loadHeightGrid gives; each tile is read once while it stays in the
    // cache, and the grid of the same tiles is put together once while a
    // caller holds it or it was the last one asked for. Concurrent callers of
    // the same tile wait for the one read. A tile that fails to load throws
    // lks::Error with its message to every caller of that tile, without
    // being read again. The grid has no view rasters: only the large rasters
    // are meant to be read.
    std::shared_ptr<const HeightGrid> get(const VisibleArea& area, LoadReport* report = nullptr);

    std::size_t loads() const;  // tiles read (hits do not count)

private:
    struct Tile {
        HeightGrid grid;  // the one tile, 1201 x 1201
        bool terrainMissing = false, landCoverMissing = false;
    };
    using TileKey = std::pair<int, int>;  // south-west corner: latitude, longitude
    struct Entry {
        std::shared_future<std::shared_ptr<const Tile>> loaded;
        std::size_t bytes = 0;
        std::uint64_t generation = 0;
        std::list<TileKey>::iterator lru;
    };
    struct Assembled {
        HeightGrid grid;
        LoadReport report;
    };

    std::shared_ptr<const Tile> tile(int lat, int lon);
    void evictLocked();

    std::string geoDataPath_;
    std::size_t maxBytes_;
    LoadLimits limits_;
    mutable std::mutex m_;
    std::map<TileKey, Entry> entries_;
    std::list<TileKey> lru_;  // front: most recently used
    std::size_t bytes_ = 0;
    std::size_t loads_ = 0;
    std::uint64_t generation_ = 0;
    // Grids put together: the last one asked for, and any still held by a caller.
    std::map<TileSpan, std::shared_future<std::shared_ptr<const Assembled>>> assembling_;
    std::map<TileSpan, std::weak_ptr<const Assembled>> inUse_;
    std::shared_ptr<const Assembled> last_;
};

}  // namespace lks
