#pragma once
// The forge's strength as a ring of eight runes around the item to be
// forged: one rune per gear tier up to the tier the offered mineral stands
// for, the last lit as far as the offering covers the forging's materials.
#include <cstdint>
#include <string>

#include "core/ordered_map.h"
#include "platform/gfx/color.h"
#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"

namespace vorthune {

struct ForgePower {
  // 1..8 when the offering holds one kind of tier mineral that forges the
  // class's gear, else 0.
  int64_t gearGroup = 0;
  int64_t minerals = 0;
  // The smallest share of a needed material that is offered, 0..1.
  double fill = 0;
  // Which material names the tier: weapons have their own.
  ForgeCraftCategory category = ForgeCraftCategory::weapon;

  static ForgePower of(const ForgeCraftClass& c, const InsertionOrderedMap<int64_t, int64_t>& offered,
                       const ForgeCost& need);
  // How far the arc runs, in eighths of the ring: 0 without a tier.
  double progress() const;
  // How much rune i (0 at the top, clockwise) is lit, 0..1.
  double litShare(int i) const;
  // What the flame says of the offering, translated: why it names no tier,
  // or the tier's material and whether the offering covers the forging.
  std::string line() const;
};

// The material a gear group's tier is named after, translated: weapon
// names for weapons, armour names for armour and jewellery.
std::string forgeTierMaterial(ForgeCraftCategory category, int64_t gearGroup);

struct ForgePowerRing {
  static constexpr double kSize = 104;
  // The colour of a gear group's band: orange, pale gold, ice, violet.
  static engine::gfx::Color stepColor(int64_t gearGroup);
  // The ring of `power` around `child`, `size` on a side; drawn still, so
  // an open panel that nothing changes paints nothing.
  static engine::ui::V view(const ForgePower& power, double size, engine::ui::V child);
};

}  // namespace vorthune
