#pragma once
// What the quests ask of the forge: whether a forged item counts for a
// craft quest, and which pattern recipe taking one hands over. A world puts
// the forge's answers in force; while none are, no recipe is known, so a
// craft quest cannot be taken and no craft counts.
#include <cstdint>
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

// The forge's answers; every world that has a forge gives the same ones.
class ForgeCraftQuestRules {
 public:
  virtual ~ForgeCraftQuestRules() = default;
  // None for a recipe the forge does not know.
  virtual std::optional<ForgeRecipeFacts> recipeFacts(int64_t recipeItemId) const = 0;
  // The pattern that fits the actor's hunter class and equipped gear.
  virtual ForgeQuestRecipe patternRecipeFor(const HeadlessDungeonState& world, const std::string& actorId,
                                            const QuestBalanceEntry& quest) const = 0;
};

struct ForgeCraftQuestPort {
  const ForgeCraftQuestRules* forge = nullptr;  // none: no forge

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
