/*
 * Turns an actor's level, rank, combat skills and worn slots into a combat sheet, the incoming
 * resistances and the state event built on them. Small helpers read single slots, the public
 * totals combine them, and rebuild gathers the totals without changing the actor. Writing is left
 * to applyToActor, whose steps run in a fixed order because later ones read what earlier ones
 * stored. The state event derives its sheet afresh but takes mana and maximum mana as they stand
 * on the actor, so those must be current before it is asked for.
 */
#include "sim/character_build/combat_sheet_authority.h"

#include <algorithm>
#include <cmath>

#include "imports/item_balance.h"
#include "sim/combat/combat_timers.h"
#include "sim/items/equip_authority.h"
#include "sim/items/gear_classes.h"
#include "sim/items/ring_regen.h"
#include "sim/progression/character_progress.h"
#include "sim/character_build/element_resistance.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/gear_defense.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_loadout.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/worn_gear.h"
#include "sim/protocol/event_combat.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Keys into the actor's equipment map. The shard rules in elemental_shards.cpp use the same two
// hand slots as bare 1 and 3, so a renumbering has to reach both files.
constexpr int64_t kSheetMainHand = 1;
constexpr int64_t kSheetSecondHand = 3;
constexpr int64_t kSheetAmmo = 6;

using worn_gear::inSlot;
using worn_gear::rowOf;
using worn_gear::weaponIn;

// Either the flag or the "distance" family is enough, and an entry without a catalogue row answers
// false. Callers test this before sheetIsWand, so a row that meets both tests is treated as an
// ammunition weapon.
bool sheetUsesAmmo(const HeadlessInventoryEntry* e) {
  const ItemBalanceEntry* row = rowOf(e);
  return row && (row->usesAmmo || row->weaponFamily == "distance");
}

bool sheetIsWand(const HeadlessInventoryEntry* e) {
  const ItemBalanceEntry* row = rowOf(e);
  return row && (row->manaPerShot >= 1 || row->weaponFamily == "wand");
}

// Answers 0 for ammunition weapons and wands so the two hands can simply be added. A sword in the
// main hand with a wand in the second counts the sword alone.
int64_t sheetPlainWeaponDamage(const HeadlessInventoryEntry* e) {
  if (!e || sheetUsesAmmo(e) || sheetIsWand(e)) return 0;
  return CombatSheetAuthority::effectiveDamage(*e);
}

// An empty ammunition slot removes only the ammunition's share; the weapon's own damage still
// counts.
int64_t sheetAmmoDamage(const HeadlessActor& a) {
  const HeadlessInventoryEntry* ammo = inSlot(a, kSheetAmmo);
  return ammo ? CombatSheetAuthority::effectiveDamage(*ammo) : 0;
}

// A percent of the catalogue value: 100 leaves it as it is, which is what an uncrafted piece gets.
int64_t sheetCraftRoll(const HeadlessInventoryEntry& e) { return e.craft ? e.craft->statPercent() : 100; }

// Slots 4 and 5 are the rings. Both add up, each scaled by its own craft roll, and an empty slot
// or unknown class adds nothing.
RingRegenValues sheetRingRegenOf(const HeadlessActor& a) {
  RingRegenValues r;
  for (int64_t slot : {int64_t(4), int64_t(5)}) {
    const HeadlessInventoryEntry* e = inSlot(a, slot);
    if (const ItemBalanceEntry* row = rowOf(e)) r += RingRegenValues::of(*row, sheetCraftRoll(*e));
  }
  return r;
}

// Depends on the current maxHp, because the Colossus share is worked out from it. Whoever changes
// the maximum has to do so before asking for resistances.
double sheetForgeElementalPercent(const HeadlessActor& a) {
  return element_resistance::forgeBonusOf(UniqueItemRules::worn(a).list(), a.maxHp);
}

double sheetClampResistance(double v) { return element_resistance::clamped(v); }

}  // namespace

// The craft roll comes first and the enhancement then scales the rolled value, so the two
// compound. Items outside the weapon sheet and enhance-only groups keep the rolled value whatever
// their enhance level. An unknown class or a catalogue damage of 0 or less gives 0.
int64_t CombatSheetAuthority::effectiveDamage(const HeadlessInventoryEntry& e) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(e.itemClassId);
  if (!row || row->damage <= 0) return 0;
  const int64_t d = items::CraftedItemData::rolledStat(row->damage, e.craft ? &*e.craft : nullptr);
  if (items::ItemBalanceDerivation::effectiveUsesWeaponSheet(*row) ||
      items::ItemBalanceDerivation::effectiveSupportsEnhanceOnly(*row)) {
    return weapon_upgrade::scaledStat(d, e.enhanceLevel, row->group);
  }
  return d;
}

