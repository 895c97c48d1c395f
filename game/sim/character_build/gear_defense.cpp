/*
 * Turns the equipment an actor wears into armour sums, hp and mana maxima, speed bonuses and a
 * regeneration percent. Nothing is cached: each sum walks the worn entries again, looks up their
 * balance rows and applies the crafted roll before any upgrade scaling. That scaled armour also
 * feeds the vital bonuses, so a change to it moves both defence and maximum hp or mana. The caps
 * add the gear bonus to the class value and then apply the percentage from unique items. Only the
 * refill, raise and apply functions write to the actor, so they have to run after a gear change
 * for its stored maxima to follow.
 */
#include "sim/character_build/gear_defense.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "imports/item_services.h"
#include "sim/items/gear_classes.h"
#include "sim/progression/character_progress.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/worn_gear.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace {

// Empty for anything that is not an armour piece, so a comparison with a weight class is then
// simply false.
std::optional<ArmorSubclass> gearWeightClassOf(const ItemBalanceEntry& row) {
  if (!itemKindIsArmourPiece(row.kind)) return std::nullopt;
  return items::ArmorEligibility::subclassFromText(row.armorSubclass);
}

bool gearMayWear(const HeadlessActor& a, ArmorSubclass s) {
  return items::ArmorEligibility::hunterClassCanWear(hunter_class::fromId(a.hunterClassId), s);
}

int64_t gearRolledArmor(const HeadlessInventoryEntry& e, const ItemBalanceEntry& row) {
  return items::CraftedItemData::rolledStat(row.armor, e.craft ? &*e.craft : nullptr);
}

// Entries whose class id has no balance row are skipped, so callbacks can rely on a valid row.
template <class Fn>
void gearForEachWorn(const HeadlessActor& a, Fn&& fn) {
  for (const auto& [slot, entry] : a.equipment) {
    if (const ItemBalanceEntry* row = ItemBalanceData::entryFor(entry.itemClassId)) fn(slot, entry, *row);
  }
}

int64_t gearWeightClassArmor(const HeadlessActor& a, ArmorSubclass wanted) {
  // A class that may not wear this weight gets zero even while such pieces are equipped.
  if (!gearMayWear(a, wanted)) return 0;
  int64_t sum = 0;
  gearForEachWorn(a, [&](int64_t, const HeadlessInventoryEntry& e, const ItemBalanceEntry& row) {
    if (gearWeightClassOf(row) == wanted) sum += EquippedDefense::scaledArmor(e, row);
  });
  return sum;
}

}  // namespace

// --- Armour ---------------------------------------------------------------------

int64_t EquippedDefense::scaledArmor(const HeadlessInventoryEntry& entry, const ItemBalanceEntry& row) {
  const int64_t rolled = gearRolledArmor(entry, row);
  // Only armour pieces grow with the enhance level; other kinds contribute their rolled armour
  // unchanged.
  return itemKindIsArmourPiece(row.kind) ? weapon_upgrade::scaledStat(rolled, entry.enhanceLevel, row.group) : rolled;
}

int64_t EquippedDefense::physicalArmor(const HeadlessActor& actor) {
  int64_t sum = 0;
  gearForEachWorn(actor, [&](int64_t, const HeadlessInventoryEntry& e, const ItemBalanceEntry& row) {
    // Light pieces are left out here and counted by lightArmorValue. Non-armour items with an
    // armour stat still count.
    if (itemKindIsArmourPiece(row.kind) && gearWeightClassOf(row) == ArmorSubclass::light) return;
    sum += scaledArmor(e, row);
  });
  return sum;
}

int64_t EquippedDefense::lightArmorValue(const HeadlessActor& actor) {
  return gearWeightClassArmor(actor, ArmorSubclass::light);
}

int64_t EquippedDefense::mediumArmorValue(const HeadlessActor& actor) {
  return gearWeightClassArmor(actor, ArmorSubclass::armor);
}

bool EquippedDefense::isUniqueGear(bool uniqueFlag, const items::CraftedItemData* craft) {
  // Once craft data exists its passives alone decide, and the balance row's unique flag is
  // ignored.
  return craft ? !craft->passives.empty() : uniqueFlag;
}

