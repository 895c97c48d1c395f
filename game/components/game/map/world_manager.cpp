/*
 * Keeps the items lying on the floor and answers questions about its tiles. An item can be known
 * in four places: groundItems has the one object of each tile, lootIndex has replicated loot by
 * id, the loot layer draws, and the map's items layer holds gids. Putting and removing must keep
 * these in agreement, which is why the order of steps matters. Tile questions read the map layers
 * directly.
 */
#include "components/game/map/world_manager.h"

#include "sim/map_chest_rules.h"

#include <set>

#include "assets/tile_set.h"
#include "components/game/client_dynamic_collision_index.h"
#include "components/game/map/game_map.h"
#include "core/game_ids.h"
#include "dungeon/tile_ids.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/catalogs/item_import.h"
#include "sim/items/ground_loot.h"

namespace vorthune {

// The map is held by reference and must outlive the manager. sfx may be null, and then no light is
// registered.
WorldManager::WorldManager(GameMap& map, LightSources* sfx, ItemFactory itemFactory)
    : groundLootLayer(std::make_shared<GroundLootLayer>(&map.tileSet())),
      itemFactory(std::move(itemFactory)),
      _map(map),
      _sfx(sfx) {}

using engine::Future;
using engine::e2d::Vector2;

namespace world_manager_detail {
// Chest objects built from the map carry this class id, whichever chest gid the layer holds.
constexpr int64_t kChestClass = 854;

GridPosition tileOfPixel(Vector2 p) { return GridPosition::fromAbs(p.x, p.y); }

// A null layer or a tile outside it reads as 0, so callers can pass on the null that
// getOverlayMapLayer returns for an empty overlay.
int64_t read(const std::shared_ptr<MapLayer>& l, int64_t x, int64_t y) {
  return l && l->inBounds(x, y) ? l->valueAt(x, y) : 0;
}
}  // namespace world_manager_detail

// ---- layers and tile questions ------------------------------------------------------

std::shared_ptr<MapLayer> WorldManager::getObstaclesLayer() const {
  return obstaclesOverride ? obstaclesOverride : _map.getMapLayer(layer_names::obstacles);
}
std::shared_ptr<MapLayer> WorldManager::getItemsMapLayer() const { return _map.getMapLayer(layer_names::items); }
std::shared_ptr<MapLayer> WorldManager::getOverlayMapLayer() const {
  auto l = _map.getMapLayer(layer_names::overlay);
  return l->height() > 0 ? l : nullptr;
}

// The first door found wins, in the order obstacles, overlay, items; 0 means no door.
int64_t WorldManager::doorGidAt(int64_t x, int64_t y) const {
  for (int64_t g :
       {world_manager_detail::read(getObstaclesLayer(), x, y), world_manager_detail::read(getOverlayMapLayer(), x, y),
        world_manager_detail::read(getItemsMapLayer(), x, y)})
    if (isDoorGid(g)) return g;
  return 0;
}

int64_t WorldManager::stashGidAt(int64_t x, int64_t y) const {
  if (world_manager_detail::read(getItemsMapLayer(), x, y) == WorldTiles::kStash ||
      world_manager_detail::read(getOverlayMapLayer(), x, y) == WorldTiles::kStash)
    return WorldTiles::kStash;
  return 0;
}

int64_t WorldManager::summonAltairGidAt(int64_t x, int64_t y) const {
  for (int64_t g :
       {world_manager_detail::read(getItemsMapLayer(), x, y), world_manager_detail::read(getOverlayMapLayer(), x, y)})
    if (WorldTiles::isSummonAltarGid(g)) return g;
  return 0;
}

int64_t WorldManager::offerAltairGidAt(int64_t x, int64_t y) const {
  for (int64_t g :
       {world_manager_detail::read(getItemsMapLayer(), x, y), world_manager_detail::read(getOverlayMapLayer(), x, y)})
    if (WorldTiles::isOfferAltarGid(g)) return g;
  return 0;
}

bool WorldManager::isNonPvpTile(int64_t x, int64_t y) const {
  for (std::string_view n : {layer_names::ground, layer_names::overlay, layer_names::items})
    if (world_manager_detail::read(_map.getMapLayer(n), x, y) == WorldTiles::kNonPvp) return true;
  return false;
}

bool WorldManager::isNonPvpTileOnFloor(int64_t floorId, int64_t x, int64_t y) const {
  const auto view = world ? world->floorView().viewFloorId() : std::nullopt;
  // The loaded layers belong to the floor on view, so another floor is answered from its cached
  // map. Without a world or a viewed floor, the current layers answer whatever floorId says.
  if (view && *view != floorId) {
    const std::optional<std::string> path = DungeonFloors::mapPathOf(floorId);
    return path && GameMap::cachedMapTileIsNonPvp(*path, x, y);
  }
  return isNonPvpTile(x, y);
}

bool WorldManager::isDynamicTileBlocked(int64_t x, int64_t y, int64_t moverX, int64_t moverY) const {
  if (!world || !dynamicCollisionIndex) return false;
  // While creatures are spawned on a floor off view, that floor's occupied tiles are the ones that
  // count, so it goes before the floor on view.
  std::optional<int64_t> floor = world->navFloorId();
  if (!floor) floor = world->floorView().viewFloorId();
  if (!floor) return false;
  const std::vector<std::string> own = world->localActorIds();
  return dynamicCollisionIndex->isTileBlocked(*floor, x, y, localActorId, own, moverX, moverY);
}

// ---- items -----------------------------------------------------------------------------

WorldManager::ItemPtr WorldManager::getItem(GridPosition tile) const {
  auto it = groundItems.find(tile);
  return it == groundItems.end() ? nullptr : it->second;
}

void WorldManager::onTap(Vector2 p) {
  if (auto item = getItem(world_manager_detail::tileOfPixel(p)); item && item->onTapped) item->onTapped();
}

// Ends the item's light and drawing only; callers drop it from groundItems and lootIndex
// themselves.
void WorldManager::detach(ClientItem& item) {
  item.onGround = false;
  if (item.light && _sfx) _sfx->removeLightSource(item.light);
  groundLootLayer->detach(item);
}

void WorldManager::clearItemGid(const ClientItem& item) {
  // The map clears the gid only where the layer still holds this item's class.
  auto items = getItemsMapLayer();
  const GridPosition t = world_manager_detail::tileOfPixel(item.position);
  if (items->inBounds(t.x(), t.y()) && items->valueAt(t.x(), t.y()) == item.classId) items->rows()->cell(t.x(), t.y()) = 0;
}

void WorldManager::ensureSprite(const ClientItem& item) {
  if (item.usesWeaponSheet || !item.spriteBytes || !_map.tileSet()) return;
  // The tile set is shared read-only with the painters; adding an item's
  // own sprite is the one write it takes.
  const_cast<TileSet&>(*_map.tileSet()).ensureSpriteFromBytes(item.classId, item.spriteBytes);
}

void WorldManager::showLight(ClientItem& item) {
  if (!item.light) return;
  item.light->anchor->position = item.position;
  if (!_sfx) return;
  _sfx->removeLightSource(item.light);
  _sfx->registerLightSource(item.light);
}

void WorldManager::show(const ItemPtr& item, GridPosition tile) {
  // The loot layer joins its parent when an item is first shown, since lootLayerParent is still
  // null at construction.
  if (lootLayerParent && !groundLootLayer->parent()) lootLayerParent->add(groundLootLayer);
  groundLootLayer->attach(item, tile.x(), tile.y());
}

void WorldManager::putItemOnGround(const ItemPtr& item, Vector2 position) {
  const GridPosition tile = world_manager_detail::tileOfPixel(position);
  // A tile holds one object, so a different item there gives way. Its gid is cleared before the
  // new one is written below; if both share a class, clearing later would wipe the new gid.
  // Putting the same item again skips this.
  if (auto it = groundItems.find(tile); it != groundItems.end() && it->second != item) {
    ItemPtr old = it->second;
    groundItems.erase(it);
    detach(*old);
    clearItemGid(*old);
    old->onGround = false;
  }
  auto isStair = [](int64_t g) { return isStairItemGid(g); };
  // Only chests and map fixtures are written into the items layer; other items lie on the tile as
  // objects alone.
  if (item->isChest || items::isMapFixtureItemGid(item->classId, isStair)) {
    auto items = getItemsMapLayer();
    if (items->inBounds(tile.x(), tile.y())) items->rows()->cell(tile.x(), tile.y()) = item->classId;  // no hook
  }
  groundItems[tile] = item;
  item->onGround = true;
  item->position = position;
  showLight(*item);
  ensureSprite(*item);
  show(item, tile);
}

bool WorldManager::putItemNearby(const ItemPtr& item, Vector2 position) {
  // Tried in order: the tile itself, its four sides, its corners, then two tiles out along the
  // axes. If tile (5, 5) is taken, the next try is (6, 5), at pixel (96, 80).
  static constexpr int kOffsets[13][2] = {{0, 0},  {1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1},  {1, -1},
                                          {-1, 1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 2},  {0, -2}};
  const GridPosition base = world_manager_detail::tileOfPixel(position);
  auto obstacles = getObstaclesLayer();
  auto overlay = getOverlayMapLayer();
  for (const auto& o : kOffsets) {
    const int64_t x = base.x() + o[0], y = base.y() + o[1];
    if (!obstacles->inBounds(x, y) || !obstacles->isWalkable(x, y)) continue;
    if (hasItemObjectAt(x, y)) continue;
    if ((world && world->isStairTile(x, y)) || isStairItemGid(world_manager_detail::read(overlay, x, y))) continue;
    putItemOnGround(item, {double(x) * 16, double(y) * 16});
    return true;
  }
  // No tile was free: the item is left unchanged, and placing it is still up to the caller.
  return false;
}

// Several replicated items can share a tile. lootIndex keeps them all, while groundItems holds
// just one, the one a tap reaches.
void WorldManager::putNetworkItemOnGround(const std::string& lootId, const ItemPtr& item, Vector2 position) {
  const GridPosition tile = world_manager_detail::tileOfPixel(position);
  lootIndex.put(lootId, tile.x(), tile.y(), item);
  item->onGround = true;
  item->position = position;
  if (!groundItems.count(tile)) groundItems[tile] = item;  // an item already there stays
  showLight(*item);
  ensureSprite(*item);
  show(item, tile);
}

bool WorldManager::removeNetworkItemFromGround(const std::string& lootId) {
  auto removed = lootIndex.remove(lootId);
  if (!removed) return false;
  ItemPtr item = *removed;
  const GridPosition tile = world_manager_detail::tileOfPixel(item->position);
  if (auto it = groundItems.find(tile); it != groundItems.end() && it->second == item) {
    groundItems.erase(it);
    // The item has already left lootIndex, so this lists the loot still lying here, and the
    // earliest put becomes the tile's object.
    auto rest = lootIndex.at(tile.x(), tile.y());
    if (!rest.empty()) groundItems[tile] = rest.front();
    clearItemGid(*item);
  }
  detach(*item);
  return true;
}

void WorldManager::detachAll(bool clearGids) {
  std::set<ClientItem*> seen;
  std::vector<ItemPtr> all;
  for (auto& [t, i] : groundItems)
    if (seen.insert(i.get()).second) all.push_back(i);
  // An item put by loot id can be in both maps; the pointer set makes sure it is detached once.
  for (auto& i : lootIndex.values())
    if (seen.insert(i.get()).second) all.push_back(i);
  for (auto& i : all) {
    // Has to be asked before groundItems is cleared, as only the tile's own object may clear the
    // gid.
    const bool objectOfTile = getItem(world_manager_detail::tileOfPixel(i->position)) == i;
    if (clearGids && objectOfTile) clearItemGid(*i);
    detach(*i);
  }
  groundItems.clear();
  lootIndex.clear();
}

// The gids stay in the items layer, so reloadItemsFromMap can lay the items out again.
void WorldManager::clearGroundItems() { detachAll(false); }

// Moves the items into the runtime's list, each once, with the tile objects ahead of the remaining
// loot.
void WorldManager::detachGroundItemsTo(ClientFloorRuntime& runtime) {
  runtime.detachedItems.clear();
  std::set<ClientItem*> seen;
  auto park = [&](const ItemPtr& i) {
    if (!seen.insert(i.get()).second) return;
    groundLootLayer->detach(*i);  // keeps its on-ground mark and its light
    runtime.detachedItems.push_back(i);
  };
  // Row-major tile order so that parking does not depend on hashing.
  std::vector<std::pair<GridPosition, ItemPtr>> byTile(groundItems.begin(), groundItems.end());
  std::sort(byTile.begin(), byTile.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
  });
  for (auto& [t, i] : byTile) park(i);
  for (auto& i : lootIndex.values()) park(i);
  groundItems.clear();
  lootIndex.clear();
}