// Adds the catalogue bonus of each piece in slots 0 to 11 and ignores other keys. Craft roll and
// enhancement do not touch it: pieces with 3 and 5 give 8 at any enhance level.
int64_t CombatSheetAuthority::damageBonus(const HeadlessActor& a) {
  int64_t sum = 0;
  for (const auto& [slot, entry] : a.equipment) {
    if (slot < 0 || slot > 11) continue;
    if (const ItemBalanceEntry* row = ItemBalanceData::entryFor(entry.itemClassId)) sum += row->damageBonus;
  }
  return sum;
}

// The main hand decides which formula applies, and the second hand does so only when the main is
// empty. With a bonus of 5 and a level part of 10, a bow of 40 with ammunition of 25 gives 80, and
// two plain weapons of 40 and 30 give 85.
int64_t CombatSheetAuthority::totalDamage(const HeadlessActor& a, int64_t level) {
  const int64_t levelPart = CombatSheetSnapshot::bareHandedDamage(level);
  const HeadlessInventoryEntry* main = weaponIn(a, kSheetMainHand);
  const HeadlessInventoryEntry* second = weaponIn(a, kSheetSecondHand);
  const HeadlessInventoryEntry* primary = main ? main : second;
  const int64_t bonus = damageBonus(a);
  if (primary && sheetUsesAmmo(primary)) return sheetAmmoDamage(a) + effectiveDamage(*primary) + bonus + levelPart;
  // A wand leaves out the level part: a wand of 40 with a bonus of 5 rates 45 at every level. A
  // plain weapon in the other hand is not added either.
  if (primary && sheetIsWand(primary)) return bonus + effectiveDamage(*primary);
  const int64_t m = sheetPlainWeaponDamage(main);
  const int64_t s = sheetPlainWeaponDamage(second);
  if (m > 0 || s > 0) return m + s + bonus + levelPart;
  // Reached with bare hands or with weapons that have no damage of their own.
  return levelPart + bonus;
}

// Follows the cases of totalDamage without the bonus and the level part. Keep the order of the
// tests the same in both, or the two numbers on the sheet would describe different weapons.
int64_t CombatSheetAuthority::equippedWeaponDamage(const HeadlessActor& a) {
  const HeadlessInventoryEntry* main = weaponIn(a, kSheetMainHand);
  const HeadlessInventoryEntry* second = weaponIn(a, kSheetSecondHand);
  const HeadlessInventoryEntry* primary = main ? main : second;
  if (primary && sheetUsesAmmo(primary)) return sheetAmmoDamage(a) + effectiveDamage(*primary);
  if (primary && sheetIsWand(primary)) return effectiveDamage(*primary);
  return sheetPlainWeaponDamage(main) + sheetPlainWeaponDamage(second);
}

WeaponFamily CombatSheetAuthority::weaponFamily(const HeadlessActor& a) {
  for (int64_t slot : {kSheetMainHand, kSheetSecondHand}) {
    const ItemBalanceEntry* row = rowOf(weaponIn(a, slot));
    if (!row) continue;
    // A family name that does not parse is passed over like an empty hand, so the second hand can
    // still decide the family.
    if (auto f = items::WeaponFamilies::tryParse(row->weaponFamily)) return *f;
  }
  return WeaponFamily::bareHanded;
}

CombatSkill CombatSheetAuthority::heldWeaponSkill(const HeadlessActor& a) {
  const HeadlessInventoryEntry* main = weaponIn(a, kSheetMainHand);
  const HeadlessInventoryEntry* held = main ? main : weaponIn(a, kSheetSecondHand);
  // As an attack reads it: the item's own element, else its class's.
  std::optional<std::string> named;
  if (held) named = held->attackElement ? held->attackElement : rowOf(held)->attackElement;
  const DamageElement element = named ? damage_element::fromName(*named) : DamageElement::physical;
  return combat_skill::forAttack(element, weaponFamily(a));
}

// Takes the first hand with a positive value and never adds the two: 12 in the main hand and 20 in
// the second give 12, while 0 and 20 give 20.
int64_t CombatSheetAuthority::armorPenetration(const HeadlessActor& a) {
  for (int64_t slot : {kSheetMainHand, kSheetSecondHand}) {
    const ItemBalanceEntry* row = rowOf(weaponIn(a, slot));
    if (row && row->armorPenetration > 0) return row->armorPenetration;
  }
  return 0;
}

int64_t CombatSheetAuthority::ringExpMultiplierFor(const HeadlessActor& a) {
  return items::GearSlots::ringExpMultiplierFor(a.equipment);
}