// Returns {hp, mana}. Light armour gives its whole value as mana, medium splits it, and everything
// else gives hp.
std::pair<int64_t, int64_t> EquippedDefense::vitalBonusFor(int64_t value, ItemKind kind,
                                                           std::optional<ArmorSubclass> weightClass, bool isUnique) {
  if (!isUnique || value < 1) return {0, 0};
  if (itemKindIsArmourPiece(kind)) {
    if (weightClass == ArmorSubclass::light) return {0, value};
    // Both halves round up, so a value of 7 gives 4 hp and 4 mana, and a value of 1 still gives
    // one of each.
    if (weightClass == ArmorSubclass::armor) return {(value + 1) / 2, (value + 1) / 2};
  }
  return {value, 0};
}

std::pair<int64_t, int64_t> EquippedDefense::wornVitalBonus(const HeadlessInventoryEntry& e,
                                                            const ItemBalanceEntry& row,
                                                            const std::optional<std::string>& hunterClassId) {
  const auto weight = gearWeightClassOf(row);
  // Items without a weight class skip this check, so they are never refused for the hunter class.
  if (weight && !items::ArmorSubclassRules::canWear(hunterClassId, *weight)) return {0, 0};
  const bool unique = isUniqueGear(row.unique, e.craft ? &*e.craft : nullptr);
  return vitalBonusFor(scaledArmor(e, row), row.kind, weight, unique);
}

int64_t EquippedDefense::maxHpBonusFromGear(const HeadlessActor& actor) {
  int64_t sum = 0;
  gearForEachWorn(actor, [&](int64_t, const HeadlessInventoryEntry& e, const ItemBalanceEntry& row) {
    sum += wornVitalBonus(e, row, actor.hunterClassId).first;
  });
  return sum;
}

int64_t EquippedDefense::maxManaBonusFromGear(const HeadlessActor& actor) {
  int64_t sum = 0;
  gearForEachWorn(actor, [&](int64_t, const HeadlessInventoryEntry& e, const ItemBalanceEntry& row) {
    sum += wornVitalBonus(e, row, actor.hunterClassId).second;
  });
  return sum;
}

// --- Vitals -----------------------------------------------------------------------

int64_t GearVitals::scaledMaxVital(int64_t value, double percent) {
  // The negated comparison also catches a NaN percent, which then leaves the value unscaled.
  if (value <= 0 || !(percent > 0)) return value;
  // The ceiling keeps the double within int64_t range, since casting a larger one is undefined.
  return static_cast<int64_t>(std::min(std::round(double(value) * (1 + percent / 100)), 9.0e18));
}

int64_t GearVitals::hpCapFor(int64_t level, const std::optional<std::string>& hunterClassId,
                             const SkillPointMap& skillPoints, int64_t gearBonus, double percent) {
  // The gear bonus goes in before the percentage and is scaled too: 200 from the class plus 50
  // from gear at 10 % gives 275.
  return scaledMaxVital(CharacterProgress::maxHitPointsFor(level, hunterClassId, skillPoints) + gearBonus, percent);
}

int64_t GearVitals::manaCapFor(int64_t level, const std::optional<std::string>& hunterClassId,
                               const SkillPointMap& skillPoints, int64_t gearBonus, double percent) {
  return scaledMaxVital(CharacterProgress::maxManaFor(hunterClassId, level, skillPoints) + gearBonus, percent);
}

int64_t GearVitals::hpCap(const HeadlessActor& a) {
  return hpCapFor(worn_gear::levelOf(a), a.hunterClassId, a.skillPoints, EquippedDefense::maxHpBonusFromGear(a),
                  UniqueItemRules::maxHpPercentForActor(a));
}

int64_t GearVitals::manaCap(const HeadlessActor& a) {
  return manaCapFor(worn_gear::levelOf(a), a.hunterClassId, a.skillPoints, EquippedDefense::maxManaBonusFromGear(a),
                    UniqueItemRules::maxManaPercentForActor(a));
}

void GearVitals::refillActorHpToClassCap(HeadlessActor& a) {
  a.maxHp = hpCap(a);
  a.hp = a.maxHp;
}

