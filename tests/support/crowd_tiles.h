#pragma once
// The free tiles of crowded floors, for scenes that place monsters one to a
// tile: each floor's tiles a monster may walk on (its border aside) in a
// fixed shuffle, so that a crowd fills a floor evenly, not row by row.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/rng.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::test {

class CrowdTiles {
 public:
  // Lists a registered floor of `width` x `height` tiles as the next index.
  void addFloor(const HeadlessDungeonState& w, int64_t floorId, int64_t width, int64_t height, Rng& rng) {
    std::vector<TileXY> tiles;
    for (int64_t y = 1; y + 1 < height; ++y)
      for (int64_t x = 1; x + 1 < width; ++x)
        if (w.canMonsterWalkTile(floorId, x, y, std::nullopt)) tiles.push_back(TileXY{x, y});
    for (size_t i = tiles.size(); i > 1; --i) std::swap(tiles[i - 1], tiles[size_t(rng.nextInt(int64_t(i)))]);
    _floors.push_back({floorId, std::move(tiles), 0});
  }

  // The next listed tile of floor `index` nobody has taken since, or none
  // once the floor is full.
  std::optional<TileXY> take(const HeadlessDungeonState& w, size_t index) {
    Floor& f = _floors[index];
    while (f.next < f.tiles.size()) {
      const TileXY t = f.tiles[f.next++];
      if (w.canMonsterWalkTile(f.id, t.x, t.y, std::nullopt)) return t;
    }
    return std::nullopt;
  }

 private:
  struct Floor {
    int64_t id = 0;
    std::vector<TileXY> tiles;
    size_t next = 0;
  };
  std::vector<Floor> _floors;
};

}  // namespace vorthune::test
