/*
 * Holds the running world's cooldown state and answers how long a spell stays locked. Starts,
 * predictions and server answers write per-spell seconds and one shared lockout into the same
 * state, tick counts both down, and the queries report whichever of the two holds a spell longer.
 * A prediction is recorded as provisional, so that a later acceptance or rejection can tell
 * whether its entry should be withdrawn. Most changes end by refreshing the action bar, which tick
 * does through a throttle.
 */
#include "components/game/spells/spell_cooldowns.h"

#include <algorithm>
#include <vector>

#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spells.h"
#include "components/game/scheduler/world_states.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/skill_spell_mods.h"

namespace vorthune {

namespace Spells {
namespace {

bool cooldownInOffensiveGroup(int64_t id) { return SpellBalanceData::offensiveKindFor(id).has_value(); }

// Their cooldown starts when the effect ends.
bool cooldownAfterEffect(int64_t id) { return id == 9032 || id == 9033 || id == 9054 || id == 9072; }

// The lockout is only ever lengthened here: with 2.0 s left, a new 1.5 s lockout leaves 2.0. The
// group's spell id still moves to the latest cast, and cooldownGroupBlocks judges by that id.
void cooldownRaiseOffensiveGroup(const SpellCaster& character, int64_t id) {
  if (!cooldownInOffensiveGroup(id)) return;
  auto& s = _cooldowns();
  s.offensiveGroupSpellId = id;
  const double lockout = SpellBalanceData::offensiveGroupLockoutSeconds(_cooldownMultiplier(character, true));
  if (lockout > s.offensiveGroupLeft) s.offensiveGroupLeft = lockout;
}

// A short cooldown also removes a mark left by an earlier long one, so its end stays silent.
void cooldownMarkReadyPing(int64_t id, double seconds) {
  auto& s = _cooldowns();
  if (seconds >= kReadyPingSeconds)
    s.readyPing.insert(id);
  else
    s.readyPing.erase(id);
}

// Looks up with find, since operator[] would insert an entry for a spell that isn't cooling down.
double cooldownEntry(int64_t id) {
  const auto& m = _cooldowns().cooldownLeft;
  const auto it = m.find(id);
  return it == m.end() ? 0 : it->second;
}

bool cooldownGroupBlocks(int64_t id) {
  const auto& s = _cooldowns();
  return SpellBalanceData::offensiveGroupBlocksSpell(s.offensiveGroupSpellId, id, s.offensiveGroupLeft);
}

}  // namespace

CooldownState& _cooldowns() {
  static const WorldStateSlot<CooldownState> slot;
  return slot.get();
}

ProvisionalCooldowns& provisionalCooldowns() { return _cooldowns().provisional; }

// A 25 percent reduction gives 0.75. The clamp keeps the factor within 0..1, so a cooldown can
// neither turn negative nor grow through a negative reduction.
double _cooldownMultiplier(const SpellCaster& character, bool offensive) {
  const double p = std::clamp(character.spellCooldownReductionPercentFor(offensive), 0.0, 100.0);
  return 1.0 - p / 100.0;
}

// The percentage reduction comes first; the skill loadout then adjusts the already reduced
// seconds.
double effectiveCooldownSeconds(const SpellCaster& character, const SpellDef& spell) {
  const double seconds = spell.cooldownSeconds * _cooldownMultiplier(character, cooldownInOffensiveGroup(spell.id));
  return SkillSpellMods::cooldownSeconds(spell.id, character.skillLoadout(), seconds);
}

double offensiveGroupCooldownSeconds() { return SpellBalanceData::global().offensiveGroupCooldownSeconds; }

double effectiveOffensiveGroupCooldown(const SpellCaster& character) {
  return offensiveGroupCooldownSeconds() * _cooldownMultiplier(character, true);
}

void _startCooldown(const SpellCaster& character, const SpellDef& spell) {
  const double seconds = effectiveCooldownSeconds(character, spell);
  _cooldowns().cooldownLeft[spell.id] = seconds;
  cooldownMarkReadyPing(spell.id, seconds);
  cooldownRaiseOffensiveGroup(character, spell.id);
}

// Unlike _startCooldown this never shortens a running entry, and it records the prediction for
// noteCastAccepted and noteCastRejected to settle.
void _startProvisionalCooldown(const SpellCaster& character, const SpellDef& spell) {
  if (cooldownAfterEffect(spell.id)) return;
  double seconds = effectiveCooldownSeconds(character, spell);
  // This spell's length depends on the hunter class, with "none" treated as having no class.
  if (spell.id == 9050) {
    auto cls = character.hunterClassId();
    if (cls && *cls == "none") cls.reset();
    seconds = combat_math::authoritativeGroundSlamCooldownSeconds(
        cls ? std::optional<std::string_view>(*cls) : std::nullopt, spell.cooldownSeconds,
        _cooldownMultiplier(character), SpellBalanceData::global().groundSlamTankCooldownSeconds);
  }
  // Without a positive length nothing is predicted: no entry, no group lockout, no provisional
  // record.
  if (!(seconds > 0)) return;
  auto& s = _cooldowns();
  if (seconds > cooldownEntry(spell.id)) s.cooldownLeft[spell.id] = seconds;
  cooldownRaiseOffensiveGroup(character, spell.id);
  s.provisional.predicted(spell.id);
  character.spellUi().actionBar();
}

void startCooldownAfterStealthEnded(const SpellCaster& character, int64_t spellId) {
  if (spellId != 9032 && spellId != 9033 && spellId != 9072) return;
  if (const SpellDef* d = def(spellId)) _startCooldown(character, *d);
}

// With 1 s of its own and 1.5 s of a blocking group lockout the spell reports 1.5; with 3 s of its
// own it reports 3.
double cooldownRemaining(int64_t id) {
  const double own = cooldownEntry(id);
  const double group = _cooldowns().offensiveGroupLeft;
  return cooldownGroupBlocks(id) && group > own ? group : own;
}

bool isOnCooldown(int64_t id) { return cooldownRemaining(id) > 0; }

double cooldownTotal(int64_t id, const SpellCaster& character) {
  const SpellDef* d = def(id);
  if (!d) return 0;
  // The same choice as in cooldownRemaining, so remaining and total describe the same lock.
  if (cooldownGroupBlocks(id) && _cooldowns().offensiveGroupLeft > cooldownEntry(id))
    return effectiveOffensiveGroupCooldown(character);
  return effectiveCooldownSeconds(character, *d);
}

// Positive values overwrite the prediction, even with a shorter time; zero or less leaves that
// part untouched.
void applyAuthoritativeCooldown(int64_t id, double seconds, const SpellUi& ui, double offensiveGroupSeconds) {
  auto& s = _cooldowns();
  if (seconds > 0) {
    s.cooldownLeft[id] = seconds;
    cooldownMarkReadyPing(id, seconds);
  }
  if (offensiveGroupSeconds > 0) {
    s.offensiveGroupLeft = offensiveGroupSeconds;
    s.offensiveGroupSpellId = id;
  }
  if (seconds > 0 || offensiveGroupSeconds > 0) ui.actionBar();
}

void applyAuthoritativeAllSpellCooldown(double seconds, const SpellUi& ui) {
  if (!(seconds > 0)) return;
  auto& left = _cooldowns().cooldownLeft;
  for (const auto& [id, spell] : effective()) {
    (void)spell;
    // Creates a missing entry at 0, so max then gives it the full time, while a longer running
    // cooldown is kept.
    double& entry = left[id];
    entry = std::max(entry, seconds);
  }
  ui.actionBar();
}

void noteCastAccepted(int64_t id, double seconds) {
  // accepted stands first so that the prediction is settled even when seconds is positive.
  if (provisionalCooldowns().accepted(id) && !(seconds > 0)) clearLocalCooldown(id);
}

void noteCastRejected(int64_t id, std::string_view reason, const SpellUi& ui) {
  if (provisionalCooldowns().rejected(id, reason)) clearLocalCooldown(id);
  ui.actionBar();
}

void clearLocalCooldown(int64_t id) {
  auto& s = _cooldowns();
  s.cooldownLeft.erase(id);
  s.readyPing.erase(id);
}

void resetAllCooldowns(const SpellUi& ui) {
  auto& s = _cooldowns();
  s.cooldownLeft.clear();
  s.provisional.clear();
  s.offensiveGroupLeft = 0;
  ui.actionBar();
}

void tick(double dt, const SpellUi& ui) {
  auto& s = _cooldowns();
  bool changed = false, finished = false;
  if (s.offensiveGroupLeft > 0) {
    changed = true;
    s.offensiveGroupLeft -= dt;
    if (s.offensiveGroupLeft < 0) {
      s.offensiveGroupLeft = 0;
      finished = true;
    }
    if (s.offensiveGroupLeft == 0) s.offensiveGroupSpellId.reset();
  }
  // Only running cooldowns have entries, so this walk stays small.
  for (auto it = s.cooldownLeft.begin(); it != s.cooldownLeft.end();) {
    changed = true;
    it->second -= dt;
    if (it->second > 0) {
      ++it;
      continue;
    }
    // Copied before the erase, which invalidates the iterator's element.
    const int64_t id = it->first;
    it = s.cooldownLeft.erase(it);
    finished = true;
    s.provisional.drop(id);
    // The erase count tells whether the spell was marked, so the sound plays once per marked
    // cooldown.
    if (s.readyPing.erase(id) != 0) ui.sound(kReadySound);
  }
  if (changed && s.cooldownHud.allow(dt, finished)) ui.actionBar();
}

}  // namespace Spells
}  // namespace vorthune
