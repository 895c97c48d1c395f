#pragma once
// The rites a forge recipe grants: the 121 fixed rites named by key, and the
// 32 facets into which a unique's power splits when a recipe forges one
// part of it onto gear. Abilities are built once and shared; nothing here
// changes after start-up.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "sim/progression/passive_families.h"
#include "sim/progression/unique_weapon_ability.h"

namespace vorthune {

// Which gear a rite belongs on: weapons, body armour, jewellery.
enum class RiteCategory { offensive, defensive, utility };

struct RiteCategories {
  static RiteCategory ofFamily(PassiveFamily f);
  // The category of the ability's first family of positive strength; none
  // when it belongs to no family.
  static std::optional<RiteCategory> ofAbility(const UniqueWeaponAbility& a);
};

struct ForgePvpRite {
  std::string_view key;
  AbilityRef ability;
  bool pact = false;             // one per item
  bool necromancerOnly = false;  // the leech sigils
  bool scaling = false;          // grows with the wearer's max HP or mana

  // In declaration order; the index is the rite's place in it.
  static const std::vector<ForgePvpRite>& all();
  // Case-sensitive; none for an unknown key.
  static const ForgePvpRite* byKey(std::string_view key);
};

enum class ForgePassiveFacet {
  attackSpeed, lifeSteal, damageDealt, damageReceived, spellDamage, cooldownReduction, healingReceived,
  healingDone, thorns, manaDrain, crowdControlReduction, groundSlam, bleed, momentum, voidMark, cleave,
  overcharge, kindle, deadeye, echo, lastStand, rebirth, summonPower, summonKillHeal, sharedFate, staticCharge,
  execute, killHeal, shockwave, ricochet, frostbite, thunderclap,
};
inline constexpr int kForgePassiveFacetCount = 32;

struct ForgePassiveFacets {
  static std::string_view key(ForgePassiveFacet f);
  static std::optional<ForgePassiveFacet> byKey(std::string_view key);
  // True when the ability carries the facet (a NaN counts as carried).
  static bool presentIn(ForgePassiveFacet f, const UniqueWeaponAbility& a);
  static std::vector<ForgePassiveFacet> facetsOf(const UniqueWeaponAbility& a);
  // The facet's one tooltip line built from the ability's fields.
  static std::vector<std::string> linesFor(ForgePassiveFacet f, const UniqueWeaponAbility& a);
  // The forged ability of this facet of a unique's power; none when the
  // unique does not carry it. Some facets forge weaker than the unique.
  static AbilityRef project(ForgePassiveFacet f, const UniqueWeaponAbility& source);
  // 0.4 of a positive attack speed, to the nearest 0.5; others unchanged.
  static double attackSpeedRitePercent(double value);
};

// The number texts of rite lines.
struct RiteNumberText {
  // Whole numbers without decimals, anything else with one (3, 3.5, 0.8).
  static std::string label(double v);
  // "+" label for zero and up, "-" label of the size below zero.
  static std::string signedLabel(double v);
  static std::string seconds(double v);   // "1 second", "2.5 seconds"
  static std::string duration(double v);  // "1 minute", "2 minutes", else seconds
  static std::string ordinal(int64_t n);  // 1st, 2nd, 11th, 23rd
};

// A passive recipe's ability: its rite by key, or the facet of its source
// unique. Each answer is built once per recipe and kept while the recipe's
// definition stays the same (a reloaded catalogue that changes it is seen).
class ForgeRecipeAbilities {
 public:
  AbilityRef forRecipe(int64_t recipeId);

 private:
  struct Entry {
    std::optional<std::string> rite, facet;
    int64_t source = 0;
    AbilityRef ability;
  };
  std::map<int64_t, Entry> _cache;
};

}  // namespace vorthune
