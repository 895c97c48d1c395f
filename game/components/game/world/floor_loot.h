#pragma once
// The ground items of floors that are not shown. Around a local floor change
// the world takes the items of the floor it leaves off the ground and keeps
// them, and puts those of the floor it arrives on back where they lay. The
// simulation's own loot goes through the bridge's projection and its vault;
// this store keeps every other item. Blood stains are never kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "platform/engine2d/component.h"

namespace vorthune {

class ClientItem;
class WorldManager;
class GroundLootProjection;
class LootBat;
struct BatPetFetchEvent;

class FloorLootStore {
 public:
  using ItemPtr = std::shared_ptr<ClientItem>;
  // Keeps the items the projection does not track, in their order, in
  // place of what was kept for the floor before.
  void keep(int64_t floorId, const std::vector<ItemPtr>& items, const std::function<bool(const ClientItem&)>& tracked);
  // Removes and returns what was kept (empty when nothing was).
  std::vector<ItemPtr> take(int64_t floorId);
  // Floors that are gone for good (a purged instance).
  void drop(const std::set<int64_t>& floorIds);
  // Floors a world's interest window no longer holds.
  void keepOnly(const std::set<int64_t>& floorIds);
  size_t keptCount(int64_t floorId) const;

 private:
  InsertionOrderedMap<int64_t, std::vector<ItemPtr>> _kept;
};

// Leaving `floorId`: every ground item is taken off the ground (the items
// layer keeps its ids) and kept, the projection moving its own to its vault.
void stashFloorLoot(WorldManager& world, GroundLootProjection* projection, FloorLootStore& store, int64_t floorId);
// Arriving on `floorId`: the projection's vault first, then the kept items,
// each at its own position, in the order they were kept.
void restoreFloorLoot(WorldManager& world, GroundLootProjection* projection, FloorLootStore& store, int64_t floorId);
// Removes every blood stain among the children of the given parents.
size_t clearBloodStains(std::initializer_list<engine::e2d::Component*> parents);

// The bat that fetches for a bat-fetch event: none for another floor, an
// unknown actor or an actor without a bat.
class LootBatRoute {
 public:
  virtual ~LootBatRoute() = default;
  virtual bool isOwnActor(const std::string& actorId) const = 0;
  // The hero's bat, and another player's (none without one).
  virtual LootBat* localBat() const = 0;
  virtual LootBat* remoteBat(const std::string& peerId) const = 0;
};
LootBat* lootBatFor(const BatPetFetchEvent& e, int64_t currentFloorId, const LootBatRoute& route);

}  // namespace vorthune
