#pragma once
// How far a player has earned a quest master's trust, from its quest log and
// story flags; computed on demand, nothing kept.
#include <string>
#include <vector>

#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/waygate_authority.h"

namespace vorthune {

struct QuestMasterRanks {
  // The master's quests on the quest board, in catalogue order.
  static std::vector<const QuestBalanceEntry*> bandContracts(const QuestMasterEntry& master);
  // Stranger until the intro quest or the met flag; met below half of the
  // band's other quests; sworn with the oath and both final contracts;
  // else trusted.
  static QuestMasterRank of(const QuestMasterEntry& master, const QuestLog& log, const StoryFlagTest& flag);
};

}  // namespace vorthune
