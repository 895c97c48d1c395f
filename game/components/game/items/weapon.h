#pragma once
// A weapon held in a hand slot: the numbers the client shows and predicts
// with, its enhancement rules and its wand light. Starting weapons and the
// wand glow colours live here too.
#include <array>
#include <optional>
#include <string>

#include "components/game/items/item.h"
#include "components/game/items/item_icon_services.h"
#include "components/catalogs/item_import.h"

namespace vorthune {

class Weapon : public Item {
 public:
  struct Options {
    int64_t armorPenetration = 0;
    std::optional<DamageElement> attackElement;
    int64_t enhanceLevel = 0;
    int64_t manaPerShot = 0;
    int64_t range = 1;
    bool twoHanded = false;
    bool usesAmmo = false;
  };
  // The material tier follows from the class id, whatever a caller knows.
  Weapon(int64_t classId, int64_t damage, bool onTheGround, engine::e2d::Vector2 position, SpriteBytes bytes,
         Options options);

  const ItemData* def() const { return ItemImport::byId(classId); }
  bool usesWeaponSheet() const;
  bool supportsEnhanceOnly() const;
  bool supportsEnhance() const { return usesWeaponSheet() || supportsEnhanceOnly(); }
  int64_t effectiveDamage() const;
  int64_t effectiveArmorPenetration() const;
  int64_t effectiveManaPerShot() const;
  bool isDistance() const { return usesAmmo || (attackElement && manaPerShot > 0) || range > 1; }
  bool canEnhance() const;
  bool canApplyBlessedGem() const;
  bool canShareHandsWith(const Weapon& other) const;
  // The wand's light: dim without an element or mana cost, else its glow.
  void applyWandPresentation();
  std::string toString() const override;

  int64_t damage;
  int64_t range;
  int64_t armorPenetration;
  bool twoHanded;
  bool usesAmmo;
  std::optional<DamageElement> attackElement;
  int64_t manaPerShot;
};

struct StartingWeapon {
  int64_t itemId;
  const char* name;
  const char* iconAsset;
  bool withArrows;
  std::optional<DamageElement> element;
  bool secondHand;

  static const std::array<StartingWeapon, 12>& all();
  // Out of range: the bow.
  static const StartingWeapon& byIndex(int64_t index);
};

}  // namespace vorthune
