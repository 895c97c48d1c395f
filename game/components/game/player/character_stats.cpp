// The hero's gear-derived numbers, recomputed whole after every change of
// level, equipment or a counting status: never stored as a running sum.
#include "components/game/creatures/creature_manager.h"
#include "components/game/animation/character_auras.h"
#include "components/game/animation/status_marks.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/items/weapon.h"
#include "components/game/player/character.h"
#include "imports/item_balance.h"
#include "sim/character_build/element_resistance.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/wing_catalog.h"
#include "components/catalogs/item_import.h"
#include "sim/combat/combat_math.h"
#include "sim/items/gear_classes.h"
#include "sim/items/pets.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/missing_hp_curve.h"
#include "sim/progression/skill_loadout.h"
#include "sim/walk_speed.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

namespace {
bool characterStatsIsWand(const Weapon* w) { return w && w->attackElement && w->manaPerShot >= 1; }

int64_t characterStatsDamageBonus(const Equipment& e) {
  int64_t sum = 0;
  for (const ItemPtr& item : e.slots)
    if (item)
      if (const ItemBalanceEntry* b = ItemBalanceData::entryFor(item->classId)) sum += b->damageBonus;
  return sum;
}

// The tree's own abilities count with the gear's in every percent of the
// recompute, as they do in the world's sheet.
void characterStatsSyncTreeAbilities(Character& hero) {
  if (const auto skills = SkillTrees::loadout(hero.hunterClassId, hero.skillPoints))
    hero.equipment.extraAbilityClassIds = SkillAbilityIds::idsFor(*skills);
  else
    hero.equipment.extraAbilityClassIds.clear();
}

constexpr DamageElement kCharacterStatsElements[] = {DamageElement::blood,     DamageElement::fire,
                                                     DamageElement::ice,       DamageElement::lightning,
                                                     DamageElement::earth,     DamageElement::death};

// The combat skills' proficiencies and resistances: physical from the held
// weapon's family, each element from its own skill.
void characterStatsApplyCombatSkills(Character& hero) {
  const ElementProgression& p = hero.elementProgress;
  hero.setProficiency(DamageElement::physical, p.physicalOutgoingRating(hero.equipment.heldWeaponFamily()));
  hero.setResistancePercent(DamageElement::physical, p.physicalResistancePercent());
  for (DamageElement e : kCharacterStatsElements) {
    const CombatSkill skill = combat_skill::forAttack(e, WeaponFamily::bareHanded);
    hero.setProficiency(e, 5 * p.levelOf(skill));
    hero.setResistancePercent(e, p.elementalResistancePercent(skill));
  }
}

// A bonus to every element's resistance, never to the physical one.
void characterStatsAddElementResistance(Character& hero, double percent) {
  if (!(percent > 0)) return;
  for (DamageElement e : kCharacterStatsElements)
    hero.setResistancePercent(e, element_resistance::clamped(hero.resistancePercentFor(e) + percent));
}

// The necklace's and rings' catalogue resistance, then the armour.
void characterStatsApplyGearBonuses(Character& hero) {
  double ring = 0;
  for (int64_t slot : element_resistance::kGearBonusSlots)
    if (const ItemPtr item = hero.equipment.at(slot))
      ring += element_resistance::gearBonusOf(item->classId, item->craft().has_value());
  characterStatsAddElementResistance(hero, ring);
  hero.armor = hero.equipment.equippedPhysicalArmor();
  hero.flatElementalResistance = hero.equipment.equippedElementalResistanceArmor();
}

// The forge's share over the worn abilities (unique and crafted rites, the
// tree's own), then perseverance's tree bonus while it runs.
void characterStatsApplyForgeAndPerseverance(Character& hero) {
  const WornAbilities worn(UniqueItemRules::abilitiesForItemClassIds(hero.equipment.equippedAbilityClassIds()));
  if (!worn.list().empty())
    characterStatsAddElementResistance(hero, element_resistance::forgeBonusOf(worn.list(), hero.maxHitPoints));
  if (hero.perseveranceActive) {
    const auto skills = SkillTrees::loadout(hero.hunterClassId, hero.skillPoints);
    if (skills) characterStatsAddElementResistance(hero, skills->perseveranceResistancePercent());
  }
}
}  // namespace

