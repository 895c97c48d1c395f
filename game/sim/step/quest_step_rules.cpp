/*
 * Routes the quest-family intents of a step, and the kill, craft, death, event and tick calls
 * around it, to the authorities that hold each rule. `apply` picks the authority by the intent's
 * kind; the other entry points forward directly. A `QuestAuthority` is built for one call from the
 * world's ports and random source, so nothing kept inside it outlives that call. The only state
 * the class itself carries is whether the arena clocks stand still. The NPC roster is registered
 * lazily by `apply` or `tickNpcs`, whichever runs first.
 */
#include "sim/step/quest_step_rules.h"

#include "imports/creature_balance.h"
#include "sim/quests/npc_authority.h"
#include "sim/quests/arena_authority.h"
#include "sim/quests/doll_tutorial.h"
#include "sim/quests/heartborn_authority.h"
#include "sim/quests/night_reign_authority.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/quests/story_authority.h"
#include "sim/story_activities.h"
#include "sim/step/waygate_step_world.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// A world registers the roster the first time its quest rules run.
void registerNpcs(HeadlessDungeonState& w) {
  // An empty roster is the sole sign that registration is due, so later calls cost one check. A
  // world that already holds even one NPC doesn't get the catalogue added.
  if (w.npcs.empty()) NpcAuthority::ensureCatalogRegistered(w);
}

// The time comes from the world's own clock and the start times from the actor's map, so a caller
// must have both up to date before asking.
double activityCooldownLeft(const HeadlessDungeonState& w, const HeadlessActor& a, const std::string& giver) {
  return ZezavuActivityCooldown::remainingSecondsForGiver(giver, codec::WireTime::fromEpochMs(w.utcNowMs()),
                                                          a.activityStartedAtByGiver);
}

}  // namespace

// The roster comes before the switch, so the first intent of a fresh world finds it in place
// whatever its kind. The static casts are unchecked: a new case must cast to the type that reports
// exactly that kind.
SimEvents StepQuestRulesFromQuests::apply(const SimIntent& intent, HeadlessDungeonState& w) {
  registerNpcs(w);
  switch (intent.kind()) {
    case SimIntentKind::interactNpc:
      return NpcAuthority::applyInteract(
          static_cast<const InteractNpcIntent&>(intent), w,
          [&w](const HeadlessActor& a, const std::string& giver) { return activityCooldownLeft(w, a, giver); });
    case SimIntentKind::nightReignEnlist:
      return NightReignAuthority::applyEnlist(static_cast<const NightReignEnlistIntent&>(intent), w);
    case SimIntentKind::nightReignCancel:
      return NightReignAuthority::applyCancel(static_cast<const NightReignCancelIntent&>(intent), w);
    case SimIntentKind::nightReignStatus:
      return NightReignAuthority::applyStatusRequest(static_cast<const RequestNightReignStatusIntent&>(intent), w);
    case SimIntentKind::startArenaMatch:
      return ArenaAuthority::applyStart(static_cast<const StartArenaMatchIntent&>(intent), w);
    case SimIntentKind::readChart:
      return HeartbornAuthority::applyReadChart(static_cast<const ReadChartIntent&>(intent), w);
    case SimIntentKind::questMasterUtility:
      return QuestMasterUtilityAuthority::apply(static_cast<const QuestMasterUtilityIntent&>(intent), w);
    case SimIntentKind::dollTutorialDone:
      return DollTutorial::applyDone(static_cast<const DollTutorialDoneIntent&>(intent), w);
    case SimIntentKind::storyChoice:
      return StoryAuthority::applyChoice(static_cast<const StoryChoiceIntent&>(intent), w);
    case SimIntentKind::acceptQuest:
      // The authority is a temporary and is gone when the statement ends; only the returned events
      // and what it wrote through the ports or the world remain.
      return QuestAuthority(w.questAuthorityPorts(), &w, w.random)
          .applyAcceptQuest(static_cast<const AcceptQuestIntent&>(intent));
    case SimIntentKind::cancelQuest:
      return QuestAuthority(w.questAuthorityPorts(), &w, w.random)
          .applyCancelQuest(static_cast<const CancelQuestIntent&>(intent));
    case SimIntentKind::turnInQuest:
      return QuestAuthority(w.questAuthorityPorts(), &w, w.random)
          .applyTurnInQuest(static_cast<const TurnInQuestIntent&>(intent));
    case SimIntentKind::waygateTravel:
      return WaygateStepWorld::apply(static_cast<const WaygateTravelIntent&>(intent), w);
    default:
      // A kind of another family gives an empty list, not an error, so an empty answer doesn't
      // tell the caller whether the intent was handled.
      return {};
  }
}

SimEvents StepQuestRulesFromQuests::noteKill(HeadlessDungeonState& w, const std::string& actorId, int64_t spriteId,
                                             const std::optional<std::string>& pocketId) {
  return QuestAuthority(w.questAuthorityPorts(), &w, w.random).noteKill(actorId, spriteId, pocketId);
}

SimEvents StepQuestRulesFromQuests::noteCraft(HeadlessDungeonState& w, const std::string& actorId,
                                              int64_t recipeItemId) {
  return QuestAuthority(w.questAuthorityPorts(), &w, w.random).noteCraft(actorId, recipeItemId);
}

SimEvents StepQuestRulesFromQuests::noteMonsterDeath(HeadlessDungeonState& w, int64_t spriteId, int64_t floorId,
                                                     int64_t tileX, int64_t tileY,
                                                     const std::vector<std::string>& participants) {
  const std::optional<std::string> cls = CreatureBalanceData::classNameFor(spriteId);
  // Trace drops go by creature class, not by sprite. A sprite without a class in the balance data
  // ends here, before any drop is rolled.
  if (!cls) return {};
  return HeartbornAuthority::rollTraceDrops(*cls, floorId, tileX, tileY, participants, w);
}

SimEvents StepQuestRulesFromQuests::observeEvents(HeadlessDungeonState& w, const SimEvents& events) {
  return DollTutorial::observeEvents(w, events);
}

SimEvents StepQuestRulesFromQuests::syncStart(HeadlessDungeonState& w, const std::string& actorId) {
  return DollTutorial::syncStart(w, actorId);
}

SimEvents StepQuestRulesFromQuests::tickNightReign(HeadlessDungeonState& w, double dt) {
  return NightReignAuthority::tick(w, dt);
}

bool StepQuestRulesFromQuests::arenaHolds(const HeadlessDungeonState& w, const std::string& actorId) const {
  // Derived from the match list at each question, so no flag on the actor has to be kept in step
  // with it.
  return ArenaAuthority::activeMatchFor(w, actorId) != nullptr;
}

bool StepQuestRulesFromQuests::anyArenaMatchRunning(const HeadlessDungeonState& w) const {
  return !w.arenaMatches.empty();
}

SimEvents StepQuestRulesFromQuests::tickArenaMatches(HeadlessDungeonState& w, double dt) {
  // Held clocks still tick, with no time passing: a `dt` of 0.05 goes in as 0.0. Leaving the call
  // out would also stop the part of the tick that doesn't depend on time.
  return ArenaAuthority::tickMatches(w, _arenaClocksHeld ? 0.0 : dt);
}

SimEvents StepQuestRulesFromQuests::tickNpcs(HeadlessDungeonState& w, double dt) {
  // A tick can come before the first intent, and would otherwise run over an empty roster.
  registerNpcs(w);
  return NpcAuthority::tick(w, dt);
}

}  // namespace vorthune
