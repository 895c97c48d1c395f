#pragma once
// Rewards for the members of a completed dungeon instance: bonus experience,
// one item from the class's reward pool and, by chance, a bonus gem.
#include <cstdint>
#include <functional>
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

struct CompletionRewardPorts {
  std::function<std::optional<ItemActorRef>(const std::string& actorId)> actor;
  std::function<ElementProgression(const std::string& actorId)> progression;
  // Grants base experience through the world's rules; the experience gained.
  std::function<int64_t(const std::string& actorId, int64_t baseExperience)> grantExperience;
  // Fresh random sources by default; tests script them.
  std::function<double()> nextReal;
  std::function<int64_t(int64_t bound)> nextInt;
};

struct DungeonCompletionRewardAuthority {
  static std::vector<CompletionOutcome> grant(const std::string& classId, const std::vector<std::string>& actorIds,
                                              const CompletionRewardPorts& ports);
};

}  // namespace vorthune::items
