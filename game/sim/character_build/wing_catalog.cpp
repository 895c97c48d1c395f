/*
 * Works out a wing's bonuses from just its item id and enhance level. The id's offset gives tier
 * and archetype, the tier picks the base values from the tables, and the level raises them. Damage
 * increase and absorb gain an added level part, while the archetype's own bonuses are multiplied
 * by a level factor.
 */
#include "sim/character_build/wing_catalog.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/items/wing_sheets.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace {

// Indexed by tier directly, with a zero at index 0 for no tier. The level tables hold what level
// 20 adds in full.
constexpr std::array<double, 5> kDealtBase = {0, 12, 28, 52, 84}, kDealtLevel = {0, 24, 36, 48, 60};
constexpr std::array<double, 5> kAbsorbBase = {0, 12, 24, 40, 60}, kAbsorbLevel = {0, 12, 18, 24, 30};
constexpr std::array<double, 5> kDamage = {0, 8, 16, 28, 44}, kVitals = {0, 12, 24, 40, 64};
constexpr std::array<double, 5> kSpeed = {0, 10, 20, 32, 48}, kMove = {0, 6, 10, 16, 24}, kCooldown = {0, 4, 8, 14, 20};

double round1(double v) { return std::round(v * 10) / 10; }  // halves away from zero

// Ids run tier by tier, four archetypes each, in declaration order.
WingSpec specAt(int64_t offset) {
  // Offset 6 (id 12366) gives tier 2 and archetype 2, utility. Reordering the enum would change
  // what existing ids mean.
  return WingSpec{WingCatalog::kFirstId + offset, offset / 4 + 1, WingArchetype(offset % 4),
                  items::kWingSheets[size_t(offset)]};
}

}  // namespace

std::optional<WingSpec> WingCatalog::forItem(int64_t id) {
  // specAt does not check its offset, so this test keeps the sheet lookup in range.
  if (!isWings(id)) return std::nullopt;
  return specAt(id - kFirstId);
}

std::vector<int64_t> WingCatalog::idsOfTier(int64_t tier) {
  if (tier < 1 || tier > 4) return {};
  std::vector<int64_t> out;
  for (int64_t i = 0; i < 4; ++i) out.push_back(kFirstId + (tier - 1) * 4 + i);
  return out;
}

double WingCatalog::levelShare(int64_t level) {
  const double l = double(std::clamp<int64_t>(level, 0, 20));
  // Levels above 9 count one and a half times: level 9 gives 9 / 25.5, about 0.35, and level 20
  // gives (9 + 16.5) / 25.5 = 1.
  return (l <= 9 ? l : 9 + 1.5 * (l - 9)) / 25.5;
}

double WingCatalog::extraScale(int64_t level) { return 1 + 0.025 * double(std::clamp<int64_t>(level, 0, 20)); }

double WingCatalog::levelDamageIncrease(int64_t tier, int64_t level) {
  return kDealtLevel[size_t(std::clamp<int64_t>(tier, 0, 4))] * levelShare(level);
}

double WingCatalog::levelDamageAbsorb(int64_t tier, int64_t level) {
  return kAbsorbLevel[size_t(std::clamp<int64_t>(tier, 0, 4))] * levelShare(level);
}

WingBonuses WingCatalog::bonusesFor(int64_t id, int64_t level) {
  const auto spec = forItem(id);
  if (!spec) return {};
  const size_t t = size_t(spec->tier);
  // These weights shift only the tier's base between damage and absorb; the level part is the same
  // for every archetype.
  double wd = 1, wa = 1;
  switch (spec->archetype) {
    case WingArchetype::offensive: wd = 1.25, wa = 0.75; break;
    case WingArchetype::defensive: wd = 0.75, wa = 1.25; break;
    case WingArchetype::utility: wd = 0.9, wa = 0.9; break;
    case WingArchetype::attackSpeed: wd = 1.0, wa = 0.9; break;
  }
  const double scale = extraScale(level);
  WingBonuses b;
  b.damageIncreasePercent = round1(kDealtBase[t] * wd + levelDamageIncrease(spec->tier, level));
  // A tier 4 defensive wing at level 20 reaches 60 * 1.25 + 30 = 105 and is held at 90.
  b.damageAbsorbPercent = round1(std::clamp(kAbsorbBase[t] * wa + levelDamageAbsorb(spec->tier, level), 0.0, 90.0));
  switch (spec->archetype) {
    case WingArchetype::offensive: b.damageDealtPercent = round1(kDamage[t] * scale); break;
    case WingArchetype::defensive: b.maxHpPercent = b.maxManaPercent = round1(kVitals[t] * scale); break;
    case WingArchetype::attackSpeed: b.attackSpeedPercent = round1(kSpeed[t] * scale); break;
    case WingArchetype::utility:
      b.movementSpeedPercent = round1(kMove[t] * scale);
      // Tier 4 at level 20: 20 * 1.5 = 30 percent.
      b.cooldownReductionPercent = round1(kCooldown[t] * scale);
      break;
  }
  return b;
}

WingBonuses WingCatalog::bonusesForActor(const HeadlessActor& a) {
  const auto it = a.equipment.find(kSlot);
  if (it == a.equipment.end()) return {};
  // Another item in the wing slot yields empty bonuses, since forItem rejects its id.
  return bonusesFor(it->second.itemClassId, it->second.enhanceLevel);
}

}  // namespace vorthune
