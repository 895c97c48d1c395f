/*
 * Works out a weapon's effective numbers, its enhancement limits and its ground light, and
 * supplies the table of starting weapons. Where the item table has a row for the class, the row's
 * values win over those given to the constructor, which serve as a fallback. Damage is then
 * changed by the craft roll and the enhancement level, while armour penetration and mana per shot
 * are used as they stand.
 */
#include "components/game/items/weapon.h"

#include "sim/items/starting_weapons.h"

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
  // Runs after the member initialisers because the light depends on the element and the mana cost
  // set there.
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

// The order matters: the craft roll changes the base first, and the enhancement then scales the
// rolled value. A weapon that cannot be enhanced stops at the roll.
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

// The two limits differ: at levels 6 to 8 canEnhance is false while canApplyBlessedGem still
// holds, and at 9 both are false.
bool Weapon::canEnhance() const { return supportsEnhance() && weapon_upgrade::clampEnhance(enhanceLevel) < 6; }
bool Weapon::canApplyBlessedGem() const {
  return supportsEnhance() && weapon_upgrade::clampEnhance(enhanceLevel) < 9;
}

// Compares addresses, so a weapon cannot pair with itself, but two separate weapons of the same
// class can.
bool Weapon::canShareHandsWith(const Weapon& other) const {
  if (&other == this || twoHanded) return false;
  return !other.twoHanded;
}

void Weapon::applyWandPresentation() {
  // A wand infused with an element glows in its colour; any other weapon
  // lights its tile dimly.
  if (!attackElement || manaPerShot < 1) setGroundLight(3.0, 0x3C141496u);
  else setGroundLight(1.75, WandInfusion::colorOf(*attackElement).withOpacity(0.5).value);
}

std::string Weapon::toString() const {
  return "Weapon. ClassID: " + std::to_string(classId) + ", tier:" + std::to_string(materialTier) + " +" +
         std::to_string(enhanceLevel) + ", Damage: " + std::to_string(effectiveDamage()) +
         ", Range: " + std::to_string(range) + ", Armor penetration: " + std::to_string(effectiveArmorPenetration());
}

// The rule of each start (class, element, hands, arrows) is the item rules'
// table; the create dialog adds only a name and an icon per entry.
const std::array<StartingWeapon, 12>& StartingWeapon::all() {
  static constexpr const char* bow = "assets/images/weapons/icons/bow.png";
  static constexpr const char* dagger = "assets/images/weapons/icons/dagger.png";
  struct Shown {
    const char* name;
    const char* icon;
  };
  static constexpr std::array<Shown, 12> shown{{
      {"Bow", bow},
      {"Knife", dagger},
      {"Sailor's Blade", dagger},
      {"Training Claymore", dagger},
      {"Rusty Woodsman's Axe", dagger},
      {"Chipped Axe", dagger},
      {"Splintered Cudgel", dagger},
      {"Beginner Fire Wand", bow},
      {"Beginner Ice Wand", bow},
      {"Beginner Lightning Wand", bow},
      {"Beginner Earth Wand", bow},
      {"Beginner Death Wand", bow},
  }};
  // Names and rules are paired by position. This catches a differing count but not a differing
  // order, so a rule moved in kStartingWeapons needs its row here moved too.
  static_assert(shown.size() == items::kStartingWeapons.size());
  // Built once, on the first call; later calls return a reference to the same table.
  static const std::array<StartingWeapon, 12> table = [] {
    std::array<StartingWeapon, 12> t{};
    for (size_t i = 0; i < t.size(); ++i) {
      const items::StartingWeaponRule& r = items::kStartingWeapons[i];
      t[i] = StartingWeapon{r.itemClassId, shown[i].name, shown[i].icon, r.withArrows, r.element, r.secondHand};
    }
    return t;
  }();
  return table;
}

// An index out of range, such as -1 or 12, gives the first entry, the Bow, so the caller gets a
// valid weapon.
const StartingWeapon& StartingWeapon::byIndex(int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(all().size())) return all()[0];
  return all()[static_cast<size_t>(index)];
}

}  // namespace vorthune