// Items go back through putItemOnGround at their kept positions, and so return to groundItems, not
// to lootIndex. Handles that are not a ClientItem are dropped.
void WorldManager::restoreDetachedGroundItems(ClientFloorRuntime& runtime) {
  for (auto& h : runtime.detachedItems)
    if (auto item = std::dynamic_pointer_cast<ClientItem>(h)) putItemOnGround(item, item->position);
  runtime.detachedItems.clear();
}

void WorldManager::reloadItemsFromMap() {
  auto items = getItemsMapLayer();
  auto obstacles = getObstaclesLayer();
  for (int64_t y = 0; y < items->height(); ++y)
    for (int64_t x = 0; x < items->width(); ++x) {
      const int64_t gid = items->valueAt(x, y);
      // Empty cells and fixed map items get no object, nor do gids missing from the catalogue.
      if (gid == 0 || DungeonFloors::isFixedMapItem(gid)) continue;
      const ItemData* data = ItemImport::byId(gid);
      if (!data) continue;  // not in the catalogue
      const Vector2 pos{double(x) * 16, double(y) * 16};
      if (data->row.kind != ItemKind::chest) {
        if (!itemFactory) continue;
        if (ItemPtr item = itemFactory(gid, pos)) putItemOnGround(item, pos);
        continue;
      }
      // A chest is an obstacle tile that answers taps as an item.
      obstacles->writeAt(x, y, gid);
      // Chests go straight into groundItems without putItemOnGround: their gid is in the layer
      // already, and they are given no light and not attached to the loot layer.
      auto chest = std::make_shared<ClientItem>(world_manager_detail::kChestClass, true);
      chest->position = pos;
      chest->onGround = true;
      for (int64_t classId : items::mapChestStartingItems()) chest->inventory.push_back(classId);
      if (_map.tileSet()) {
        auto it = _map.tileSet()->spriteRawImages->find(world_manager_detail::kChestClass);
        if (it != _map.tileSet()->spriteRawImages->end()) chest->spriteBytes = it->second;
      }
      groundItems[GridPosition::fromXY(x, y)] = chest;
    }
}

// The map's layers must be in place by now, as they are read at once; nothing is awaited.
Future<void> WorldManager::onLoad() {
  reloadItemsFromMap();
  co_return;
}

}  // namespace vorthune
