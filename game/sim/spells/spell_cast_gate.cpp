/*
 * Decides whether an actor may cast a spell, takes the mana and keeps the cooldowns. validate only
 * reads the actor and answers with a refusal, a switch-off or a price; applyPayment then deducts
 * that price and, for most spells, starts the cooldowns. Two kinds of waiting time live on the
 * actor: one per spell id, and one shared lockout that an offensive spell sets. Both are only ever
 * lengthened by a new cast, and validate consults both before it names a price.
 */
#include "sim/spells/spell_cast_gate.h"

#include <algorithm>

#include "core/spell_ids.h"
#include "imports/creature_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_math.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_power_mana.h"
#include "sim/world/headless_actor.h"
#include "sim/spells/summon_capture_flag.h"

namespace vorthune {

namespace spell_gate_detail {

using namespace spell_ids;

// The running flag of a switched effect, or none for a spell without one.
std::optional<bool> toggleFlag(const HeadlessActor& a, int64_t spellId) {
  // Stone skin has no case, so casting it is never taken as a switch-off.
  switch (spellId) {
    case kMagicShield: return a.magicShieldActive;
    case kStalk: return a.stalk;
    case kDenyDeath: return a.denyDeathActive;
    case kPerseverance: return a.perseveranceActive;
    case kExtraction: return a.extractionActive;
    case kDoubleHit: return a.doubleHitActive;
    default: return std::nullopt;
  }
}

// Summon and final trap states come from the caller, as the actor record isn't asked for them.
// Casting haste while strong haste runs is not a switch-off: it goes on to the normal checks and
// is paid.
bool switchesOff(const HeadlessActor& a, bool hasSummon, int64_t spellId, bool hasActiveFinalTrap) {
  if (spellId == kConjureSummon) return hasSummon;
  if (spellId == kHaste || spellId == kStrongHaste) return a.hasteSpellId == spellId;
  if (spellId == kFinalTrap) return hasActiveFinalTrap;
  return toggleFlag(a, spellId).value_or(false);
}

bool isOffensive(int64_t spellId) { return SpellBalanceData::offensiveKindFor(spellId).has_value(); }

// Without unique rules the ability list is empty, so costs are worked out with no item abilities.
std::vector<AbilityRef> abilitiesOf(const SpellUniqueRules* uniques, const HeadlessActor& a) {
  return uniques ? uniques->equippedAbilities(a) : std::vector<AbilityRef>{};
}

}  // namespace spell_gate_detail

int64_t SpellCastGate::scaleForActor(int64_t spellId, int64_t cost, const HeadlessActor& caster,
                                     const SpellUniqueRules* uniques) {
  return SpellPowerMana::scale(spellId, cost, spell_gate_detail::abilitiesOf(uniques, caster));
}

// The level is derived from experience at each call, so the price follows a level gain at once.
int64_t SpellCastGate::castCostForActor(int64_t spellId, int64_t fallbackCost, const HeadlessActor& caster,
                                        const SpellUniqueRules* uniques) {
  const int64_t level = CharacterProgress::levelFromExperience(caster.experience);
  return SpellPowerMana::castCost(spellId, fallbackCost, level, spell_gate_detail::abilitiesOf(uniques, caster));
}

// The first failing check names the reason, so the order decides what the player is told: a dead
// and stunned actor gets "dead".
SpellCastGateResult SpellCastGate::validate(const HeadlessActor& a, bool hasSummon, int64_t spellId,
                                            bool hasActiveFinalTrap, const SpellUniqueRules* uniques) {
  using R = SpellCastGateResult;
  if (a.hp < 1) return R::rejected("dead");
  if (a.stunnedSeconds > 0) return R::rejected("stunned");
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(spellId);
  if (!entry) return R::rejected("unknown");
  if (NightReignSpellGate::blocksLightSpell(a.floorId, spellId)) return R::rejected("night_reign_darkness");
  if (!SpellAccess::spellVisibleForClassId(a.hunterClassId, spellId)) return R::rejected("class");
  // A summon needs a captured creature, the story flag and a known creature entry; the three
  // failures share one reason.
  if (spellId == spell_ids::kConjureSummon) {
    if (!a.capturedSummonCreatureId) return R::rejected("locked");
    if (!a.storyFlags.isTrue(kFirstCaptureStoryFlag)) return R::rejected("locked");
    if (!CreatureBalanceData::entryFor(*a.capturedSummonCreatureId)) return R::rejected("locked");
  }
  if (CharacterProgress::levelFromExperience(a.experience) < entry->unlockLevel) return R::rejected("level");
  // Stands before the skill, cooldown and mana checks, so a running effect can be ended with no
  // mana or during its cooldown.
  if (spell_gate_detail::switchesOff(a, hasSummon, spellId, hasActiveFinalTrap)) return R::switchOff();
  if (!SkillSpellMods::spellLearned(spellId, *a.skills())) return R::rejected("skill");
  // Night dash isn't a switch: a second cast while it runs is refused instead of ending it.
  if (spellId == spell_ids::kNightDash && a.nightDashRemaining > 0) return R::rejected("active");
  if (_isOnCooldown(a, spellId)) return R::rejected("cooldown");
  const int64_t cost = castCostForActor(spellId, entry->manaCost, a, uniques);
  // Mana equal to the cost is enough: 50 pays for 50, 49 doesn't. A cost of 0 passes with no mana.
  if (cost > 0 && a.mana < cost) return R::rejected("mana");
  return R::pay(cost);
}

void SpellCastGate::applyPayment(HeadlessActor& a, int64_t spellId, int64_t cost, const SpellUniqueRules* uniques) {
  using namespace spell_ids;
  // Mana can't fall below 0: 30 less a cost of 50 leaves 0. The inner max keeps the upper bound
  // from going under the lower one, which clamp requires.
  if (cost > 0) a.mana = std::clamp<int64_t>(a.mana - cost, 0, std::max<int64_t>(a.maxMana, 0));
  // For these four only the mana is taken here; payment doesn't start their cooldown.
  if (spellId == kNightDash || spellId == kStalk || spellId == kDoubleHit || spellId == kFinalTrap) return;
  startCooldowns(a, spellId, uniques);
}

void SpellCastGate::startCooldowns(HeadlessActor& a, int64_t spellId, const SpellUniqueRules* uniques) {
  const SpellBalanceEntry* entry = SpellBalanceData::entryFor(spellId);
  if (!entry) return;
  const bool offensive = spell_gate_detail::isOffensive(spellId);
  const double u = uniques ? uniques->cooldownReductionPercent(a) : 0.0;
  const double m = SpellAccess::spellCooldownMultiplier(a.hunterClassId, offensive, a.skillPoints, u);
  double s = 0;
  if (spellId == spell_ids::kGroundSlam) {
    // Ground slam hands over base time and multiplier separately, along with the tank cooldown.
    // Other spells multiply first, so 10 seconds at 0.8 enter the skill rules as 8.
    s = combat_math::authoritativeGroundSlamCooldownSeconds(a.hunterClassId, entry->cooldownSeconds, m,
                                                            SpellBalanceData::global().groundSlamTankCooldownSeconds);
  } else {
    s = SkillSpellMods::cooldownSeconds(spellId, *a.skills(), entry->cooldownSeconds * m);
  }
  if (s > 0) _raiseSpellCooldown(a, spellId, s);
  if (offensive) {
    a.offensiveCooldownSpellId = spellId;
    // A shorter lockout never cuts a longer one: with 1.5 left, a new 1.0 leaves 1.5. The spell id
    // above is replaced either way.
    a.offensiveCooldownRemaining =
        std::max(a.offensiveCooldownRemaining, SpellBalanceData::offensiveGroupLockoutSeconds(m));
  }
}

// Only lengthens a cooldown: with 4 seconds left, 2 changes nothing and 6 sets 6. The negated test
// also turns away NaN.
void SpellCastGate::_raiseSpellCooldown(HeadlessActor& a, int64_t spellId, double seconds) {
  if (!(seconds > 0)) return;
  const double* current = a.spellCooldowns.find(spellId);
  if (seconds > (current ? *current : 0.0)) a.spellCooldowns.set(spellId, seconds);
}

// Reaches each spell in the balance data, learned or not, but leaves the shared offensive lockout
// alone.
void SpellCastGate::applyAllSpellCooldown(HeadlessActor& a, double seconds) {
  if (!(seconds > 0)) return;
  for (const auto& [id, entry] : SpellBalanceData::byId()) {
    (void)entry;
    _raiseSpellCooldown(a, id, seconds);
  }
}

// A spell with no time of its own left can still be blocked by the lockout of another offensive
// spell.
bool SpellCastGate::_isOnCooldown(const HeadlessActor& a, int64_t spellId) {
  const double* left = a.spellCooldowns.find(spellId);
  if (left && *left > 0) return true;
  return SpellBalanceData::offensiveGroupBlocksSpell(a.offensiveCooldownSpellId, spellId,
                                                     a.offensiveCooldownRemaining);
}

void SpellCastGate::tickSpellCooldowns(HeadlessActor& a, double dt) {
  if (a.spellCooldowns.empty()) return;
  // Finished ids are collected and erased after the loop, so the map isn't changed while it is
  // walked. A missing entry reads as no cooldown. The shared offensive lockout isn't counted down
  // here.
  std::vector<int64_t> done;
  for (auto [id, left] : a.spellCooldowns) {
    left -= dt;
    if (!(left > 0)) done.push_back(id);
  }
  for (int64_t id : done) a.spellCooldowns.erase(id);
}

}  // namespace vorthune