// Share of the current level already earned, from 0 to 1. The span is flat below level 20 and
// grows with the square of the levels above it, meeting the flat part at exactly 20. At level 30
// it is 175,000 + 1480 x 100 = 323,000, so 161,500 points read 0.5. A negative level counts as 0,
// and surplus experience stops at 1.
double CombatSheetAuthority::proficiencyProgress(int64_t level, int64_t xpIntoLevel) {
  const int64_t l = std::max<int64_t>(level, 0);
  const double span = l < 20 ? 175'000.0 : 175'000.0 + 1480.0 * double(l - 20) * double(l - 20);
  return std::clamp(double(xpIntoLevel) / span, 0.0, 1.0);
}

double CombatSheetAuthority::physicalDefensePercent(const HeadlessActor& a) {
  return sheetClampResistance(a.combatSkills.physicalResistancePercent());
}

// Covers the necklace as well as both rings, and a forged piece adds 0. The sum is not capped
// here, because the cap belongs to the total with skills, forge and shards.
double CombatSheetAuthority::ringElementResistanceBonus(const HeadlessActor& a) {
  double sum = 0;
  for (int64_t slot : element_resistance::kGearBonusSlots)
    if (const HeadlessInventoryEntry* e = inSlot(a, slot))
      sum += element_resistance::gearBonusOf(e->itemClassId, e->craft.has_value());
  return sum;
}

CreatureResistanceSheet CombatSheetAuthority::incomingResistances(const HeadlessActor& a) {
  CreatureResistanceSheet r;
  r.physicalDefensePercent = physicalDefensePercent(a);
  const double ring = ringElementResistanceBonus(a);
  const double forge = sheetForgeElementalPercent(a);
  const ArmorShardResistanceBonuses shards = ShardEffects::resistanceBonusesForActor(a);
  auto element = [&](CombatSkill s) {
    // The cap falls on the sum, not on its parts: 60 from skills, 10 from rings and 20 from the
    // forge make 90 and are held to 75. Ring and forge shares are equal for all six elements;
    // skills and armour shards differ by element. Physical defence above takes none of these
    // bonuses.
    return sheetClampResistance(a.combatSkills.elementalResistancePercent(s) + ring + forge + shards.forSkill(s));
  };
  r.bloodResistancePercent = element(CombatSkill::blood);
  r.fireResistancePercent = element(CombatSkill::fire);
  r.iceResistancePercent = element(CombatSkill::ice);
  r.lightningResistancePercent = element(CombatSkill::lightning);
  r.earthResistancePercent = element(CombatSkill::earth);
  r.deathResistancePercent = element(CombatSkill::death);
  // No stun reduction travels with the resistances. The player's stun resistance is worked out in
  // combatStateEventFor from the skills and worn uniques.
  r.stunReductionPercent = 0;
  return r;
}

// Reads the actor and returns a new snapshot without registering it. The result is only as good as
// the equipment at that moment, which is why applyToActor strips the gear before calling this.
CombatSheetSnapshot CombatSheetAuthority::rebuild(const HeadlessActor& a, const HeadlessDungeonState* world) {
  CombatSheetSnapshot s;
  s.actorId = a.id;
  s.level = worn_gear::levelOf(a);
  const ElementProgression& skills = a.combatSkills;
  const WeaponFamily family = weaponFamily(a);
  for (int i = 0; i < kCombatSkillCount; ++i) {
    const auto skill = static_cast<CombatSkill>(i);
    s.proficiencyProgress[std::string(combat_skill::name(skill))] =
        proficiencyProgress(skills.levelOf(skill), skills.xpIntoLevelOf(skill));
  }
  for (DamageElement e : {DamageElement::blood, DamageElement::fire, DamageElement::ice, DamageElement::lightning,
                          DamageElement::earth, DamageElement::death}) {
    const CombatSkill skill = combat_skill::forAttack(e, WeaponFamily::bareHanded);
    // Five points per skill level, so level 12 shows as 60. Physical is left out of the loop
    // because its rating depends on the weapon family and is set below.
    s.elementProficiency[std::string(damage_element::name(e))] = 5 * skills.levelOf(skill);
  }
  const auto rank = hunter_rank::fromId(a.hunterRankId);
  // An unknown rank id gives no boost. Fractions round to the nearest whole percent, with halves
  // going up.
  s.rankDamageBoostPercent = rank ? int64_t(std::round(hunter_rank::tierBonusPercent(*rank))) : 0;
  s.equippedDamageBonus = damageBonus(a);
  s.totalDamage = totalDamage(a, s.level);
  s.equippedWeaponDamage = equippedWeaponDamage(a);
  s.physicalDamageRating = skills.physicalOutgoingRating(family);
  s.armorPenetration = armorPenetration(a);
  s.expMultiplier = ringExpMultiplierFor(a);
  s.walkSpeedPxPerSec = world ? world->naturalWalkSpeedOf(a)
                              : CharacterProgress::naturalWalkSpeedPxPerSec(s.level, false, 0, 0, 0);
  const RingRegenValues regen = sheetRingRegenOf(a);
  s.regenHpPercentPerTick = regen.hpPercentPerTick;
  s.regenManaPercentPerTick = regen.manaPercentPerTick;
  s.regenHpPerTick = regen.hpPerTick;
  s.regenManaPerTick = regen.manaPerTick;
  return s;
}

