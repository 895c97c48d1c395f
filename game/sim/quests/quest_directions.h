#pragma once
// "Where do I go?": a giver reminds the player of the quests it gave that
// are still under way. The answer and its nodes are made from the graph,
// the catalogue and the player's story each time; nothing is stored.
#include <optional>
#include <string>
#include <vector>

#include "sim/quests/dialogue_catalog.h"

namespace vorthune {

struct QuestDirections {
  // Node ids of this form are the direction nodes: "where:" + index.
  static constexpr const char* kNodePrefix = "where:";

  // The player's quests from the NPC still under way, story quests first,
  // then tasks, then side quests, each board by id; blank descriptions left out.
  static std::vector<const QuestBalanceEntry*> pending(const std::string& npcId, const StoryContext& c);
  // The node's visible answers, with "Where do I go?" before the first
  // answer that opens the quest board while the NPC has pending quests.
  static std::vector<DialogueChoice> choicesWithAsk(const DialogueNode& node, const std::string& npcId,
                                                    const StoryContext& c);
  // The direction node of an id "where:<index>", or none.
  static std::optional<DialogueNode> node(const std::string& nodeId, const std::string& npcId,
                                          const StoryContext& c);
};

}  // namespace vorthune
