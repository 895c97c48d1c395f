// The spell overlays of the world model: magic walls that block walking and
// projectiles, and thickets that block walking and root monsters, for a few
// seconds, counted down once per step.
#include "sim/world/world_spell_overlay_part.h"

#include <algorithm>
#include <vector>

namespace vorthune {

void WorldSpellOverlayPart::applyMagicWallOverlay(int64_t x, int64_t y, int64_t floorId, double seconds) {
  if (!(seconds > 0)) return;
  const FloorTile t{floorId, x, y};
  const double* wall = magicWallOverlays.find(t);
  magicWallOverlays.set(t, std::max(seconds, wall ? *wall : 0.0));
  const double* block = walkBlockOverlays.find(t);
  walkBlockOverlays.set(t, std::max(seconds, block ? *block : 0.0));
}

void WorldSpellOverlayPart::applyWildGrowthOverlay(int64_t x, int64_t y, int64_t floorId, double seconds) {
  if (!(seconds > 0)) return;
  const FloorTile t{floorId, x, y};
  const double* block = walkBlockOverlays.find(t);
  walkBlockOverlays.set(t, std::max(seconds, block ? *block : 0.0));
  const double* root = monsterRootOverlays.find(t);
  monsterRootOverlays.set(t, std::max(seconds, root ? *root : 0.0));
}

namespace world_spell_overlay_detail {
void countDown(TileOverlayMap<double>& overlays, double dt) {
  if (overlays.empty()) return;
  std::vector<FloorTile> done;
  for (auto [tile, left] : overlays) {  // a pair of references into the map
    left -= dt;
    if (!(left > 0)) done.push_back(tile);
  }
  for (const FloorTile& t : done) overlays.erase(t);
}
}  // namespace world_spell_overlay_detail

void WorldSpellOverlayPart::tickSpellOverlays(double dt) {
  world_spell_overlay_detail::countDown(magicWallOverlays, dt);
  world_spell_overlay_detail::countDown(walkBlockOverlays, dt);
  world_spell_overlay_detail::countDown(monsterRootOverlays, dt);
}

}  // namespace vorthune
