/*
 * Connects the simulation step to the build rules: each method passes its question on to the
 * authority that knows the answer and returns that authority's events or numbers. Intents are
 * sorted by kind, and a kind not handled here gives an empty event list. The neighbour methods
 * share one piece of state, the world remembered by the latest sheet rebuild.
 */
#include "sim/build/build_step_rules.h"

#include "sim/build/build_authorities.h"
#include "sim/build/combat_sheet_authority.h"
#include "sim/build/elemental_shards.h"
#include "sim/build/enhance_authority.h"
#include "sim/build/gear_defense.h"
#include "sim/build/unique_item_rules.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents StepBuildRulesFromBuild::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  // The kind alone decides which type the intent is cast to, and static_cast does not check it. A
  // new case must pair the kind with its own intent class, or the authority would read the wrong
  // fields.
  switch (intent.kind()) {
    case SimIntentKind::allocateSkillPoint:
      return SkillTreeAuthority::allocate(static_cast<const AllocateSkillPointIntent&>(intent), world);
    case SimIntentKind::resetSkillTree:
      return SkillTreeAuthority::reset(static_cast<const ResetSkillTreeIntent&>(intent), world);
    case SimIntentKind::useUnlearningTome:
      return SkillTreeAuthority::useTome(static_cast<const UseUnlearningTomeIntent&>(intent), world);
    case SimIntentKind::reincarnate:
      return ReincarnationAuthority::reincarnate(static_cast<const ReincarnateIntent&>(intent), world);
    default: return {};
  }
}

std::map<std::string, int64_t> StepBuildRulesFromBuild::splitKillExperience(
    int64_t baseExperience, const std::vector<std::pair<std::string, int64_t>>& damage, const std::string& killerId) {
  return EconomyAuthority::splitKillExperience(baseExperience, damage, killerId);
}

// Works out the gain and reports it as an event; the actor's experience is not changed in this
// method. An unknown actor, or an economy that gives no amount, yields no event. The event carries
// both the base and the gained amount.
SimEvents StepBuildRulesFromBuild::applyGrantExperience(const GrantExperienceIntent& intent,
                                                        HeadlessDungeonState& world) {
  if (!world.actorState(intent.actorId)) return {};
  const auto gained = economyFor(world).grantedExperience(intent.actorId, intent.baseExperience);
  if (!gained) return {};
  ExperienceGrantedEvent e;
  e.actorId = intent.actorId;
  e.baseExperience = intent.baseExperience;
  e.gainedExperience = *gained;
  return {makeEvent(std::move(e))};
}

SimEvents StepBuildRulesFromBuild::skillTreeSyncEvent(HeadlessDungeonState&, const HeadlessActor& actor) {
  return {SkillTreeAuthority::syncEvent(actor)};
}

// Handles one kind and answers others with no events. The world's own random source is handed over
// for the enhancement.
SimEvents StepForgeRulesFromBuild::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  if (intent.kind() != SimIntentKind::enhanceItem) return {};
  return EnhanceAuthority::applyEnhanceItem(static_cast<const EnhanceItemIntent&>(intent), world, world.random);
}

void BuildWorldNeighbours::rebuildCombatSheet(HeadlessDungeonState& world, HeadlessActor& actor) {
  // The address is kept for combatStateEventFor, which gets no world of its own. The world must
  // therefore still exist when that is called.
  _world = &world;
  CombatSheetAuthority::applyToActor(actor, world);
}

// Describes the actor against the world of the latest rebuildCombatSheet call, whichever actor
// that call was for, so a rebuild in the right world has to come first.
SimEventPtr BuildWorldNeighbours::combatStateEventFor(const HeadlessActor& actor) const {
  return makeEvent(CombatSheetAuthority::combatStateEventFor(actor, _world));
}

double BuildWorldNeighbours::earthShardHealingReceivedPercent(const HeadlessActor& actor) const {
  return ShardEffects::earthHealingReceivedPercent(actor);
}

double BuildWorldNeighbours::uniqueHealingReceivedPercent(const HeadlessActor& actor) const {
  return UniqueItemRules::healingReceivedPercentForActor(actor);
}

int64_t BuildWorldNeighbours::levelCapFor(int64_t rebirths) const { return LevelCapRules::capFor(rebirths); }

void BuildWorldNeighbours::refillVitalsToClassCap(HeadlessActor& actor) const {
  GearVitals::refillActorVitalsToClassCap(actor);
}

}  // namespace vorthune
