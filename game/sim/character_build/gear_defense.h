#pragma once
// What worn gear gives a player's defence and vitals: the armour total, the
// flat elemental resistance of light and medium armour, the hit points and
// mana of unique gear, the class caps of both vitals, the speed of a piece
// and the regeneration of regeneration necklaces.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "imports/item_balance.h"
#include "sim/progression/skill_point_map.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessActor;

struct EquippedDefense {
  static int64_t scaledArmor(const HeadlessInventoryEntry& entry, const ItemBalanceEntry& row);
  static int64_t physicalArmor(const HeadlessActor& actor);
  static int64_t lightArmorValue(const HeadlessActor& actor);
  static int64_t mediumArmorValue(const HeadlessActor& actor);
  static int64_t elementalResistanceArmor(const HeadlessActor& actor) {
    return lightArmorValue(actor) + mediumArmorValue(actor);
  }
  static bool isUniqueGear(bool uniqueFlag, const items::CraftedItemData* craft);
  // (HP bonus, mana bonus) of one piece.
  static std::pair<int64_t, int64_t> vitalBonusFor(int64_t value, ItemKind kind,
                                                   std::optional<ArmorSubclass> weightClass, bool isUnique);
  // (HP bonus, mana bonus) of one worn piece for a wearer of that class: a
  // piece of a weight class the class may not wear gives nothing, as the
  // world takes such a piece off before it reads the gear.
  static std::pair<int64_t, int64_t> wornVitalBonus(const HeadlessInventoryEntry& entry, const ItemBalanceEntry& row,
                                                    const std::optional<std::string>& hunterClassId);
  static int64_t maxHpBonusFromGear(const HeadlessActor& actor);
  static int64_t maxManaBonusFromGear(const HeadlessActor& actor);
};

// The gear-aware class caps and the changes of the actor's vitals.
struct GearVitals {
  static int64_t scaledMaxVital(int64_t value, double percent);
  // A cap from its parts: the level, class and tree's base plus the gear's
  // bonus, scaled by the unique percent. The world's actors and the hero's
  // own numbers both come from here, so the two maxima agree.
  static int64_t hpCapFor(int64_t level, const std::optional<std::string>& hunterClassId,
                          const SkillPointMap& skillPoints, int64_t gearBonus, double percent);
  static int64_t manaCapFor(int64_t level, const std::optional<std::string>& hunterClassId,
                            const SkillPointMap& skillPoints, int64_t gearBonus, double percent);
  static int64_t hpCap(const HeadlessActor& actor);
  static int64_t manaCap(const HeadlessActor& actor);
  static void refillActorHpToClassCap(HeadlessActor& actor);
  static void refillActorManaToClassCap(HeadlessActor& actor);
  static void refillActorVitalsToClassCap(HeadlessActor& actor);
  static void raiseActorMaxHpToClassCap(HeadlessActor& actor);
  // (hp, maxHp) after the cap moves from oldMax to newCap: a living actor
  // gains the increase, a lowered cap only cuts what lies above it, the dead
  // stay at their hit points.
  static std::pair<int64_t, int64_t> raisedHp(int64_t hp, int64_t oldMax, int64_t newCap);
  static void applyActorMaxManaFromGear(HeadlessActor& actor);
};

struct GearSpeed {
  static double bonusFor(int64_t speedBonus, int64_t enhanceLevel, ItemKind kind, int64_t tier,
                         int64_t wearDurationSeconds);
  static std::string label(double value);
};

struct NecklaceRegen {
  static bool supports(int64_t itemClassId);
  static double percentForItem(int64_t enhanceLevel, int64_t group, ItemKind kind, bool uniqueFlag);
  static double rolled(const items::CraftedItemData* craft, double percent);
  static double percentForActor(const HeadlessActor& actor);
  static std::string label(double percent);
  static std::string formatPercent(double percent);
};

}  // namespace vorthune
