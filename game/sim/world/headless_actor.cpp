#include "sim/world/headless_actor.h"

#include <algorithm>

#include "core/rng.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"

namespace vorthune {

namespace combat_timers {

namespace {
double countDown(double remaining, double dt, double bound) {
  if (!(remaining > 0)) return 0;
  const double step = dt > 0 ? dt : 0;
  return std::clamp(remaining - step, 0.0, bound);
}
}  // namespace

double tickFightStatus(double remaining, double dt) { return countDown(remaining, dt, kFightStatusMax); }
double tickCombatStatus(double remaining, double dt) { return countDown(remaining, dt, kCombatStatusMax); }
double tickStunProtection(double remaining, double dt) { return countDown(remaining, dt, kStunProtectionMax); }

double armStunProtection(double stunSeconds, double bonusSeconds) {
  return std::clamp(std::max(stunSeconds, 0.0) + 4 + std::max(bonusSeconds, 0.0), 0.0, kStunProtectionMax);
}

CombatStatusStep stepCombatStatus(bool alive, bool wasTargeting, bool targetedNow, double dt, double remaining) {
  if (!alive) return {remaining > 0 || wasTargeting, false, 0.0};
  if (targetedNow) return {!wasTargeting || remaining < kCombatStatusMax, true, kCombatStatusMax};
  if (!(remaining > 0) && !wasTargeting) return {false, false, 0.0};
  const double next = tickCombatStatus(remaining, dt);
  return {wasTargeting || !(next > 0), false, next};
}

double reduceCrowdControlSeconds(double seconds, double percent) {
  if (!(seconds > 0) || !(percent > 0)) return seconds;
  return seconds * (100 - std::clamp(percent, 0.0, 75.0)) / 100;
}

}  // namespace combat_timers

std::string HeadlessInventoryEntry::newInstanceId(Rng& rng) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "itm_";
  out.reserve(36);
  for (int half = 0; half < 2; ++half) {
    uint64_t bits = rng.nextU64();
    for (int i = 0; i < 16; ++i) {
      out.push_back(kHex[bits & 0xF]);
      bits >>= 4;
    }
  }
  return out;
}

HeadlessInventoryEntry HeadlessInventoryEntry::instantiate(int64_t itemClassId, const Init& options, Rng& rng) {
  HeadlessInventoryEntry e;
  e.itemClassId = itemClassId;
  e.count = options.count;
  e.enhanceLevel = options.enhanceLevel;
  e.materialTier = options.materialTier;
  e.wearRemainingSeconds = options.wearRemainingSeconds;
  e.attackElement = options.attackElement;
  e.boundPlayerName = options.boundPlayerName;
  e.craft = options.craft;
  e.itemInstanceId = options.itemInstanceId ? *options.itemInstanceId : newInstanceId(rng);
  return e;
}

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
      storyFlags(std::move(options.storyFlags)) {
  discoveredTeleportStoneIds.add(kStartStoneId);
  for (const auto& stone : options.discoveredTeleportStoneIds) discoveredTeleportStoneIds.add(stone);
  const LevelCurve& curve = options.levelCurve ? *options.levelCurve : characterLevelCurve();
  mana = CharacterProgress::maxManaFor(hunterClassId, curve.levelFor(experience), skillPoints);
  maxMana = mana;
}

std::shared_ptr<const SkillLoadout> HeadlessActor::skills() const {
  return SkillTrees::loadout(hunterClassId, skillPoints);
}

int64_t HeadlessActor::inventorySize() const {
  static constexpr int64_t kTiers[] = {35, 45, 55, 65, 75, 85, 95, 105};
  int64_t size = kBaseInventorySize;
  for (int64_t tier : kTiers) {
    if (!storyFlags.isTrue("backpack.slots." + std::to_string(tier))) break;
    size = tier;
  }
  return size;
}

FightStatusReport HeadlessActor::armFightStatus(bool lethal) {
  const double armed = lethal ? combat_timers::kFightStatusMax : combat_timers::kFightStatusAttack;
  fightStatusRemaining = std::max(fightStatusRemaining, armed);
  return {id, fightStatusRemaining};
}

FightStatusReport HeadlessActor::clearFightStatus() {
  fightStatusRemaining = 0;
  return {id, 0};
}