void GearVitals::refillActorManaToClassCap(HeadlessActor& a) {
  // The maximum must be renewed first, or mana would be filled to the old one.
  applyActorMaxManaFromGear(a);
  a.mana = a.maxMana;
}

void GearVitals::refillActorVitalsToClassCap(HeadlessActor& a) {
  refillActorHpToClassCap(a);
  refillActorManaToClassCap(a);
}

// Returns {hp, max}. A higher cap adds its growth to current hp: 80 of 100 with a new cap of 130
// becomes 110 of 130. A lower cap only trims the excess.
std::pair<int64_t, int64_t> GearVitals::raisedHp(int64_t hp, int64_t oldMax, int64_t newCap) {
  // An actor at zero hp stays there, so a larger maximum cannot revive it.
  if (hp <= 0) return {hp, newCap};
  if (oldMax < newCap) return {std::clamp<int64_t>(hp + (newCap - oldMax), 1, std::max<int64_t>(newCap, 1)), newCap};
  return {newCap < hp ? newCap : hp, newCap};
}

void GearVitals::raiseActorMaxHpToClassCap(HeadlessActor& a) {
  std::tie(a.hp, a.maxHp) = raisedHp(a.hp, a.maxHp, hpCap(a));
}

void GearVitals::applyActorMaxManaFromGear(HeadlessActor& a) {
  a.maxMana = manaCap(a);
  // Unlike hp, current mana does not grow with the maximum; it is only cut to fit. The inner max
  // keeps the clamp bounds in order.
  a.mana = std::clamp<int64_t>(a.mana, 0, std::max<int64_t>(a.maxMana, 0));
}

// --- Speed --------------------------------------------------------------------------

double GearSpeed::bonusFor(int64_t speedBonus, int64_t enhanceLevel, ItemKind kind, int64_t tier,
                           int64_t wearDurationSeconds) {
  // Boots add 2 per tier and 0.5 per enhance level, both clamped: a bonus of 10 at tier 2 and
  // level 3 gives 15.5.
  if (kind == ItemKind::boots) {
    return double(speedBonus) + 2.0 * double(weapon_upgrade::clampTier(tier)) +
           0.5 * double(weapon_upgrade::clampEnhance(enhanceLevel));
  }
  // Other kinds grant their flat bonus only with a wear duration of at least one second.
  return wearDurationSeconds < 1 ? 0 : double(speedBonus);
}

std::string GearSpeed::label(double value) {
  char buf[64];
  if (value == std::round(value)) {
    std::snprintf(buf, sizeof buf, "%.0f", value);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f", value);
  }
  return buf;
}

// --- Necklace regeneration -----------------------------------------------------------

bool NecklaceRegen::supports(int64_t itemClassId) {
  const auto* row = ItemBalanceData::entryFor(itemClassId);
  return row && row->kind == ItemKind::necklace && row->unique;
}

double NecklaceRegen::percentForItem(int64_t enhanceLevel, int64_t group, ItemKind kind, bool uniqueFlag) {
  return necklace_regen::percentForItem(enhanceLevel, group, kind, uniqueFlag);
}

double NecklaceRegen::rolled(const items::CraftedItemData* craft, double percent) {
  // Rounds to two decimals, the same precision formatPercent prints.
  return std::round(items::CraftedItemData::rolledRate(craft, percent) * 100) / 100;
}

double NecklaceRegen::percentForActor(const HeadlessActor& a) {
  // Only slot 0 is read. The row's own unique flag is passed on, not the result of isUniqueGear.
  auto it = a.equipment.find(0);
  if (it == a.equipment.end()) return 0;
  const auto* row = ItemBalanceData::entryFor(it->second.itemClassId);
  if (!row) return 0;
  const auto& e = it->second;
  return rolled(e.craft ? &*e.craft : nullptr, percentForItem(e.enhanceLevel, row->group, row->kind, row->unique));
}

std::string NecklaceRegen::label(double percent) { return "+" + formatPercent(percent) + "% HP & MP/tick"; }

std::string NecklaceRegen::formatPercent(double percent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", percent);
  std::string s = buf;
  // Trimming stops at the decimal point, so 1.50 becomes "1.5" and 10.00 becomes "10" with its
  // whole-number zero intact.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

}  // namespace vorthune
