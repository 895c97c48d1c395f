/*
 * Builds one player's record from its options and applies the rules for its status timers. A
 * caller arms or steps a timer, and the result tells it what to announce: a report, an empty
 * optional when there is no news, or for crowd control the seconds or a yes/no. Crowd control
 * passes through the actor's reductions before it touches a timer, and a dead actor takes none.
 * Stun and freeze share one protection timer, and a stun that lands also ends the actor's
 * channels.
 */
#include "sim/world/headless_actor.h"

#include "sim/items/bag_rules.h"

#include <algorithm>

#include "sim/items/equip_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

// Most options are moved into members here, so the body must read the members (hunterClassId,
// storyFlags) and not the emptied options. An absent look, outfit or forge set becomes an empty
// default.
HeadlessActor::HeadlessActor(std::string actorId, int64_t floor, double x, double y, HeadlessActorOptions options)
    : id(std::move(actorId)),
      name(std::move(options.name)),
      accountId(std::move(options.accountId)),
      floorId(floor),
      worldX(x),
      worldY(y),
      gold(options.gold),
      experience(options.experience),
      hunterClassId(std::move(options.hunterClassId)),
      hunterRankId(std::move(options.hunterRankId)),
      pvpEnabled(options.pvpEnabled),
      storyFlags(std::move(options.storyFlags)),
      arenaLastMatchAt(options.arenaLastMatchAt),
      activityStartedAtByGiver(std::move(options.activityStartedAtByGiver)),
      lastPlayerAttackAt(options.lastPlayerAttackAt),
      lastPlayerKillAt(options.lastPlayerKillAt),
      passiveCooldownReadyAt(std::move(options.passiveCooldownReadyAt)),
      pvpWeeklyKills(std::move(options.pvpWeeklyKills)),
      capturedSummonCreatureId(options.capturedSummonCreatureId),
      appearance(options.appearance ? std::move(*options.appearance) : CharacterPieceAppearance{}),
      outfitProgress(options.outfitProgress ? std::move(*options.outfitProgress) : OutfitProgress{}),
      forgeCodex(options.forgeCodex ? std::move(*options.forgeCodex) : std::set<int64_t>{}),
      forgeSkins(options.forgeSkins ? std::move(*options.forgeSkins) : std::set<int64_t>{}),
      hotbarItemIds(items::HotbarAuthority::defaultSlots()),
      questLog(std::move(options.questLog)),
      zezavuTaskStartTimes(std::move(options.zezavuTaskStartTimes)) {
  if (options.combatSkills) combatSkills = std::move(*options.combatSkills);
  // Added before the saved stones, so the start stone is known even to a new character and comes
  // first in insertion order.
  discoveredTeleportStoneIds.add(kStartStoneId);
  for (const auto& stone : options.discoveredTeleportStoneIds) discoveredTeleportStoneIds.add(stone);
  const LevelCurve& curve = options.levelCurve ? *options.levelCurve : characterLevelCurve();
  // Needs hunterClassId and experience, which are set by now; skillPoints is still empty, so
  // points restored later are not in this maximum. The actor starts with full mana.
  mana = CharacterProgress::maxManaFor(hunterClassId, curve.levelFor(experience), skillPoints);
  maxMana = mana;
}

const std::shared_ptr<const SkillLoadout>& HeadlessActor::skills() const {
  return SkillTrees::heldLoadout(hunterClassId, skillPoints);
}

// The story flags decide the bag size; without an upgrade in them it is 25.
int64_t HeadlessActor::inventorySize() const {
  return items::BackpackUpgrade::upgradedSize(storyFlags).value_or(kBaseInventorySize);
}

FightStatusReport HeadlessActor::armFightStatus(bool lethal) {
  const double armed = lethal ? FightStatusAuthority::kMaxSeconds : FightStatusAuthority::kAttackSeconds;
  // A shorter status never cuts a longer one: a plain attack during a lethal status leaves the
  // time as it is.
  fightStatusRemaining = std::max(fightStatusRemaining, armed);
  return {id, fightStatusRemaining};
}

FightStatusReport HeadlessActor::clearFightStatus() {
  fightStatusRemaining = 0;
  return {id, 0};
}

// Reports only on the step that brings the timer to zero, so the end is announced once; an idle or
// still running timer gives nothing.
std::optional<FightStatusReport> HeadlessActor::tickFightStatus(double stepSeconds) {
  if (!(fightStatusRemaining > 0)) return std::nullopt;
  fightStatusRemaining = FightStatusAuthority::tickRemaining(fightStatusRemaining, stepSeconds);
  if (fightStatusRemaining > 0) return std::nullopt;
  return FightStatusReport{id, 0};
}

std::optional<CombatStatusReport> HeadlessActor::applyCombatStatusStep(bool targetedNow,
                                                                       const std::vector<int64_t>& targeterIds,
                                                                       double stepSeconds) {
  // The step compares with the stored flag and time, so both are written back even when nothing is
  // reported.
  const auto step = CombatStatusAuthority::step(alive(), monstersTargeting, targetedNow, stepSeconds,
                                                    combatStatusRemaining);
  monstersTargeting = step.monstersTargeting;
  combatStatusRemaining = step.remainingSeconds;
  if (!step.changed) return std::nullopt;
  return CombatStatusReport{id, step.remainingSeconds, step.monstersTargeting,
                            step.monstersTargeting ? targeterIds : std::vector<int64_t>{}};
}

