#include "components/game/items/weapon.h"

#include <cmath>

#include "sim/items/gear_tiers.h"

namespace vorthune {

Weapon::Weapon(int64_t classId, int64_t dmg, bool onTheGround, engine::e2d::Vector2 position, SpriteBytes bytes,
               Options o)
    : Item(classId, onTheGround, position, std::move(bytes), weapon_upgrade::clampEnhance(o.enhanceLevel)),
      damage(dmg),
      range(o.range),
      armorPenetration(o.armorPenetration),
      twoHanded(o.twoHanded),
      usesAmmo(o.usesAmmo),
      attackElement(o.attackElement),
      manaPerShot(o.manaPerShot) {
  materialTier = items::GearTiers::forgedTier(classId);
  applyWandPresentation();
}

bool Weapon::usesWeaponSheet() const {
  const ItemData* d = def();
  return d && d->usesWeaponSheet();
}

bool Weapon::supportsEnhanceOnly() const {
  const ItemData* d = def();
  return d && d->supportsEnhanceOnly();
}

int64_t Weapon::effectiveDamage() const {
  const ItemData* d = def();
  const int64_t base = d ? d->row.damage : damage;
  const int64_t rolled = items::CraftedItemData::rolledStat(base, craft() ? &*craft() : nullptr);
  if (!supportsEnhance()) return rolled;
  return weapon_upgrade::scaledStat(rolled, enhanceLevel, d ? d->row.group : 0);
}

int64_t Weapon::effectiveArmorPenetration() const {
  const ItemData* d = def();
  return d ? d->row.armorPenetration : armorPenetration;
}

int64_t Weapon::effectiveManaPerShot() const {
  const ItemData* d = def();
  return d ? d->row.manaPerShot : manaPerShot;
}

bool Weapon::canEnhance() const { return supportsEnhance() && weapon_upgrade::clampEnhance(enhanceLevel) < 6; }
bool Weapon::canApplyBlessedGem() const {
  return supportsEnhance() && weapon_upgrade::clampEnhance(enhanceLevel) < 9;
}

bool Weapon::canShareHandsWith(const Weapon& other) const {
  if (&other == this || twoHanded) return false;
  return !other.twoHanded;
}

void Weapon::applyWandPresentation() {
  // The light itself is registered by the world manager while on the ground.
  wandGlow = (!attackElement || manaPerShot < 1) ? 0x3C141496u : WandInfusion::colorOf(*attackElement).withOpacity(0.5).value;
}

std::string Weapon::toString() const {
  return "Weapon. ClassID: " + std::to_string(classId) + ", tier:" + std::to_string(materialTier) + " +" +
         std::to_string(enhanceLevel) + ", Damage: " + std::to_string(effectiveDamage()) +
         ", Range: " + std::to_string(range) + ", Armor penetration: " + std::to_string(effectiveArmorPenetration());
}

const std::array<StartingWeapon, 12>& StartingWeapon::all() {
  static const char* bow = "assets/images/weapons/icons/bow.png";
  static const char* dagger = "assets/images/weapons/icons/dagger.png";
  static const std::array<StartingWeapon, 12> table{{
      {435, "Bow", bow, true, std::nullopt, false},
      {8712, "Knife", dagger, false, std::nullopt, true},
      {8727, "Sailor's Blade", dagger, false, std::nullopt, true},
      {8776, "Training Claymore", dagger, false, std::nullopt, false},
      {9123, "Rusty Woodsman's Axe", dagger, false, std::nullopt, true},
      {8940, "Chipped Axe", dagger, false, std::nullopt, false},
      {8943, "Splintered Cudgel", dagger, false, std::nullopt, false},
      {8715, "Beginner Fire Wand", bow, false, DamageElement::fire, false},
      {8715, "Beginner Ice Wand", bow, false, DamageElement::ice, false},
      {8715, "Beginner Lightning Wand", bow, false, DamageElement::lightning, false},
      {8715, "Beginner Earth Wand", bow, false, DamageElement::earth, false},
      {8715, "Beginner Death Wand", bow, false, DamageElement::death, false},
  }};
  return table;
}

const StartingWeapon& StartingWeapon::byIndex(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(all().size())) return all()[0];
  return all()[static_cast<size_t>(index)];
}

int64_t StartingWeapon::indexForItemId(int64_t itemId) {
  for (size_t i = 0; i < all().size(); ++i)
    if (all()[i].itemId == itemId) return static_cast<int64_t>(i);
  return 0;
}

}  // namespace vorthune
