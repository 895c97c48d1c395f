// The hero's gear-derived numbers, recomputed whole after every change of
// level, equipment or a counting status: never stored as a running sum.
#include "components/game/items/weapon.h"
#include "components/game/player/character.h"
#include "imports/item_balance.h"
#include "sim/build/unique_item_rules.h"
#include "components/catalogs/item_import.h"
#include "sim/items/gear_classes.h"
#include "sim/items/pets.h"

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
}

}  // namespace vorthune

// ---- timed gear -------------------------------------------------------------------------------

namespace vorthune {

void Character::tickEquippedWearables(double dt) {
  // Time spent dead wears nothing out.
  if (_dead || hitPoints < 1 || !(dt > 0)) return;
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
    // With a simulation its equipment event takes the worn ring away; the
    // clock here only shows the time running out.
    if (left <= 0 && clientAppliesLocalCombatOutcome()) {
      equipment.slots[size_t(slot)] = nullptr;
      ringGone = true;
    }
  }
  if (const ItemPtr pet = equipment.at(items::kPetSlot); pet && items::PetCatalog::forItem(pet->classId)) {
    const double fed = items::PetCatalog::fedSeconds(pet->wearRemainingSeconds);
    if (fed > 0) {
      auto percent = [](double s) { return int64_t(std::ceil(s * 100 / items::kPetFullSeconds)); };
      const double now = std::max(fed - dt, 0.0);
      pet->wearRemainingSeconds = now;
      petPercentChanged = percent(now) != percent(fed);
      petStarved = now <= 0;
    }
  }
  if (ringGone || petStarved) onEquipmentChange();
  if (ringGone || petPercentChanged) notifyEquipmentUI();
}

}  // namespace vorthune
