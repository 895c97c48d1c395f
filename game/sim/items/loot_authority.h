#pragma once
// Taking ground loot: single pickup, pickup of the piles around the actor,
// pull, and personal grants straight into the bag. The authority never
// changes the world: it answers with grant and removal records that the world
// step applies (each intent's before the next, so one pile cannot be granted
// twice). Refusals are silent.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "sim/protocol/event_items.h"
#include "sim/protocol/intent_items.h"
#include "sim/items/bag_rules.h"
#include "sim/items/ground_loot.h"

namespace vorthune::items {

struct LootGrant {
  std::string actorId;
  int64_t itemClassId = 0;
  int64_t count = 1;
  int64_t gold = 0;
  std::optional<int64_t> currencyItemClassId;
  int64_t currencyAmount = 0;
  std::optional<std::string> attackElement;
  int64_t enhanceLevel = 0;
  int64_t materialTier = 0;
  std::optional<std::string> itemInstanceId;
  std::optional<std::string> boundPlayerName;
  std::optional<CraftedItemData> craft;
  std::optional<int64_t> wearRemainingSeconds;
  std::vector<int64_t> appliedShardClassIds;
  bool operator==(const LootGrant&) const = default;
};
struct LootRemoval {
  std::string lootKey;
  int64_t floorId = 0, tileX = 0, tileY = 0;
  bool operator==(const LootRemoval&) const = default;
};
// The forge learnt the recipe of a pile; its own events go at this place.
struct RecipeLearntFromLoot {
  std::string actorId;
  int64_t itemClassId = 0;
  std::vector<SimEventPtr> events;  // the forge's answer
  bool operator==(const RecipeLearntFromLoot&) const = default;
};
using LootOutcome = std::variant<LootGrant, LootRemoval, RecipeLearntFromLoot>;

// The event that carries a grant to the world step and the client.
LootGrantedEvent lootGrantedEvent(const LootGrant& grant);
// A pile leaving the ground, and the event that says so.
LootRemoval removalOf(const GroundLootSnapshot& pile);
LootRemovedFromGroundEvent lootRemovedEvent(const LootRemoval& gone);
// The events of pickup outcomes: each grant and each pile leaving the ground.
// A recipe learnt from a pile brings the forge's own events, in its place.
std::vector<SimEventPtr> lootEvents(std::vector<LootOutcome> outcomes);

struct LootActorView {
  int64_t floorId = 0;
  double worldX = 0, worldY = 0;
  std::string accountKey;
};

// What the loot rules ask of the world. The dungeon state answers; the world
// step adds the forge's codex (known recipes, recipes read on pickup).
class LootWorld {
 public:
  virtual ~LootWorld() = default;
  virtual std::optional<LootActorView> actor(const std::string& actorId) const = 0;
  virtual const GroundLootStore& store() const = 0;
  virtual LootFilterConfig lootFilterFor(const std::string& actorId) const = 0;
  // The recipes the actor knows, for the filter's "unknown only".
  virtual std::set<int64_t> knownRecipes(const std::string& actorId) const = 0;
  virtual bool canAcceptItem(const std::string& actorId, const GroundLootSnapshot& pile,
                             const std::vector<GroundLootSnapshot>& pending) const = 0;
  // Bag and equipment of a present actor, for planning instance ids.
  virtual std::optional<ItemActorRef> items(const std::string& actorId) const = 0;
  // The forge's events when it learnt the pile's recipe now (new and not
  // bound to another); none when the pile is picked up as usual.
  virtual std::optional<std::vector<SimEventPtr>> learnFromLoot(const std::string& actorId, int64_t classId,
                                                                const std::optional<std::string>& boundName) const = 0;
  virtual double lootClock() const = 0;
};

class LootAuthority {
 public:
  explicit LootAuthority(const LootWorld& world) : _world(world) {}

  std::vector<LootOutcome> applyPickupLoot(const PickupLootIntent& intent) const;
  std::vector<LootOutcome> applyPickupNearby(const PickupNearbyLootIntent& intent) const;
  std::vector<LootOutcome> applyPullLoot(const PullLootIntent& intent) const;
  std::pair<std::vector<LootOutcome>, std::vector<GroundLootSnapshot>> grantPersonalLoot(
      const std::string& actorId, const std::vector<GroundLootSnapshot>& piles) const;
  bool mayTake(const std::string& actorId, const GroundLootSnapshot& pile) const;
  bool reservedForOther(const std::string& actorId, const GroundLootSnapshot& pile) const;
  static bool reservedForAnother(const std::optional<std::string>& reservedFor, const std::vector<std::string>& keys);
  static int64_t tileIndex(double world);
  static int64_t chebyshevTiles(int64_t ax, int64_t ay, int64_t bx, int64_t by);

  LootGrant grantFor(const std::string& actorId, const GroundLootSnapshot& pile) const;
  // Takes the piles in the given order, skipping what the filter, a
  // reservation or the bag refuses.
  std::vector<LootOutcome> pickupInOrder(const std::string& actorId,
                                         const std::vector<const GroundLootSnapshot*>& piles) const;

 private:
  bool passesFilter(const std::string& actorId, const GroundLootSnapshot& pile, const LootFilterConfig& f) const;
  bool autoRead(const std::string& actorId, const GroundLootSnapshot& pile, const LootFilterConfig& f,
                std::vector<LootOutcome>& out) const;
  const LootWorld& _world;
};

}  // namespace vorthune::items