bool Character::hasUniqueArmorCarried() const {
  // Read each frame by the drawing: a pass over the bag, nothing allocated.
  for (const ItemPtr& item : inventory.items)
    if (item && UniqueItemRules::isUniqueArmorClass(item->classId)) return true;
  return _wornGear.uniqueArmorCarried;
}

void Character::onEquipmentChange() {
  ++_equipmentRecomputes;
  _noteWornGear();
  characterStatsSyncTreeAbilities(*this);
  baseDamage = character_rules::baseDamageForLevel(level);
  int64_t bonus = characterStatsDamageBonus(equipment);
  Weapon* first = dynamic_cast<Weapon*>(equipment.at(kWeaponSlot).get());
  Weapon* second = dynamic_cast<Weapon*>(equipment.at(3).get());
  Weapon* primary = first ? first : second;
  const ItemPtr ammo = equipment.at(Equipment::kAmmoSlot);
  const bool canShoot = ammo && ammo->count() >= 1;
  if (primary && primary->usesAmmo && canShoot) {
    const Ammunition* arrows = dynamic_cast<const Ammunition*>(ammo.get());
    const int64_t ammoDamage = arrows ? arrows->dmg : 0;
    totalDamage = ammoDamage + primary->effectiveDamage() + bonus + baseDamage;
    attackRange = primary->range;
  } else if (characterStatsIsWand(primary)) {
    totalDamage = bonus + primary->effectiveDamage();
    attackRange = primary->range;
  } else {
    auto melee = [](const Weapon* w) {
      return w && !w->usesAmmo && !characterStatsIsWand(w) ? w->effectiveDamage() : int64_t(0);
    };
    const int64_t a = melee(first), b = melee(second);
    if (a > 0 || b > 0) bonus += a + b;
    totalDamage = bonus + baseDamage;
    attackRange = !primary || primary->usesAmmo ? 1 : primary->range;
  }
  _refreshAttackSpeed();
  characterStatsApplyCombatSkills(*this);
  characterStatsApplyGearBonuses(*this);
  // The constructor keeps the pace and maxima it was given; every later
  // recompute follows the class, the points and the gear.
  if (_built) {
    _refreshNaturalWalkSpeed();
    // With a simulation its vitals events carry the maxima.
    if (clientAppliesLocalCombatOutcome()) {
      _syncMaxHitPointsFromClass();
      _syncMaxManaFromClass();
    }
  }
  // The forge's share reads the new maximum hit points.
  characterStatsApplyForgeAndPerseverance(*this);
}

// ---- class passives and the gear's percents ---------------------------------------------------

namespace {
std::shared_ptr<const SkillLoadout> characterStatsLoadout(const Character& hero) {
  auto l = SkillTrees::loadout(hero.hunterClassId, hero.skillPoints);
  return l ? l : SkillLoadout::empty();
}
}  // namespace

double Character::totalAttackSpeedBonusPercent() const {
  const auto skills = characterStatsLoadout(*this);
  const double rage = missing_hp_curve::missingHpBonusPercent(hitPoints, maxHitPoints, skills->axeRageMaxBonusPercent());
  const double gear = UniqueItemRules::attackSpeedPercentForItemClassIds(equipment.equippedAbilityClassIds());
  return std::min(skills->passiveAttackSpeedBonusPercent() + std::min(rage + gear, 300.0), 600.0);
}

Character::RageLevel Character::rageLevel() const {
  // Only a wounded hero rages: the tree is not read at full health.
  if (_dead || maxHitPoints <= 0 || hitPoints >= maxHitPoints) return {};
  const double max = characterStatsLoadout(*this)->axeRageMaxBonusPercent();
  if (!(max > 0)) return {};
  return {max, missing_hp_curve::missingHpBonusPercent(hitPoints, maxHitPoints, max)};
}