void CombatSheetAuthority::applyToActor(HeadlessActor& a, HeadlessDungeonState& world) {
  // Strip first: a piece the class may not wear must not reach the sheet.
  items::EquipAuthority::stripIneligibleArmor(
      items::EquipActorRef{items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags},
                           a.hunterClassId, a.quickEquipRotation});
  // Set on the actor as well as on the sheet. Both come from the same ring rule, so they agree
  // after this call.
  a.expMultiplier = ringExpMultiplierFor(a);
  world.setCombatSheet(a.id, rebuild(a, &world));
  a.armor = EquippedDefense::physicalArmor(a);
  a.elementalResistanceArmor = EquippedDefense::elementalResistanceArmor(a);
  a.physicalResistancePercent = physicalDefensePercent(a);
  // Has to come before the resistances: the forge's Colossus share is computed from maxHp, and
  // with the old maximum it would lag one refresh behind the gear.
  GearVitals::raiseActorMaxHpToClassCap(a);
  a.resistances = incomingResistances(a);
  // Runs once the sheet, armour, maximum hit points and resistances are all in place, so the rites
  // see finished numbers. Without a forge in force the step is skipped.
  if (ForgeRites* rites = BuildForgePort::current().rites) rites->onSheetRebuilt(a);
  GearVitals::applyActorMaxManaFromGear(a);
}

// An id the world does not know is ignored without an error.
void CombatSheetAuthority::applyToDungeon(HeadlessDungeonState& world, const std::string& actorId) {
  if (HeadlessActor* a = world.actorState(actorId)) applyToActor(*a, world);
}

CombatStateEvent CombatSheetAuthority::combatStateEventFor(const HeadlessActor& a, const HeadlessDungeonState* world) {
  const CombatSheetSnapshot s = rebuild(a, world);
  const HitUniqueValues unique = UniqueItemRules::hitValuesForActor(a);
  const WeaponShardBonuses shards = ShardEffects::allWeaponShardBonuses(a);
  CombatStateEvent e;
  e.actorId = a.id;
  e.level = s.level;
  e.totalDamage = s.totalDamage;
  e.physicalDamageRating = s.physicalDamageRating;
  e.rankDamageBoostPercent = s.rankDamageBoostPercent;
  e.elementProficiency = s.elementProficiency;
  e.proficiencyProgress = s.proficiencyProgress;
  e.armorPenetration = s.armorPenetration;
  e.armor = EquippedDefense::physicalArmor(a);
  e.physicalResistancePercent = physicalDefensePercent(a);
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  e.magicShieldActive = a.magicShieldActive;
  e.damageToManaPercent = a.passiveDamageToManaPercent;
  e.regenHpPercentPerTick = s.regenHpPercentPerTick;
  e.regenManaPercentPerTick = s.regenManaPercentPerTick;
  e.regenHpPerTick = s.regenHpPerTick;
  e.regenManaPerTick = s.regenManaPerTick;
  e.expMultiplier = s.expMultiplier;
  e.walkSpeedPxPerSec = s.walkSpeedPxPerSec;
  e.pvpEnabled = a.pvpEnabled;
  // The shard part is the same total over both hands that the attack rules add per hit, so the
  // figure shown does not depend on which hand strikes.
  e.lifeStealPercent = unique.lifeStealPercent + shards.lifeStealPercent;
  e.manaLeechPercent = unique.manaDrainPercent + shards.manaLeechPercent;
  e.stunResistancePercent = StunResistance::combinedPercent(a.skills()->passiveStunDurationReductionPercent(),
                                                            unique.crowdControlReductionPercent);
  e.healingReceivedPercent = world ? world->totalHealingReceivedPercentForActor(a)
                                   : UniqueItemRules::healingReceivedPercentForActor(a);
  return e;
}

}  // namespace vorthune
