#pragma once
// How the abilities a player wears combine. Every quantity of the ability
// record belongs to one passive family: a stacking family adds the positive
// values of all worn abilities up to its cap, any other family counts only the
// strongest worn ability; negative values always add.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/progression/unique_weapon_ability.h"

namespace vorthune {

enum class PassiveFamily : uint8_t {
  attackSpeed, lifeSteal, damageDealt, damageReduction, spellDamage, cooldownReduction, healingReceived,
  healingDone, thorns, manaDrain, crowdControlReduction, movementSpeed, groundSlamDamage, bleed,
  elementalResistance, maxHp, maxMana, hpRegenSpeed, manaRegenSpeed, regenCut, momentum, voidMark, cleave,
  overcharge, kindle, deadeye, echo, lastStand, rebirth, packLeader, summonKillHeal, sharedFate, staticCharge,
  execute, killHeal, shockwave, ricochet, frostbite, thunderclap, leechSigilDrain, leechSigilShield, wither,
  duelist, manaBurn, spellMirror, soulbind, unbreakable, vengeance, might, conduit, ward, well, deathWard,
  soulAnchor, bulwark, block, manaGuard, manaRebound, colossus, tempering,
};
inline constexpr int kPassiveFamilyCount = 60;

// The sum of one family over several abilities, fed one ability at a time.
class PassiveFamilySum {
 public:
  explicit PassiveFamilySum(PassiveFamily family);
  void add(const UniqueWeaponAbility& ability);
  double result() const;

 private:
  PassiveFamily _family;
  std::optional<double> _cap;
  double _positive = 0;
  double _negative = 0;
};

struct PassiveFamilies {
  static std::string_view label(PassiveFamily family);
  // The stacking cap; none for a family that does not stack. Unlimited
  // families have an infinite cap.
  static std::optional<double> cap(PassiveFamily family);
  static bool stacks(PassiveFamily family) { return cap(family).has_value(); }

  // The family's value of the ability, signed (less damage received is
  // positive); NaN reads 0.
  static double signedValue(PassiveFamily family, const UniqueWeaponAbility& ability);
  // The signed value when above 0, else 0.
  static double strength(PassiveFamily family, const UniqueWeaponAbility& ability);

  // Abilities are given as any range of records, pointers or `AbilityRef`s;
  // null entries count as absent.
  template <class Range>
  static double inForce(const Range& abilities, PassiveFamily family) {
    PassiveFamilySum sum(family);
    for (const auto& a : abilities) {
      if (const UniqueWeaponAbility* p = deref(a)) sum.add(*p);
    }
    return sum.result();
  }
  template <class Range>
  static double strongest(const Range& abilities, PassiveFamily family) {
    const UniqueWeaponAbility* best = strongestAbility(abilities, family);
    return best ? strength(family, *best) : 0;
  }
  // The first ability whose strength is larger than every one before it; none
  // when no strength is positive.
  template <class Range>
  static const UniqueWeaponAbility* strongestAbility(const Range& abilities, PassiveFamily family) {
    const UniqueWeaponAbility* best = nullptr;
    double bestStrength = 0;
    for (const auto& a : abilities) {
      const UniqueWeaponAbility* p = deref(a);
      if (!p) continue;
      const double s = strength(family, *p);
      if (s > bestStrength) {
        bestStrength = s;
        best = p;
      }
    }
    return best;
  }

  // The families in which the ability is stronger than 0, in enumeration order.
  static std::vector<PassiveFamily> familiesOf(const UniqueWeaponAbility& ability);
  // True when the ability belongs to some family and to no stacking one.
  static bool isExclusive(const UniqueWeaponAbility& ability);
  static std::string tagged(std::string_view text, const UniqueWeaponAbility* ability);
  static std::optional<std::string> stackingNote(const UniqueWeaponAbility& ability);
  static std::optional<std::string> requirementNote(const UniqueWeaponAbility& ability);

 private:
  static const UniqueWeaponAbility* deref(const UniqueWeaponAbility& a) { return &a; }
  static const UniqueWeaponAbility* deref(const UniqueWeaponAbility* a) { return a; }
  static const UniqueWeaponAbility* deref(const AbilityRef& a) { return a.get(); }
};

}  // namespace vorthune