void Character::_tickRageAura() {
  if (!manager || !OrbitAuraEffect::glows(manager->glowSpawners())) return;
  if (const RageLevel r = rageLevel(); RageAuraEffect::intensity(r.max, r.current) <= 0) return;
  auto self = std::static_pointer_cast<Character>(weak_from_this().lock());
  if (!self) return;
  std::weak_ptr<const Character> me = self;
  auto strength = [me] {
    auto hero = me.lock();
    const RageLevel r = hero ? hero->rageLevel() : RageLevel{};
    return std::clamp(RageAuraEffect::intensity(r.max, r.current), 0.0, 1.0);
  };
  OrbitAuraEffect::ensure([this](const std::shared_ptr<FxComponent>& fx) { manager->addFx(fx, fxFloorId()); },
                          [strength] { return strength() > 0; }, self, OrbitAuraStyle::rageVyres, strength);
}

void Character::_refreshAttackSpeed() {
  attacksPerMinute = combat_math::meleeAttackSpeedPerMinute(totalAttackSpeedBonusPercent());
}

void Character::_refreshNaturalWalkSpeed() {
  if (!_authoritativeWalkSpeed) {
    const double percent = characterStatsLoadout(*this)->passiveMovementSpeedBonusPercent() +
                           UniqueItemRules::movementSpeedPercentForItemClassIds(equipment.equippedAbilityClassIds());
    naturalSpeed = naturalWalkSpeedPxPerSec(level, nightDashRemainingSeconds > 0, equipment.equippedSpeedBonus(),
                                            hasteSpeedBonus, percent);
  }
  refreshSpeedFromStatus();
}

void Character::applyAuthoritativeNaturalWalkSpeed(double pxPerSec) {
  if (!std::isfinite(pxPerSec) || pxPerSec <= 0) return;
  _authoritativeWalkSpeed = true;
  naturalSpeed = pxPerSec;
  // A slow or stone skin still holds on top of the authority's pace.
  refreshSpeedFromStatus();
}

void Character::clearAuthoritativeWalkSpeed() {
  if (!_authoritativeWalkSpeed) return;
  _authoritativeWalkSpeed = false;
  _refreshNaturalWalkSpeed();
}

namespace {

// The worn wings' share of the unique percents, as the world adds it.
WingBonuses characterStatsWings(const Equipment& e) {
  const ItemPtr wings = e.at(WingCatalog::kSlot);
  return wings ? WingCatalog::bonusesFor(wings->classId, wings->enhanceLevel) : WingBonuses{};
}

// (HP, mana) the worn gear gives this hero's class, piece by piece by the
// world's rule: armour the class may not wear gives nothing.
std::pair<int64_t, int64_t> characterStatsWornVitals(const Character& c) {
  std::pair<int64_t, int64_t> sum{0, 0};
  for (const ItemPtr& i : c.equipment.slots) {
    const ItemData* d = i ? ItemImport::byId(i->classId) : nullptr;
    if (!d) continue;
    const auto [hp, mana] = EquippedDefense::wornVitalBonus(headlessInventoryEntryFromItem(*i), d->row, c.hunterClassId);
    sum.first += hp;
    sum.second += mana;
  }
  return sum;
}

}  // namespace

// The world's cap rule on the hero's own numbers: the solo world copies its
// maximum back after every sync, so the two must never differ.
int64_t Character::classMaxHitPoints() const {
  const double percent = UniqueItemRules::maxHpPercentForItemClassIds(equipment.equippedAbilityClassIds()) +
                         characterStatsWings(equipment).maxHpPercent;
  return GearVitals::hpCapFor(level, hunterClassId, skillPoints, characterStatsWornVitals(*this).first,
                              percent);
}

int64_t Character::classMaxMana() const {
  const double percent = UniqueItemRules::maxManaPercentForItemClassIds(equipment.equippedAbilityClassIds()) +
                         characterStatsWings(equipment).maxManaPercent;
  return GearVitals::manaCapFor(level, hunterClassId, skillPoints, characterStatsWornVitals(*this).second,
                                percent);
}

