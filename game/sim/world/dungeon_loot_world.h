#pragma once
// The loot rules' view of a dungeon state: its actors, bags, filters and
// clock, and its ground store (or the one a host's overrides show). It knows
// no recipes and reads none; the world step adds the forge for the pickups
// and the pets' fetches.
#include "sim/items/loot_authority.h"

namespace vorthune {

class HeadlessDungeonState;

class DungeonLootWorld : public items::LootWorld {
 public:
  explicit DungeonLootWorld(HeadlessDungeonState& world) : _world(world) {}
  std::optional<items::LootActorView> actor(const std::string& actorId) const override;
  const items::GroundLootStore& store() const override;
  LootFilterConfig lootFilterFor(const std::string& actorId) const override;
  std::set<int64_t> knownRecipes(const std::string& actorId) const override;
  bool canAcceptItem(const std::string& actorId, const items::GroundLootSnapshot& pile,
                     const std::vector<items::GroundLootSnapshot>& pending) const override;
  std::optional<items::ItemActorRef> items(const std::string& actorId) const override;
  std::optional<std::vector<SimEventPtr>> learnFromLoot(const std::string& actorId, int64_t classId,
                                                        const std::optional<std::string>& boundName) const override;
  double lootClock() const override;

 protected:
  HeadlessDungeonState& _world;
};

}  // namespace vorthune
