#pragma once
// What a chosen dialogue answer does in the world: story flags and the side
// choice, talk and delivery objectives, moving house, travel, backpack
// pockets and rest. Only answers with effects reach it, and only from a
// player holding an open grant of the NPC, on a node the conversation can
// reach now.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;

struct StoryAuthority {
  static std::vector<SimEventPtr> applyChoice(const StoryChoiceIntent& intent, HeadlessDungeonState& w);
  // A player walked up to a sign that carries a lore id: the lore flag, the
  // investigations it advances and the item some signs take; in place of the
  // sign's own read notice.
  static std::vector<SimEventPtr> onLoreApproached(HeadlessDungeonState& w, const std::string& actorId,
                                                   const std::string& loreId);
  // The flags finishing the quest implies (signs read, NPCs spoken to, the
  // flags of the answers that complete it), first seen first.
  static std::vector<std::string> objectiveFlags(const QuestBalanceEntry& q);
  static StoryContext contextFor(const HeadlessDungeonState& w, const HeadlessActor& actor);
  static std::string talkedFlag(const std::string& questId, const std::string& npcId) {
    return "talk." + questId + "." + npcId;
  }
  static std::string loreFlag(const std::string& loreId) { return "lore." + loreId; }
  // Investigate and multi-talk progress kept in flags; none for other quests.
  static std::optional<int64_t> flagTrackedObjectiveProgress(const QuestBalanceEntry& q,
                                                             const std::function<bool(const std::string&)>& flag);
};

}  // namespace vorthune
