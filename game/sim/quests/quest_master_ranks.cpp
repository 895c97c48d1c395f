/*
 * Ranks a player with one quest master by testing the conditions from the lowest rank upwards and
 * returning at the first that stops the climb.
 */
#include "sim/quests/quest_master_ranks.h"

#include <algorithm>

namespace vorthune {

std::vector<const QuestBalanceEntry*> QuestMasterRanks::bandContracts(const QuestMasterEntry& master) {
  std::vector<const QuestBalanceEntry*> out;
  for (const auto& [id, q] : QuestCatalog::byId())
    if (q.board == QuestBoard::quest && q.giver == master.npcId) out.push_back(&q);
  return out;
}

QuestMasterRank QuestMasterRanks::of(const QuestMasterEntry& master, const QuestLog& log, const StoryFlagTest& flag) {
  if (!quest_rules::completedIn(log, master.introQuestId) && !(flag && flag(master.metFlag())))
    return QuestMasterRank::stranger;
  int64_t contracts = 0, completed = 0;
  for (const QuestBalanceEntry* q : bandContracts(master)) {
    // The intro quest has already had its say, so it must not count towards the half as well.
    if (q->id == master.introQuestId) continue;
    ++contracts;
    completed += quest_rules::completedIn(log, q->id);
  }
  // Doubling avoids rounding the half: of 5 contracts, 2 done gives 4 < 5 and stays met, while 3
  // gives 6 and passes. A master without other contracts stops at met.
  if (contracts == 0 || 2 * completed < contracts) return QuestMasterRank::met;
  const bool finals = std::all_of(master.finalContracts.begin(), master.finalContracts.end(),
                                  [&](const std::string& id) { return quest_rules::completedIn(log, id); });
  if (quest_rules::completedIn(log, master.oathQuestId) && finals) return QuestMasterRank::sworn;
  return QuestMasterRank::trusted;
}

}  // namespace vorthune
