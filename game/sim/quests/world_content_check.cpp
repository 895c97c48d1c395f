/*
 * Checks the references between floors, quests, NPCs, creatures and items before the world relies
 * on them. The known floor ids and creature class names are collected first, then stairs and
 * quests are checked against them and the catalogues. The search stops at the first gap, and the
 * throwing variant turns that description into an exception.
 */
#include "sim/quests/world_content_check.h"

#include <set>
#include <stdexcept>

#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

std::optional<std::string> WorldContentCheck::firstProblem(const std::vector<DungeonFloor>& floors) {
  // Collected in full before any stair is checked, since a stair may lead to a floor later in the
  // list. The map pins use the same set.
  std::set<int64_t> floorIds;
  for (const DungeonFloor& f : floors) floorIds.insert(f.id);
  for (const DungeonFloor& f : floors)
    for (const DungeonStair& s : f.stairs)
      if (!floorIds.count(s.toFloor))
        return "Floor " + std::to_string(f.id) + " (" + f.name + ") has a stair at (" + std::to_string(s.x) + ", " +
               std::to_string(s.y) + ") to a missing floor: " + std::to_string(s.toFloor);

  // Quests name creatures by class name while the balance table is keyed by id, hence this set.
  std::set<std::string> classNames;
  for (const auto& [id, c] : CreatureBalanceData::byId()) classNames.insert(c.className);
  for (const auto& [id, q] : QuestCatalog::byId()) {
    const std::string row = "Quest " + id + " names a missing ";
    std::vector<std::string> npcs = q.talkTargetNpcIds();
    // The giver goes in front, so it is reported before a missing talk target.
    npcs.insert(npcs.begin(), q.giver);
    for (const std::string& npc : npcs)
      if (!NpcCatalog::byId(npc)) return row + "NPC: " + npc;
    for (const std::string& name : q.targetClassNames)
      if (!classNames.count(name)) return row + "creature: " + name;
    // Gathers fixed rewards, reward stacks, collect lines and the optional quest item, so one
    // lookup loop covers them all.
    std::vector<int64_t> items = q.rewardItemIds;
    for (const QuestRewardStack& s : q.rewardStacks) items.push_back(s.itemClassId);
    for (const QuestRewardStack& s : q.collectLines()) items.push_back(s.itemClassId);
    if (q.questItemId) items.push_back(*q.questItemId);
    for (int64_t item : items)
      if (!ItemBalanceData::entryFor(item)) return row + "item: " + std::to_string(item);
    for (const QuestMapPoint& p : q.mapMarkers)
      if (!floorIds.count(p.floorId)) return row + "floor: " + std::to_string(p.floorId);
  }
  return std::nullopt;
}

void WorldContentCheck::require(const std::vector<DungeonFloor>& floors) {
  if (std::optional<std::string> problem = firstProblem(floors)) throw std::runtime_error(*problem);
}

}  // namespace vorthune
