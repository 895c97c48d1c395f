#pragma once
// What lies on the current floor besides terrain (items on the ground, map
// chests, replicated ground loot, doors, stashes, altars, non-PvP ground, the
// tiles other actors hold) and the hooks through which client objects reach
// the simulation.
#include <cstdint>
#include <functional>
#include <utility>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "components/game/ground_loot/ground_loot_layer.h"
#include "components/game/map/client_floor_runtime.h"
#include "components/game/map/grid_position.h"
#include "components/game/map/map_layer.h"
#include "components/game/sfx/light_effect.h"
#include "core/ordered_map.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class GameMap;
class TileSet;
class SimIntent;
class ClientRuntime;
class ClientDynamicCollisionIndex;

// The client item as the world manager handles it (the client items of the
// bridge extend it).
class ClientItem : public GroundItemHandle {
 public:
  explicit ClientItem(int64_t classId, bool isChest = false) : classId(classId), isChest(isChest) {}
  int64_t classId;
  bool isChest;
  bool onGround = false;
  engine::e2d::Vector2 position;
  std::shared_ptr<LightEffect> light;
  std::shared_ptr<const std::vector<uint8_t>> spriteBytes;
  bool usesWeaponSheet = false;
  std::vector<int64_t> inventory;  // a chest's contents by class id
  std::function<void()> onTapped;

  // Drawn by the ground loot layer from the origin of its tile, `tiles`
  // being the tile set of the map it lies on (none before one is loaded);
  // the client items of the bridge draw themselves, a bare map item draws
  // nothing here.
  virtual void render(engine::gfx::Canvas&, const TileSet* /*tiles*/) {}
  virtual void advanceGroundAnimation(double /*dt*/) {}
};

// Replicated values by loot id and by tile; a tile keeps the order its ids
// were put in.
template <class V>
class GroundLootTileIndex {
 public:
  using Tile = std::pair<int64_t, int64_t>;
  void put(const std::string& id, int64_t x, int64_t y, V value) {
    remove(id);
    _values.set(id, value);
    _byTile[{x, y}].add(id);
    _tileOf[id] = {x, y};
  }
  std::optional<V> remove(const std::string& id) {
    const V* v = _values.find(id);
    if (!v) return std::nullopt;
    std::optional<V> out = *v;
    _values.erase(id);
    if (auto t = _tileOf.find(id); t != _tileOf.end()) {
      auto s = _byTile.find(t->second);
      if (s != _byTile.end()) {
        s->second.remove(id);
        if (s->second.empty()) _byTile.erase(s);
      }
      _tileOf.erase(t);
    }
    return out;
  }
  std::vector<V> at(int64_t x, int64_t y) const {
    std::vector<V> out;
    auto s = _byTile.find({x, y});
    if (s == _byTile.end()) return out;
    s->second.forEach([&](const std::string& id) {
      if (const V* v = _values.find(id)) out.push_back(*v);
    });
    return out;
  }
  std::vector<V> values() const {
    std::vector<V> out;
    for (auto it = _values.begin(); it != _values.end(); ++it) out.push_back((*it).second);
    return out;
  }
  std::optional<V> operator[](const std::string& id) const {
    const V* v = _values.find(id);
    return v ? std::optional<V>(*v) : std::nullopt;
  }
  bool hasTile(int64_t x, int64_t y) const { return _byTile.count({x, y}) != 0; }
  void clear() {
    _values.clear();
    _byTile.clear();
    _tileOf.clear();
  }

 private:
  InsertionOrderedMap<std::string, V> _values;
  std::map<Tile, InsertionOrderedSet<std::string>> _byTile;
  std::unordered_map<std::string, Tile> _tileOf;
};

class WorldManager : public engine::e2d::Component {
 public:
  using ItemPtr = std::shared_ptr<ClientItem>;
  // Builds the client item of a map gid at a pixel position (the bridge's
  // item factory); chests are built by the manager itself.
  using ItemFactory = std::function<ItemPtr(int64_t classId, engine::e2d::Vector2 position)>;

  // Every way of playing lays the map's own items out as items, so the
  // factory comes with the manager (a test of the tile questions alone may
  // pass none: map items then stay painted tiles).
  WorldManager(GameMap& map, LightSources* sfx, ItemFactory itemFactory);