void Character::_syncMaxHitPointsFromClass() {
  // A dying hero stays at 0 whatever its maximum does.
  std::tie(hitPoints, maxHitPoints) = GearVitals::raisedHp(hitPoints, maxHitPoints, classMaxHitPoints());
}

void Character::_syncMaxManaFromClass() {
  maxMana = classMaxMana();
  mana = std::clamp<int64_t>(mana, 0, std::max<int64_t>(maxMana, 0));
}

double Character::classDamageReductionPercent() const {
  return characterStatsLoadout(*this)->valorDamageReductionPercent(hitPoints, maxHitPoints);
}

double Character::damageTakenPercent() const {
  return UniqueItemRules::damageReceivedPercentForItemClassIds(equipment.equippedAbilityClassIds());
}

RingRegenValues Character::equippedRingRegen() const {
  RingRegenValues sum;
  for (int64_t slot : items::GearSlots::kRingSlots) {
    const ItemPtr ring = equipment.at(slot);
    const ItemBalanceEntry* row = ring ? ItemBalanceData::entryFor(ring->classId) : nullptr;
    if (!row) continue;
    sum += RingRegenValues::of(*row, ring->craft() ? ring->craft()->statPercent() : 100);
  }
  return sum;
}

}  // namespace vorthune

// ---- timed gear -------------------------------------------------------------------------------

namespace vorthune {

namespace {
// What the panels show of a clock: whole seconds of a ring, the fed percent of a pet.
int64_t characterWornShown(int64_t slot, const std::optional<double>& remaining) {
  if (slot == items::kPetSlot)
    return int64_t(std::ceil(items::PetCatalog::fedSeconds(remaining) * 100 / items::kPetFullSeconds));
  return remaining ? int64_t(std::ceil(std::clamp(*remaining, -1.0, 9.0e15))) : -1;
}
}  // namespace

void Character::adoptWornClocks(const items::WornClocks& clocks) {
  bool shownChanged = false;
  for (const std::optional<items::WornClock>& clock : clocks) {
    if (!clock) continue;
    const ItemPtr item = equipment.at(clock->slot);
    // A piece the world has not heard of yet keeps its own clock.
    if (!item || item->classId != clock->itemClassId) continue;
    if (item->wearRemainingSeconds == clock->remainingSeconds) continue;
    shownChanged |= characterWornShown(clock->slot, item->wearRemainingSeconds) !=
                    characterWornShown(clock->slot, clock->remainingSeconds);
    item->wearRemainingSeconds = clock->remainingSeconds;
  }
  if (shownChanged) notifyEquipmentUI();
}

void Character::tickEquippedWearables(double dt) {
  // Time spent dead wears nothing out; beside a simulation the world counts.
  if (!clientAppliesLocalCombatOutcome() || _dead || hitPoints < 1 || !(dt > 0)) return;
  bool ringGone = false, petStarved = false, petPercentChanged = false;
  for (int64_t slot : items::GearSlots::kRingSlots) {
    const ItemPtr ring = equipment.at(slot);
    if (!ring) continue;
    const ItemData* def = ItemImport::byId(ring->classId);
    const int64_t duration = def ? def->row.wearDurationSeconds : 0;
    if (duration <= 0) continue;
    double left = ring->wearRemainingSeconds.value_or(double(duration));
    left -= dt;
    ring->wearRemainingSeconds = std::max(0.0, left);
    if (left <= 0) {
      equipment.slots[size_t(slot)] = nullptr;
      ringGone = true;
    }
  }
  if (const ItemPtr pet = equipment.at(items::kPetSlot); pet && items::PetCatalog::forItem(pet->classId)) {
    const double fed = items::PetCatalog::fedSeconds(pet->wearRemainingSeconds);
    if (fed > 0) {
      const double now = std::max(fed - dt, 0.0);
      pet->wearRemainingSeconds = now;
      petPercentChanged = characterWornShown(items::kPetSlot, now) != characterWornShown(items::kPetSlot, fed);
      petStarved = now <= 0;
    }
  }
  if (ringGone || petStarved) onEquipmentChange();
  if (ringGone || petPercentChanged) notifyEquipmentUI();
}

}  // namespace vorthune
