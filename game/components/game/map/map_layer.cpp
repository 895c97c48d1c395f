/*
 * Answers what a tile means for movement, doors and projectiles, and looks up the holes and clips
 * of a prepared render frame. A layer's own cell is read first; the sibling layers matter only
 * where they were set, and an unset one reads as 0. Negative values are markers with their own
 * rules, which differ between walking and shooting.
 */
#include "components/game/map/map_layer.h"

#include <cmath>

#include "core/game_ids.h"
#include "dungeon/biome_tiles.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

// The hook runs after the cell has changed, and not at all for an equal value or a position
// outside the layer.
void MapLayer::writeAt(int64_t x, int64_t y, int64_t gid) {
  if (!inBounds(x, y)) return;
  int64_t& cell = _rows->cell(x, y);
  if (cell == gid) return;
  const int64_t old = cell;
  cell = gid;
  if (_hook) _hook(x, y, old, gid);
}

bool MapLayer::isWalkable(int64_t x, int64_t y) const {
  if (!inBounds(x, y)) return false;
  int64_t v = valueAt(x, y);
  if (v == -1) v = 0;
  // An empty cell or a -1 is walkable without asking the sibling layers; other negatives block,
  // and so does a positive tile when there is no collision table.
  if (v == 0) return true;
  if (v < 0) return false;
  if (!_collision) return false;
  return _collision->cellWalkable(read(_ground, x, y), read(_items, x, y), v, read(_overlay, x, y),
                                  read(_water, x, y));
}

bool MapLayer::isClosedDoorAt(int64_t x, int64_t y) const {
  if (!inBounds(x, y)) return false;
  return isClosedDoorGid(valueAt(x, y)) || isClosedDoorGid(read(_items, x, y)) ||
         isClosedDoorGid(read(_overlay, x, y));
}

bool MapLayer::isOpenDoorAt(int64_t x, int64_t y) const {
  if (!inBounds(x, y)) return false;
  return isOpenDoorGid(read(_overlay, x, y)) || isOpenDoorGid(read(_items, x, y)) || isOpenDoorGid(valueAt(x, y));
}

bool MapLayer::blocksProjectileRay(int64_t x, int64_t y) const {
  if (!inBounds(x, y)) return true;
  const int64_t v = valueAt(x, y);
  if (v > 0) {
    auto table = _collision ? _collision : TileCollision::instance();
    if (table && table->kindForGid(v) == TileCollisionKind::walk) return false;
    if (isProceduralBlockingDecorGid(v)) return false;
  }
  // Markers -2 and -3 stop walking but let a projectile through; -4 and below stop both.
  return !(v == 0 || v == -1 || v == -2 || v == -3);
}

const engine::gfx::Paint& MapTileDraw::mapTilePaint() { return pixelArtPaint(); }

const TileMask& MapRenderFrame::holesAt(int64_t depth) const { return *maskPtrAt(depth); }

// Unknown depths share one static empty mask, so the returned reference stays valid.
const TileMaskPtr& MapRenderFrame::maskPtrAt(int64_t depth) const {
  static const TileMaskPtr kEmpty = std::make_shared<const TileMask>();
  if (!masks) return kEmpty;
  auto it = masks->find(depth);
  return it == masks->end() ? kEmpty : it->second;
}

const engine::gfx::Path* MapRenderFrame::clipAt(int64_t depth) const {
  if (!clips) return nullptr;
  auto it = clips->find(depth);
  return it == clips->end() ? nullptr : &it->second;
}

}  // namespace vorthune
