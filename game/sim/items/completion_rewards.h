#pragma once
// Rewards for the members of a completed dungeon instance: bonus experience,
// one item from the class's reward pool and, by chance, a bonus gem.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sim/items/equip_authority.h"
#include "sim/items/gear_tiers.h"

namespace vorthune::items {

struct DungeonRewardGranted {
  std::string actorId;
  std::string classId;
  int64_t gainedExperience = 0;
  std::vector<int64_t> itemClassIds;
  bool operator==(const DungeonRewardGranted&) const = default;
};
using CompletionOutcome = std::variant<DungeonRewardGranted, EquipmentChangedEvent>;

// What the rewards ask of the world: the members' bags and skills, the
// experience rules, and the draws.
class CompletionRewardWorld {
 public:
  virtual ~CompletionRewardWorld() = default;
  virtual std::optional<ItemActorRef> actor(const std::string& actorId) = 0;
  virtual ElementProgression progression(const std::string& actorId) = 0;
  // Grants base experience through the world's rules; the experience gained.
  virtual int64_t grantExperience(const std::string& actorId, int64_t baseExperience) = 0;
  // The draws: the process's unseeded source unless a test scripts them.
  virtual double nextReal();
  virtual int64_t nextInt(int64_t bound);
};

struct DungeonCompletionRewardAuthority {
  static std::vector<CompletionOutcome> grant(const std::string& classId, const std::vector<std::string>& actorIds,
                                              CompletionRewardWorld& world);
};

}  // namespace vorthune::items
