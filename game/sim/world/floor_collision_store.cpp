/*
 * Turns a floor map into an obstacle matrix and per-floor tables of doors, stashes, stairs and
 * non-PvP ground. Registration has two stages: the layers are copied, normalised and baked first,
 * and only then are the floor's old tables replaced by the marks read from them. From then on
 * applyDoorGid edits the floor in place, changing the recorded gid, the obstacle layer and the
 * revision together. Readers can compare revisions to learn that a door has changed.
 */
#include "sim/world/floor_collision_store.h"

#include <stdexcept>

#include "dungeon/tile_ids.h"
#include "sim/map_chest_rules.h"
#include "sim/tile_map_loader.h"

namespace vorthune {
namespace {

// Walks row by row within the layer's own bounds, so layers of different sizes can be read one
// after another. A layer the map lacks comes in as null and adds nothing.
template <class Pred, class Add>
void ingest(const LayerMatrix* layer, Pred pred, Add add) {
  if (!layer) return;
  for (int64_t y = 0; y < layer->height(); ++y)
    for (int64_t x = 0; x < layer->width(); ++x)
      if (int64_t gid = layer->cell(x, y); pred(gid)) add(x, y, gid);
}

bool isStashGid(int64_t gid) { return gid == WorldTiles::kStash; }
bool isNonPvpGid(int64_t gid) { return gid == WorldTiles::kNonPvp; }

}  // namespace

std::string FloorCollisionStore::cellKey(int64_t x, int64_t y) { return std::to_string(x) + ":" + std::to_string(y); }

PreparedFloorLayers PreparedFloorLayers::from(int64_t floorId, const CachedFloorMap& map, const TileCollision* table) {
  if (!map.layer(layer_names::obstacles))
    throw std::invalid_argument("Map for floor " + std::to_string(floorId) + " has no obstacles layer");
  PreparedFloorLayers p;
  p.layers = map.layers();  // a loaded map is already normalised, a generated one may not be
  normalizeDoorLayers(p.layers);
  // Holds a reference to the default table until the function returns, since `table` is only a raw
  // pointer to it.
  std::shared_ptr<const TileCollision> shared;
  if (!table) {
    shared = TileCollision::instance();
    table = shared.get();
  }
  p.obstacleMatrix = table->applyOverridesToObstacleMatrix(
      p.layer(layer_names::ground), p.layer(layer_names::items), *p.layer(layer_names::obstacles),
      p.layer(layer_names::overlay), p.layer(layer_names::water));
  // A chest stands on its tile: nobody walks onto it (it opens from beside),
  // while shots fly over it as over any rule block.
  if (const LayerMatrix* itemLayer = p.layer(layer_names::items)) {
    // Only cells still 0 after the overrides are stamped, so a cell that already has an obstacle
    // value keeps it.
    for (int64_t y = 0; y < itemLayer->height(); ++y)
      for (int64_t x = 0; x < itemLayer->width(); ++x)
        if (const int64_t gid = itemLayer->cell(x, y); gid > 0 && p.obstacleMatrix.at(x, y) == 0 &&
                                                       items::isMapChestGid(gid))
          p.obstacleMatrix.set(x, y, obstacle_value::kRuleBlocked);
  }
  return p;
}

void PreparedFloorLayers::forEachMark(const MarkVisit& visit) const {
  const LayerMatrix* ground = layer(layer_names::ground);
  const LayerMatrix* items = layer(layer_names::items);
  const LayerMatrix* obstacles = layer(layer_names::obstacles);
  const LayerMatrix* overlay = layer(layer_names::overlay);
  // Binds one mark kind to the visitor. The callbacks hold `visit` by reference and must not
  // outlive this call.
  auto as = [&visit](Mark mark) {
    return [&visit, mark](int64_t x, int64_t y, int64_t gid) { visit(mark, x, y, gid); };
  };
  // With gid 6101 in obstacles and 6102 in items on one tile, the visitor is called twice and a
  // table that overwrites ends with 6102. Reordering a list changes which gid wins.
  for (const LayerMatrix* l : {obstacles, overlay, items}) ingest(l, isDoorGid, as(Mark::door));
  for (const LayerMatrix* l : {items, overlay}) ingest(l, isStashGid, as(Mark::stash));
  for (const LayerMatrix* l : {ground, overlay, items}) ingest(l, isNonPvpGid, as(Mark::nonPvp));
  for (const LayerMatrix* l : {items, overlay}) ingest(l, isStairItemGid, as(Mark::stair));
  for (const LayerMatrix* l : {items, overlay}) ingest(l, WorldTiles::isOfferAltarGid, as(Mark::offerAltar));
  for (const LayerMatrix* l : {items, overlay}) ingest(l, WorldTiles::isSummonAltarGid, as(Mark::summonAltar));
}

void FloorCollisionStore::registerFloor(int64_t floorId, const CachedFloorMap& map,
                                        const std::vector<LevelGate>& levelGates, const TileCollision* table) {
  // Preparation can throw, so it runs before any old entry of the floor is erased.
  PreparedFloorLayers prepared = PreparedFloorLayers::from(floorId, map, table);
  // The matrix is moved out of `prepared` while `prepared` is passed along; that works because
  // registerPrepared reads only its layers.
  registerPrepared(floorId, prepared, std::make_shared<ObstacleLayer>(std::move(prepared.obstacleMatrix)), levelGates);
}

void FloorCollisionStore::registerPrepared(int64_t floorId, const PreparedFloorLayers& prepared,
                                           std::shared_ptr<ObstacleLayer> obstacles,
                                           const std::vector<LevelGate>& levelGates) {
  // Registering a floor again must not keep marks of its former map, so the tables are emptied
  // before the new marks arrive.
  _doors.erase(floorId);
  _stashes.erase(floorId);
  _nonPvp.erase(floorId);
  _stairs.erase(floorId);
  _gates[floorId] = levelGates;
  _revisions[floorId] = 1;
  using Mark = PreparedFloorLayers::Mark;
  prepared.forEachMark([&](Mark mark, int64_t x, int64_t y, int64_t gid) {
    switch (mark) {
      // The inner map is created by the first mark, which is why a floor without doors has no
      // entry and doorsOf gives null.
      case Mark::door: _doors[floorId].set(cellKey(x, y), gid); break;
      case Mark::stash: _stashes[floorId].set(cellKey(x, y), gid); break;
      case Mark::nonPvp: _nonPvp[floorId].add(cellKey(x, y)); break;
      case Mark::stair: _stairs[floorId].add(cellKey(x, y)); break;
      case Mark::offerAltar:
      case Mark::summonAltar: break;  // the authority map keeps the altars
    }
  });
  _layers.set(floorId, std::move(obstacles));
}

void FloorCollisionStore::unregisterFloor(int64_t floorId) {
  _layers.erase(floorId);
  _doors.erase(floorId);
  _stashes.erase(floorId);
  _nonPvp.erase(floorId);
  _stairs.erase(floorId);
  _gates.erase(floorId);
  _revisions.erase(floorId);
}

// Changes a door that registration recorded, never adds one: an unknown floor, a tile without a
// door or a gid that is no door's leaves everything as it was, revision included.
void FloorCollisionStore::applyDoorGid(int64_t floorId, int64_t x, int64_t y, int64_t gid) {
  auto doors = _doors.find(floorId);
  if (doors == _doors.end()) return;
  const std::string key = cellKey(x, y);
  int64_t* recorded = doors->second.find(key);
  if (!recorded || !isDoorGid(*recorded) || !isDoorGid(gid)) return;
  *recorded = gid;
  if (auto* layer = _layers.find(floorId)) (*layer)->setWalkable(x, y, isOpenDoorGid(gid));
  // Each accepted call counts, even with the gid already recorded: after registration at 1, two
  // calls give 3.
  _revisions[floorId] += 1;
}

int64_t FloorCollisionStore::floorRevision(int64_t floorId) const {
  auto it = _revisions.find(floorId);
  // 0 means the floor is not registered, since registration starts at 1.
  return it == _revisions.end() ? 0 : it->second;
}

std::vector<LevelGate> FloorCollisionStore::levelGatesFor(int64_t floorId) const {
  auto it = _gates.find(floorId);
  return it == _gates.end() ? std::vector<LevelGate>{} : it->second;
}

}  // namespace vorthune