std::optional<FightStatusReport> HeadlessActor::tickFightStatus(double stepSeconds) {
  if (!(fightStatusRemaining > 0)) return std::nullopt;
  fightStatusRemaining = combat_timers::tickFightStatus(fightStatusRemaining, stepSeconds);
  if (fightStatusRemaining > 0) return std::nullopt;
  return FightStatusReport{id, 0};
}

std::optional<CombatStatusReport> HeadlessActor::applyCombatStatusStep(bool targetedNow,
                                                                       const std::vector<int64_t>& targeterIds,
                                                                       double stepSeconds) {
  const auto step = combat_timers::stepCombatStatus(alive(), monstersTargeting, targetedNow, stepSeconds,
                                                    combatStatusRemaining);
  monstersTargeting = step.monstersTargeting;
  combatStatusRemaining = step.remainingSeconds;
  if (!step.changed) return std::nullopt;
  return CombatStatusReport{id, step.remainingSeconds, step.monstersTargeting,
                            step.monstersTargeting ? targeterIds : std::vector<int64_t>{}};
}

double HeadlessActor::applySnare(double seconds, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0)) return 0;
  const double cut = combat_timers::reduceCrowdControlSeconds(seconds, mods.crowdControlReductionPercent);
  if (!(cut > 0)) return 0;
  snareRemaining = std::max(snareRemaining, cut);
  return snareRemaining;
}

void HeadlessActor::applySlow(double seconds, double factor, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0)) return;
  const double cut = combat_timers::reduceCrowdControlSeconds(seconds, mods.crowdControlReductionPercent);
  slowRemaining = std::max(slowRemaining, cut);
  // A NaN factor is no slow at all rather than a poisoned speed.
  const double f = factor == factor ? std::clamp(factor, 0.0, 1.0) : 1.0;
  slowFactor = std::min(slowFactor, f);
}

bool HeadlessActor::applyShardIceSlow(double factor, const CrowdControlModifiers& mods) {
  if (!alive()) return false;
  const double f = factor == factor ? std::clamp(factor, 0.0, 1.0) : 1.0;
  if (iceShardSlowRemaining > 0 && f > iceShardSlowFactor) return false;
  iceShardSlowFactor = f;
  iceShardSlowRemaining = combat_timers::reduceCrowdControlSeconds(2.0, mods.crowdControlReductionPercent);
  return true;
}

bool HeadlessActor::applyIncomingStun(bool pvp, double seconds, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0)) return false;
  if (pvp && stunProtectionRemaining > 0) return false;
  double cut = seconds;
  if (mods.skillStunReductionPercent > 0) cut *= 1 - std::clamp(mods.skillStunReductionPercent, 0.0, 100.0) / 100;
  cut = combat_timers::reduceCrowdControlSeconds(cut, mods.crowdControlReductionPercent);
  if (!(cut > 0)) return false;
  stunnedSeconds = std::max(stunnedSeconds, cut);
  if (pvp) stunProtectionRemaining = combat_timers::armStunProtection(stunnedSeconds, mods.stunProtectionBonusSeconds);
  stopLifeDrain();
  stopConsumeSoul();
  return true;
}

double HeadlessActor::applyIncomingFreeze(double seconds, const CrowdControlModifiers& mods) {
  if (!alive() || !(seconds > 0) || stunProtectionRemaining > 0) return 0;
  const double cut = combat_timers::reduceCrowdControlSeconds(seconds, mods.crowdControlReductionPercent);
  if (!(cut > 0)) return 0;
  freezeRemaining = cut;
  stunProtectionRemaining = combat_timers::armStunProtection(cut, mods.stunProtectionBonusSeconds);
  return cut;
}

std::optional<StunProtectionReport> HeadlessActor::tickStunProtection(double stepSeconds) {
  if (!(stunProtectionRemaining > 0)) return std::nullopt;
  stunProtectionRemaining = combat_timers::tickStunProtection(stunProtectionRemaining, stepSeconds);
  if (stunProtectionRemaining > 0) return std::nullopt;
  return StunProtectionReport{id, 0};
}

void HeadlessActor::clearCrowdControl() {
  freezeRemaining = 0;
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

}  // namespace vorthune
