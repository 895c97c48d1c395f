/*
 * Passes the quest work of a simulation step to the authority that handles it: player intents by
 * their kind, kills, and the NPC tick. Intents and ticks first make sure the NPC roster is
 * registered. A QuestAuthority is built for each call from the world's ports and random source, so
 * lasting state has to live in the world.
 */
#include "sim/quests/quest_step_rules.h"

#include "sim/npcs/npc_authority.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/story_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {
// A world registers the roster the first time its quest rules run.
void registerNpcs(HeadlessDungeonState& w) {
  // An empty roster is the only sign that registration is due, so the call can be repeated at
  // every intent and tick.
  if (w.npcs.empty()) NpcAuthority::ensureCatalogRegistered(w);
}
}  // namespace

SimEvents StepQuestRulesFromQuests::apply(const SimIntent& intent, HeadlessDungeonState& w) {
  registerNpcs(w);
  // The kind alone justifies the static casts below, which are not checked at run time; a new case
  // must cast to the class that reports that kind.
  switch (intent.kind()) {
    case SimIntentKind::interactNpc:
      return NpcAuthority::applyInteract(static_cast<const InteractNpcIntent&>(intent), w);
    case SimIntentKind::storyChoice:
      return StoryAuthority::applyChoice(static_cast<const StoryChoiceIntent&>(intent), w);
    case SimIntentKind::acceptQuest:
      return QuestAuthority(w.questAuthorityPorts(), &w, w.random)
          .applyAcceptQuest(static_cast<const AcceptQuestIntent&>(intent));
    case SimIntentKind::cancelQuest:
      return QuestAuthority(w.questAuthorityPorts(), &w, w.random)
          .applyCancelQuest(static_cast<const CancelQuestIntent&>(intent));
    case SimIntentKind::turnInQuest:
      return QuestAuthority(w.questAuthorityPorts(), &w, w.random)
          .applyTurnInQuest(static_cast<const TurnInQuestIntent&>(intent));
    default:
      return {};
  }
}

SimEvents StepQuestRulesFromQuests::noteKill(HeadlessDungeonState& w, const std::string& actorId, int64_t spriteId,
                                             const std::optional<std::string>& pocketId) {
  return QuestAuthority(w.questAuthorityPorts(), &w, w.random).noteKill(actorId, spriteId, pocketId);
}

SimEvents StepQuestRulesFromQuests::tickNpcs(HeadlessDungeonState& w, double dt) {
  registerNpcs(w);
  return NpcAuthority::tick(w, dt);
}

}  // namespace vorthune
