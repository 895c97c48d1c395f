#pragma once
// Small pure rules applied to numbers the combat rules already computed:
// the per-spell and per-class damage tuning, the frost shatter, stun
// reduction and the blood aura's heal. Shared with the client.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorthune {

struct SpellDamageTuning {
  // damage x spell multiplier x class multiplier, rounded, at least 1;
  // unchanged for damage of 0 or less or a combined multiplier of 1.
  static int64_t apply(int64_t damage, std::optional<int64_t> spellId,
                       std::optional<std::string_view> hunterClassId = std::nullopt);
  static double multiplierFor(std::optional<int64_t> spellId, std::optional<std::string_view> hunterClassId);
  static double classMultiplierFor(std::optional<std::string_view> hunterClassId);
};

namespace frost_math {
// clamp(round(maxHp x 0.18 + 10), 12, 90).
int64_t frostShatterDamageForMaxHp(int64_t maxHp);
// An ice spell hit shatters for at least its own damage.
int64_t frostShatterDamage(int64_t damage, bool iceSpellHit, int64_t maxHp);
}  // namespace frost_math

namespace spell_crowd_control {
// Seconds cut by a reduction percent clamped to 0..100.
double reducedStunDuration(double seconds, double reductionPercent);
}  // namespace spell_crowd_control

struct BloodAura {
  // A quarter of the damage, rounded, at least 1; 0 below 1.
  static int64_t healForDamage(int64_t damage);
  // The aura's spell damage for the weapon and level, before proficiency.
  static int64_t baseAmount(int64_t level, int64_t weaponDamage);
};

struct LifeDrainMath {
  // The spell damage for weapon and level (clamped 1..99999), raised as
  // outgoing blood damage by the rounded blood points.
  static int64_t hpPerTick(double bloodPoints, int64_t level, int64_t weapon, double bloodMultiplier,
                           double weaponMultiplier);
};

}  // namespace vorthune
