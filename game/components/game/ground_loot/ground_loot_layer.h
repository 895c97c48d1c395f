#pragma once
// Draws the items on the ground of the local floor: for every tile that
// holds loot and lies in view, the item filed there last. Items are not scene
// components themselves; the world manager files them here by tile.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/int_pair_hash.h"
#include "core/ordered_map.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/geometry.h"

namespace vorthune {

class ClientItem;
class TileSet;

class GroundLootLayer : public engine::e2d::Component {
 public:
  using Tile = std::pair<int64_t, int64_t>;
  // The camera's visible world rectangle; none draws every filled tile.
  using VisibleRect = std::function<std::optional<engine::gfx::Rect>()>;

  // The map's tile set (may be none), read at each draw, lends its sprites
  // to the items it draws.
  explicit GroundLootLayer(const std::shared_ptr<const TileSet>* tileSet = nullptr);

  // Already under that tile: keeps its place. Else moved to the end of the
  // new tile's list, so the newest item of a tile is the one drawn.
  void attach(const std::shared_ptr<ClientItem>& item, int64_t tileX, int64_t tileY);
  bool detach(const ClientItem& item);
  size_t attachedCount() const { return _tileOf.size(); }
  std::optional<Tile> tileOf(const ClientItem& item) const;
  // Whether any item lies within `reach` tiles of (x, y), either way.
  bool anyWithin(int64_t x, int64_t y, int64_t reach) const;

  void update(double dt) override { _pendingDt += dt; }
  void render(engine::gfx::Canvas& canvas) override;

  VisibleRect visibleWorldRect;

 private:
  void paintItem(engine::gfx::Canvas& canvas, ClientItem& item, int64_t tileX, int64_t tileY, double dt);

  // Tiles in the order they were first filled; each list in filing order.
  InsertionOrderedMap<Tile, std::vector<std::shared_ptr<ClientItem>>, IntPairHash> _byTile;
  std::unordered_map<const ClientItem*, Tile> _tileOf;
  double _pendingDt = 0;
  const std::shared_ptr<const TileSet>* _tileSet;
};

}  // namespace vorthune
