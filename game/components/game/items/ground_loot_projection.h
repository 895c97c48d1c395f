#pragma once
// The client's mirror of the simulation's ground loot: one client item per
// loot key, on the ground of the local floor or kept in a vault per floor
// until the player arrives there. Items the local player may not take are
// locked.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "components/game/items/item.h"
#include "core/ordered_map.h"

namespace vorthune {

struct GroundLootSpawnedEvent;
struct GroundLootRelocatedEvent;
struct LootRemovedFromGroundEvent;
class WorldManager;

// The ground of the local floor as the projection uses it.
class GroundItemsPort {
 public:
  virtual ~GroundItemsPort() = default;
  virtual void putNetworkItemOnGround(const std::string& lootKey, const ItemPtr& item, engine::e2d::Vector2 at) = 0;
  virtual bool removeNetworkItemFromGround(const std::string& lootKey) = 0;
  // Whatever lies on that tile of the shown map (map items, local drops).
  virtual ItemPtr itemAt(int64_t tileX, int64_t tileY) const = 0;
  virtual void forEachShownItem(const std::function<void(const ItemPtr&)>& visit) const = 0;
  // Takes a shown item (not a network one) off that tile; false when none was there.
  virtual bool removeShownItemAt(int64_t /*tileX*/, int64_t /*tileY*/) { return false; }
};

// The world manager's ground through that port.
class WorldManagerGroundItems final : public GroundItemsPort {
 public:
  explicit WorldManagerGroundItems(WorldManager& world) : _world(world) {}
  void putNetworkItemOnGround(const std::string& lootKey, const ItemPtr& item, engine::e2d::Vector2 at) override;
  bool removeNetworkItemFromGround(const std::string& lootKey) override;
  ItemPtr itemAt(int64_t tileX, int64_t tileY) const override;
  void forEachShownItem(const std::function<void(const ItemPtr&)>& visit) const override;
  bool removeShownItemAt(int64_t tileX, int64_t tileY) override;

 private:
  WorldManager& _world;
};

class GroundLootProjection {
 public:
  using LocalIdentities = std::function<std::vector<std::string>()>;
  using LocalFloor = std::function<int64_t()>;

  GroundLootProjection(LocalIdentities localIdentities, LocalFloor localFloorId, GroundItemsPort& ground);

  void applySpawn(const GroundLootSpawnedEvent& e);
  void applyRelocated(const GroundLootRelocatedEvent& e);
  void applyRemoved(const LootRemovedFromGroundEvent& e);
  // `floors`: the floors a snapshot covers (none: all).
  void syncFromSnapshot(const boost::json::array& rows, bool full, const std::optional<std::set<int64_t>>& floors);
  void stashVisibleFloor(int64_t floorId);
  std::vector<ItemPtr> takeVaultForFloor(int64_t floorId);
  void dropVaultFloors(const std::vector<int64_t>& floorIds);
  void pruneFloors(const std::set<int64_t>& keepFloorIds, bool enabled);

  std::vector<ItemPtr> trackedItems() const;
  std::string lootKeyFor(const Item& item) const;
  int64_t floorFor(const Item& item) const;
  ItemPtr itemForKey(const std::string& lootKey) const;

  size_t size() const { return _entries.size(); }
  bool isAttached(const std::string& lootKey) const;
  std::vector<std::string> vaultKeys(int64_t floorId) const;

 private:
  struct Entry {
    std::string lootKey;
    int64_t floorId = 0, tileX = 0, tileY = 0;
    ItemPtr item;
    bool attached = false;
  };
  ItemPtr itemForSpawn(const GroundLootSpawnedEvent& e) const;
  void trackReservation(Item& item, const GroundLootSpawnedEvent& e);
  void updateEntryFromSpawn(Entry& entry, const GroundLootSpawnedEvent& e);
  void attachIfOnLocalFloor(const std::string& key);
  void removeVaultKey(const std::string& key, int64_t floorId);
  void removeKey(const std::string& key);

  LocalIdentities _localIdentities;
  LocalFloor _localFloorId;
  GroundItemsPort& _ground;
  InsertionOrderedMap<std::string, std::string> _reservations;
  InsertionOrderedMap<std::string, std::vector<std::string>> _owners;
  InsertionOrderedMap<std::string, Entry> _entries;
  InsertionOrderedMap<int64_t, InsertionOrderedSet<std::string>> _vault;
};

// Copies an authority snapshot's instance fields onto a client item.
void applyItemFieldsFromAuthoritySnapshot(Item& item, int64_t count, int64_t enhanceLevel,
                                          const std::optional<std::string>& itemInstanceId, int64_t materialTier,
                                          std::optional<double> wearRemainingSeconds,
                                          const std::vector<int64_t>& appliedShardClassIds,
                                          const std::optional<items::CraftedItemData>& craft);

}  // namespace vorthune