  // ---- layers of the current floor
  std::shared_ptr<MapLayer> getObstaclesLayer() const;
  std::shared_ptr<MapLayer> getItemsMapLayer() const;
  std::shared_ptr<MapLayer> getOverlayMapLayer() const;
  std::shared_ptr<MapLayer> obstaclesOverride;

  // ---- tile questions
  int64_t doorGidAt(int64_t x, int64_t y) const;
  bool isDoorAt(int64_t x, int64_t y) const { return doorGidAt(x, y) != 0; }
  int64_t stashGidAt(int64_t x, int64_t y) const;
  int64_t summonAltairGidAt(int64_t x, int64_t y) const;
  int64_t offerAltairGidAt(int64_t x, int64_t y) const;
  bool isNonPvpTile(int64_t x, int64_t y) const;
  bool isNonPvpTileOnFloor(int64_t floorId, int64_t x, int64_t y) const;
  bool isDynamicTileBlocked(int64_t x, int64_t y, int64_t moverX, int64_t moverY) const;

  // ---- items
  ItemPtr getItem(GridPosition tile) const;
  bool hasItemObjectAt(int64_t x, int64_t y) const { return groundItems.count(GridPosition::fromXY(x, y)) != 0; }
  void onTap(engine::e2d::Vector2 worldPosition);
  void putItemOnGround(const ItemPtr& item, engine::e2d::Vector2 position);
  bool putItemNearby(const ItemPtr& item, engine::e2d::Vector2 position);
  void putNetworkItemOnGround(const std::string& lootId, const ItemPtr& item, engine::e2d::Vector2 position);
  bool removeNetworkItemFromGround(const std::string& lootId);
  void clearGroundItems();
  void reloadItemsFromMap();
  void detachGroundItemsTo(ClientFloorRuntime& runtime);
  void restoreDetachedGroundItems(ClientFloorRuntime& runtime);

  engine::Future<void> onLoad() override;

  std::unordered_map<GridPosition, ItemPtr> groundItems;
  GroundLootTileIndex<ItemPtr> lootIndex;
  std::shared_ptr<GroundLootLayer> groundLootLayer;
  // Where the ground loot layer hangs to draw (the creature manager).
  engine::e2d::Component* lootLayerParent = nullptr;

  // ---- services and hooks (each empty until its owner sets it)
  ItemFactory itemFactory;
  std::function<bool(int64_t x, int64_t y)> isStairTile;  // the creature manager's stair tiles
  std::function<std::optional<int64_t>()> viewFloorId;    // the creature manager's view floor
  std::function<std::optional<int64_t>()> navFloorId;     // its bound navigation floor
  std::function<std::optional<std::string>(int64_t floorId)> mapPathOfFloor;
  ClientDynamicCollisionIndex* dynamicCollisionIndex = nullptr;
  std::optional<std::string> localActorId;
  std::function<std::vector<std::string>()> localActorIds;
  // The one door for this world's intents; none while no world is loaded
  // (client monsters then run their own behaviour).
  std::shared_ptr<const ClientRuntime> clientRuntime;
  // The in-game wallet is refreshed through the bridge (the shop panel's
  // `refreshWallet`, the shell's `walletRefresher`), and an instance's close
  // and boss kill reach the world through the bridge's hooks: none of them
  // has a hook here.
  // Makes sure another player has its combat counterpart before it is
  // targeted (the replication's; nothing while offline).
  std::function<void(const std::string& remoteActorId)> ensureRemoteSim;
  std::function<void(int64_t floorId, int64_t x, int64_t y)> publishSimTravel;
  std::function<void(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy, double speed,
                     int64_t issue)>
      publishSimMoveStart;
  std::function<bool()> simInputBlocked;
  std::function<void()> refreshTeleportStoneVisuals;
  struct TileEntry {
    int64_t x, y;
  };
  std::function<std::vector<TileEntry>()> offerAltairs, summonAltairs, mapSigns;

  bool inputBlocked() const { return simInputBlocked && simInputBlocked(); }

 private:
  void detach(ClientItem& item);
  void show(const ItemPtr& item, GridPosition tile);
  // The item's light at its tile, in the light list once.
  void showLight(ClientItem& item);
  void ensureSprite(const ClientItem& item);
  void clearItemGid(const ClientItem& item);
  void detachAll(bool clearGids);

  GameMap& _map;
  LightSources* _sfx;
};

}  // namespace vorthune
