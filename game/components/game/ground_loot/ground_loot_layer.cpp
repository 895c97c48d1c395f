/*
 * Keeps items lying on tiles and draws the top one of each pile. Two maps mirror each other, item
 * to tile and tile to pile, and attach and detach must change both together. Render uses the pile
 * map, while tileOf and anyWithin read the item map.
 */
#include "components/game/ground_loot/ground_loot_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/canvas.h"

namespace vorthune {

namespace {
constexpr double kLootTile = 16;
}

// Holds a pointer to the owner's shared_ptr, so a tile set swapped in later is picked up; that
// shared_ptr must outlive the layer.
GroundLootLayer::GroundLootLayer(const std::shared_ptr<const TileSet>* tileSet)
    : engine::e2d::Component(-1), _tileSet(tileSet) {}

void GroundLootLayer::attach(const std::shared_ptr<ClientItem>& item, int64_t tileX, int64_t tileY) {
  if (!item) return;
  const Tile tile{tileX, tileY};
  // Attaching again on the same tile keeps the item's place in the pile instead of lifting it to
  // the top.
  if (auto it = _tileOf.find(item.get()); it != _tileOf.end() && it->second == tile) return;
  detach(*item);
  _tileOf[item.get()] = tile;
  _byTile[tile].push_back(item);
}

bool GroundLootLayer::detach(const ClientItem& item) {
  auto it = _tileOf.find(&item);
  if (it == _tileOf.end()) return false;
  // Copied, since the erase below invalidates the iterator.
  const Tile tile = it->second;
  _tileOf.erase(it);
  if (auto* list = _byTile.find(tile)) {
    // Matches by address. The pile may hold the last owner, so the item can be destroyed here.
    list->erase(std::remove_if(list->begin(), list->end(), [&](const auto& p) { return p.get() == &item; }),
                list->end());
    // Render calls back() on each pile unchecked, so an empty one must not stay in the map.
    if (list->empty()) _byTile.erase(tile);
  }
  return true;
}

std::optional<GroundLootLayer::Tile> GroundLootLayer::tileOf(const ClientItem& item) const {
  auto it = _tileOf.find(&item);
  if (it == _tileOf.end()) return std::nullopt;
  return it->second;
}

// Distance is the larger of the two axis distances, so reach 1 covers the 3 by 3 block around the
// tile.
bool GroundLootLayer::anyWithin(int64_t x, int64_t y, int64_t reach) const {
  for (const auto& [item, tile] : _tileOf)
    if (std::max(std::abs(tile.first - x), std::abs(tile.second - y)) <= reach) return true;
  return false;
}

void GroundLootLayer::render(engine::gfx::Canvas& canvas) {
  // Taken and cleared before any return, so time spent with no loot does not pile up into a jump.
  const double dt = _pendingDt;
  _pendingDt = 0;
  if (_byTile.empty()) return;
  const std::optional<engine::gfx::Rect> view = visibleWorldRect ? visibleWorldRect() : std::nullopt;
  if (!view) {
    for (auto it = _byTile.begin(); it != _byTile.end(); ++it)
      paintItem(canvas, *it.value().back(), it.key().first, it.key().second, dt);
    return;
  }
  // One tile of margin, so loot just outside the view is drawn too.
  const auto x0 = static_cast<int64_t>(std::floor(view->left / kLootTile)) - 1;
  const auto x1 = static_cast<int64_t>(std::ceil(view->right / kLootTile));
  const auto y0 = static_cast<int64_t>(std::floor(view->top / kLootTile)) - 1;
  const auto y1 = static_cast<int64_t>(std::ceil(view->bottom / kLootTile));
  const int64_t windowTiles = (x1 - x0 + 1) * (y1 - y0 + 1);
  // Takes the cheaper walk: a window of 300 tiles against 500 piles looks up tiles, against 50 it
  // filters piles. Both use the same inclusive bounds.
  if (windowTiles < static_cast<int64_t>(_byTile.size())) {
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x)
        if (const auto* list = _byTile.find({x, y})) paintItem(canvas, *list->back(), x, y, dt);
    return;
  }
  for (auto it = _byTile.begin(); it != _byTile.end(); ++it) {
    const auto [x, y] = it.key();
    if (x >= x0 && x <= x1 && y >= y0 && y <= y1) paintItem(canvas, *it.value().back(), x, y, dt);
  }
}

void GroundLootLayer::paintItem(engine::gfx::Canvas& canvas, ClientItem& item, int64_t tileX, int64_t tileY,
                                double dt) {
  // Advances just the painted item, so covered or out-of-view loot pauses its animation.
  item.advanceGroundAnimation(dt);
  canvas.save();
  canvas.translate(static_cast<double>(tileX) * kLootTile, static_cast<double>(tileY) * kLootTile);
  item.render(canvas, _tileSet ? _tileSet->get() : nullptr);
  canvas.restore();
}

}  // namespace vorthune
