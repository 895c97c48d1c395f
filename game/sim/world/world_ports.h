#pragma once
// What the quest and shop rules ask about a player, and the one place where a
// host puts its own answers in place of the world's. On a server the world
// state answers everything; in solo play the local player is known twice (the
// client's character and the world's actor "local") and the ground twice (the
// world's store and the client's items), so the solo host adjusts the ports.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ordered_map.h"
#include "sim/progression/combat_skills.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

namespace items {
class GroundLootStore;
}
class EconomyWorld;

struct QuestAuthorityPorts {
  std::function<std::optional<ElementProgression>(const std::string& actorId)> progression;
  std::function<int64_t(const std::string& actorId)> level;
  std::function<int64_t(const std::string& actorId)> rebirths;
  std::function<bool(const std::string& actorId, const std::string& flag)> storyFlag;
  // Every caller sets a flag to true.
  std::function<void(const std::string& actorId, const std::string& flag)> setStoryFlag;
  std::function<std::optional<QuestProgressEntry>(const std::string& actorId, const std::string& questId)>
      questProgress;
  std::function<void(const std::string& actorId, const std::string& questId, const QuestProgressEntry&)>
      setQuestProgress;
  std::function<void(const std::string& actorId, const std::string& questId)> clearQuestProgress;
  std::function<bool(const std::string& actorId, const InsertionOrderedMap<int64_t, int64_t>& quantities)>
      canFitRewardQuantities;
};

struct ShopAuthorityPorts {
  std::function<int64_t(const std::string& actorId)> gold;
  std::function<int64_t(const std::string& actorId)> vyreCoins;
  std::function<bool(const std::string& actorId, const InsertionOrderedMap<int64_t, int64_t>& cart,
                     const std::string& vendorId)>
      canFitCart;
};

// A host's answers in place of the world's; each `adjust` edits the world's
// ports.
class WorldPortOverrides {
 public:
  virtual ~WorldPortOverrides() = default;
  // The ground the loot rules see, given the world's own store.
  virtual const items::GroundLootStore& lootStore(const items::GroundLootStore& world) { return world; }
  virtual void adjust(QuestAuthorityPorts&) {}
  virtual void adjust(ShopAuthorityPorts&) {}
  // The economy's answers in place of the world's (none: the world's).
  virtual const EconomyWorld* economy() const { return nullptr; }
};

}  // namespace vorthune
