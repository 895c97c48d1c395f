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
#include "components/game/map/floor_view.h"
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

// What the world manager and the pieces that hold it ask of the running
// world. The solo world answers in every way the game runs
// (`SoloWorld::MapSite`, solo_world_managers.cpp): offline and online differ
// only in what the session does with a published step or leap, and a world
// without other players has no counterpart to make.
class FloorWorld {
 public:
  virtual ~FloorWorld() = default;
  // The floor on view and the floors below it (the world's one answer).
  virtual const FloorView& floorView() const = 0;
  // The floor the creatures' navigation is bound to while one off view is
  // spawned on (none: the floor on view).
  virtual std::optional<int64_t> navFloorId() const = 0;
  // The creature manager's stair tiles on the floor on view.
  virtual bool isStairTile(int64_t x, int64_t y) const = 0;
  // The actors this program moves, whose tiles never block its own steps.
  virtual std::vector<std::string> localActorIds() const = 0;
  // Whether the world keeps an offer or a summon altar at a tile of the
  // floor on view (a tap reads the altar tile as an altar only there).
  virtual bool offerAltarAt(int64_t x, int64_t y) const = 0;
  virtual bool summonAltarAt(int64_t x, int64_t y) const = 0;
  // A floor change is in flight: the hero takes no input.
  virtual bool inputBlocked() const = 0;
  // Makes sure another player has its combat counterpart before it is
  // targeted (nothing to do while nobody else plays).
  virtual void ensureRemoteSim(const std::string& remoteActorId) = 0;
  // The hero's leap landed; a world without a simulation to wait for
  // reports the landing itself.
  virtual void publishSimTravel(int64_t floorId, int64_t x, int64_t y) = 0;
  // The hero set off on a step (`issue` counted by its rejection filter).
  virtual void publishSimMoveStart(int64_t floorId, int64_t fromX, int64_t fromY, int64_t dx, int64_t dy, double speed,
                                   int64_t issue) = 0;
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

  // ---- services (each none until its owner sets it)
  ItemFactory itemFactory;
  // The running world's answers; none for a manager asked about its tiles
  // alone (no stairs but the map's, no floor on view, nothing published).
  FloorWorld* world = nullptr;
  ClientDynamicCollisionIndex* dynamicCollisionIndex = nullptr;
  std::optional<std::string> localActorId;
  // The one door for this world's intents; none while no world is loaded
  // (client monsters then run their own behaviour).
  std::shared_ptr<const ClientRuntime> clientRuntime;
  // The in-game wallet is refreshed through the bridge (the shop panel's
  // `refreshWallet`, the shell's `walletRefresher`), and an instance's close
  // and boss kill reach the world through the bridge's hooks: none of them
  // passes through here.

  bool inputBlocked() const { return world && world->inputBlocked(); }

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
