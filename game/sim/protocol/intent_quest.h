/*
 * Data records for quests, story choices, NPC talks, Night Reign and arena requests. Each names
 * the acting player in actorId and gets its kind from the base argument; judging whether the
 * quest, NPC or choice exists is left to the handler.
 */
#pragma once
// Quest, story, NPC and activity intents.
#include <cstdint>
#include <string>

#include "sim/protocol/intent.h"

namespace vorthune {

struct AcceptQuestIntent : SimIntentOf<SimIntentKind::acceptQuest> {
  std::string actorId;
  std::string questId;
  VORTHUNE_EQ(AcceptQuestIntent);
};
// Accepting, turning in and cancelling have identical fields, so the kind alone decides what
// happens to the quest.
struct TurnInQuestIntent : SimIntentOf<SimIntentKind::turnInQuest> {
  std::string actorId;
  std::string questId;
  VORTHUNE_EQ(TurnInQuestIntent);
};
struct CancelQuestIntent : SimIntentOf<SimIntentKind::cancelQuest> {
  std::string actorId;
  std::string questId;
  VORTHUNE_EQ(CancelQuestIntent);
};
struct StoryChoiceIntent : SimIntentOf<SimIntentKind::storyChoice> {
  std::string actorId;
  std::string npcId;
  std::string nodeId;
  std::string choiceId;
  // Starts at 1 so that a choice sent without a repeat count still stands for a single one.
  int64_t times = 1;
  VORTHUNE_EQ(StoryChoiceIntent);
};
struct InteractNpcIntent : SimIntentOf<SimIntentKind::interactNpc> {
  std::string actorId;
  std::string npcId;
  std::string requestId;
  VORTHUNE_EQ(InteractNpcIntent);
};
// "kind" on the wire; any text decodes, the quest-master rules judge it.
struct QuestMasterUtilityIntent : SimIntentOf<SimIntentKind::questMasterUtility> {
  std::string actorId;
  std::string npcId;
  std::string utilityKind;
  VORTHUNE_EQ(QuestMasterUtilityIntent);
};
// The kind is named nightReignStatus, without the "Request" of the struct, which matters when
// searching for its handler.
struct RequestNightReignStatusIntent : SimIntentOf<SimIntentKind::nightReignStatus> {
  std::string actorId;
  VORTHUNE_EQ(RequestNightReignStatusIntent);
};
struct NightReignCancelIntent : SimIntentOf<SimIntentKind::nightReignCancel> {
  std::string actorId;
  VORTHUNE_EQ(NightReignCancelIntent);
};
struct NightReignEnlistIntent : SimIntentOf<SimIntentKind::nightReignEnlist> {
  std::string actorId;
  // Index 0 could be a real tier, so the default of -1 keeps an unfilled record from naming one.
  int64_t tierIndex = -1;
  VORTHUNE_EQ(NightReignEnlistIntent);
};
struct StartArenaMatchIntent : SimIntentOf<SimIntentKind::startArenaMatch> {
  std::string actorId;
  VORTHUNE_EQ(StartArenaMatchIntent);
};

}  // namespace vorthune
