#pragma once
// What the quests ask of the forge: whether a forged item counts for a
// craft quest, and which pattern recipe taking one hands over. The forge's
// rules fill the port of a world; while they are missing, no recipe is
// known, so a craft quest cannot be taken and no craft counts.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/ports_in_force.h"

namespace vorthune {

class HeadlessDungeonState;
struct QuestBalanceEntry;

// What a recipe is, as far as a craft quest cares.
struct ForgeRecipeFacts {
  bool basePattern = false;
  int64_t gearGroup = 0;
  std::string craftCategory;  // "weapon", "armor" or "jewelry"
};

// The pattern recipe an accept gives: `refused` when the actor cannot take
// one (absent, or no forge rules), `itemClassId` 0 when there is nothing to
// give (no pattern fits, or it is already known or held).
struct ForgeQuestRecipe {
  bool refused = true;
  int64_t itemClassId = 0;
};

struct ForgeCraftQuestPort {
  std::function<std::optional<ForgeRecipeFacts>(int64_t recipeItemId)> recipeFacts;
  // The pattern that fits the actor's hunter class and equipped gear.
  std::function<ForgeQuestRecipe(const HeadlessDungeonState&, const std::string& actorId, const QuestBalanceEntry&)>
      patternRecipeFor;

  static ForgeCraftQuestPort& current() { return PortsInForce<ForgeCraftQuestPort>::current(); }
  using Scope = PortsInForce<ForgeCraftQuestPort>::Scope;
};

struct ForgeCraftQuest {
  // "craftGroup" through the forge's gear group table; 0 for none.
  static int64_t gearGroupOf(const QuestBalanceEntry& quest);
  // A craft quest, and a base pattern of its gear group and category.
  static bool craftCounts(const QuestBalanceEntry& quest, int64_t recipeItemId);
  // The character's flag that a craft quest gave this pattern once.
  static std::string grantedPatternFlag(int64_t recipeItemId) {
    return "forge_quest_pattern_" + std::to_string(recipeItemId);
  }
  static ForgeQuestRecipe recipeOnAccept(const HeadlessDungeonState& world, const std::string& actorId,
                                         const QuestBalanceEntry& quest);
};

}  // namespace vorthune
