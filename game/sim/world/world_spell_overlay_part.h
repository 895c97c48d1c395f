#pragma once
// The world model's spell overlays: magic walls that block walking and
// projectiles, and thickets that block walking and root monsters, for a few
// seconds each, counted down once per step. HeadlessDungeonState holds it.
#include <cstdint>

#include "sim/world/tile_overlay_map.h"

namespace vorthune {

struct WorldSpellOverlayPart {
  // Tile key -> seconds left.
  TileOverlayMap<double> walkBlockOverlays;
  TileOverlayMap<double> magicWallOverlays;
  // Wild Growth's thicket roots monsters on it.
  TileOverlayMap<double> monsterRootOverlays;
  // Blocks the tile for walking and projectiles (a longer block stays).
  void applyMagicWallOverlay(int64_t x, int64_t y, int64_t floorId, double seconds);
  // Blocks the tile for walking and roots monsters on it (a longer one stays).
  void applyWildGrowthOverlay(int64_t x, int64_t y, int64_t floorId, double seconds);
  bool monsterRootedAt(int64_t floorId, int64_t x, int64_t y) const {
    return monsterRootOverlays.contains(FloorTile{floorId, x, y});
  }
  // Counts the walls, walk blocks and roots down; the world step runs it
  // after the pending spell impacts.
  void tickSpellOverlays(double dt);
  bool magicWallAt(int64_t floorId, int64_t x, int64_t y) const {
    return magicWallOverlays.contains(FloorTile{floorId, x, y});
  }
};

}  // namespace vorthune
