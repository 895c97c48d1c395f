/*
 * Answers craft quest questions by asking the forge rules in force, and gives the refusing answer
 * when there are none.
 */
#include "sim/quests/forge_craft_quest.h"

#include <algorithm>
#include <array>

#include "sim/quests/quest_catalog.h"

namespace vorthune {

// Groups past the table use its last entry: 4 gives 3, and 20 is cut to index 11 and gives 8.
int64_t ForgeCraftQuest::gearGroupOf(const QuestBalanceEntry& quest) {
  static constexpr std::array<int64_t, 12> kGroups{0, 1, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8};
  if (quest.craftGroup <= 0) return 0;
  return kGroups[size_t(std::min<int64_t>(quest.craftGroup, int64_t(kGroups.size()) - 1))];
}

bool ForgeCraftQuest::craftCounts(const QuestBalanceEntry& quest, int64_t recipeItemId) {
  if (quest.objective != QuestObjective::craft || !quest.craftCategory) return false;
  const ForgeCraftQuestRules* forge = ForgeCraftQuestPort::current().forge;
  if (!forge) return false;
  const std::optional<ForgeRecipeFacts> r = forge->recipeFacts(recipeItemId);
  return r && r->basePattern && r->gearGroup == gearGroupOf(quest) && r->craftCategory == *quest.craftCategory;
}

ForgeQuestRecipe ForgeCraftQuest::recipeOnAccept(const HeadlessDungeonState& world, const std::string& actorId,
                                                 const QuestBalanceEntry& quest) {
  const ForgeCraftQuestRules* forge = ForgeCraftQuestPort::current().forge;
  // A default ForgeQuestRecipe has refused set, so having no forge reads as a refusal.
  return forge ? forge->patternRecipeFor(world, actorId, quest) : ForgeQuestRecipe{};
}

}  // namespace vorthune