// Returns the whole time left, not the part just added: with 3 s left, a new 2 s snare returns 3.
// Zero means nothing was applied.
double HeadlessActor::applySnare(double seconds, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0)) return 0;
  const double cut = StunResistance::reduceCrowdControlSeconds(seconds, mods.crowdControlReductionPercent);
  if (!(cut > 0)) return 0;
  snareRemaining = std::max(snareRemaining, cut);
  return snareRemaining;
}

void HeadlessActor::applySlow(double seconds, double factor, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0)) return;
  const double cut = StunResistance::reduceCrowdControlSeconds(seconds, mods.crowdControlReductionPercent);
  slowRemaining = std::max(slowRemaining, cut);
  // A NaN factor is no slow at all rather than a poisoned speed.
  const double f = factor == factor ? std::clamp(factor, 0.0, 1.0) : 1.0;
  slowFactor = std::min(slowFactor, f);
}

bool HeadlessActor::applyShardIceSlow(double factor, const CrowdControlModifiers& mods) {
  if (!alive()) return false;
  const double f = factor == factor ? std::clamp(factor, 0.0, 1.0) : 1.0;
  // While a slow runs, only an equal or stronger one (lower factor) replaces it: 0.7 is refused
  // over 0.5, and a second 0.5 restarts the time.
  if (iceShardSlowRemaining > 0 && f > iceShardSlowFactor) return false;
  iceShardSlowFactor = f;
  iceShardSlowRemaining = StunResistance::reduceCrowdControlSeconds(2.0, mods.crowdControlReductionPercent);
  return true;
}

bool HeadlessActor::applyIncomingStun(bool pvp, double seconds, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0)) return false;
  // Protection stops only PvP stuns; other stuns land in spite of it.
  if (pvp && stunProtectionRemaining > 0) return false;
  const double cut =
      StunResistance::reduceSeconds(seconds, mods.skillStunReductionPercent, mods.crowdControlReductionPercent);
  if (!(cut > 0)) return false;
  stunnedSeconds = std::max(stunnedSeconds, cut);
  // Armed from the merged stun time, so a short stun landing in a longer one still counts the
  // longer.
  if (pvp)
    stunProtectionRemaining = StunProtectionAuthority::armRemaining(stunnedSeconds, mods.stunProtectionBonusSeconds);
  stopLifeDrain();
  stopConsumeSoul();
  return true;
}

double HeadlessActor::applyIncomingFreeze(double seconds, const CrowdControlModifiers& mods) {
  // Unlike a stun, a freeze from any source is refused under protection, and it arms protection
  // itself, so freezes cannot follow each other directly.
  if (!alive() || !(seconds > 0) || stunProtectionRemaining > 0) return 0;
  const double cut = StunResistance::reduceCrowdControlSeconds(seconds, mods.crowdControlReductionPercent);
  if (!(cut > 0)) return 0;
  freezeRemainingSeconds = cut;
  stunProtectionRemaining = StunProtectionAuthority::armRemaining(cut, mods.stunProtectionBonusSeconds);
  return cut;
}

std::optional<StunProtectionReport> HeadlessActor::tickStunProtection(double stepSeconds) {
  if (!(stunProtectionRemaining > 0)) return std::nullopt;
  stunProtectionRemaining = StunProtectionAuthority::tickRemaining(stunProtectionRemaining, stepSeconds);
  if (stunProtectionRemaining > 0) return std::nullopt;
  return StunProtectionReport{id, 0};
}

// Slows and stun protection are left running.
void HeadlessActor::clearCrowdControl() {
  freezeRemainingSeconds = 0;
  stunnedSeconds = 0;
  snareRemaining = 0;
}

void HeadlessActor::stopLifeDrain() {
  lifeDrainTargetActorId.reset();
  lifeDrainTargetEntityId.reset();
  lifeDrainElapsed = 0;
  lifeDrainTickAccumulator = 0;
}

void HeadlessActor::stopConsumeSoul() {
  consumeSoulTargetEntityId.reset();
  consumeSoulElapsed = 0;
  consumeSoulTickAccumulator = 0;
}

void HeadlessActor::clearStepContact() {
  stepContactRemaining = 0;
  stepFromX.reset();
  stepFromY.reset();
}

// Copies the values as they are now, so restore vitals and place before calling.
SimEventPtr HeadlessActor::revivedEvent() const {
  ActorRevivedEvent e;
  e.actorId = id;
  e.hp = hp;
  e.maxHp = maxHp;
  e.mana = mana;
  e.maxMana = maxMana;
  e.floorId = floorId;
  e.tileX = tileX();
  e.tileY = tileY();
  return makeEvent(std::move(e));
}

}  // namespace vorthune
