#pragma once
// The checks every spell cast passes before anything else is looked at, and
// the cooldown bookkeeping on the caster's record. The gate changes nothing;
// the bots ask it before they cast.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/progression/unique_weapon_ability.h"

namespace vorthune {

class HeadlessActor;

struct SpellCastGateResult {
  bool accepted = false;
  std::string reason;
  int64_t manaCost = 0;
  bool toggleOff = false;
  static SpellCastGateResult pay(int64_t cost) { return {true, "", cost, false}; }
  static SpellCastGateResult rejected(std::string code) { return {false, std::move(code), 0, false}; }
  static SpellCastGateResult switchOff() { return {true, "", 0, true}; }
  friend bool operator==(const SpellCastGateResult&, const SpellCastGateResult&) = default;
};

// What the unique-item rules tell the spell rules about a caster; every
// world that has them answers from the worn items (none: no abilities, no
// cooldown reduction, no summon power).
class SpellUniqueRules {
 public:
  virtual ~SpellUniqueRules() = default;
  // The equipped abilities without the skill tree's.
  virtual std::vector<AbilityRef> equippedAbilities(const HeadlessActor& a) const = 0;
  // Equipped uniques and wings, clamped to 0..50.
  virtual double cooldownReductionPercent(const HeadlessActor& a) const = 0;
  // The strongest pack-leader passive of a summoner.
  virtual double summonPowerPercent(const HeadlessActor& a) const = 0;
};

struct SpellCastGate {
  static SpellCastGateResult validate(const HeadlessActor& caster, bool hasSummon, int64_t spellId,
                                      bool hasActiveFinalTrap = false, const SpellUniqueRules* uniques = nullptr);
  static void applyPayment(HeadlessActor& caster, int64_t spellId, int64_t manaCost,
                           const SpellUniqueRules* uniques = nullptr);
  static void startCooldowns(HeadlessActor& caster, int64_t spellId, const SpellUniqueRules* uniques = nullptr);
  static void _raiseSpellCooldown(HeadlessActor& caster, int64_t spellId, double seconds);
  // Travel's global cooldown: every catalogue spell below it is raised to it.
  static void applyAllSpellCooldown(HeadlessActor& caster, double seconds);
  static bool _isOnCooldown(const HeadlessActor& caster, int64_t spellId);
  static void tickSpellCooldowns(HeadlessActor& caster, double dt);
  // The cast cost after the level and the surcharges.
  static int64_t castCostForActor(int64_t spellId, int64_t fallbackCost, const HeadlessActor& caster,
                                  const SpellUniqueRules* uniques = nullptr);
  static int64_t scaleForActor(int64_t spellId, int64_t cost, const HeadlessActor& caster,
                               const SpellUniqueRules* uniques = nullptr);
};

}  // namespace vorthune
