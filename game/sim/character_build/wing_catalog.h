#pragma once
// The sixteen wing items: tier, archetype and sheet of each, and the eight
// percentages a wing gives at an enhance level. Shared by the simulation,
// the item card and the figure renderer.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/character_build/unique_item_rules.h"

namespace vorthune {

enum class WingArchetype { offensive, defensive, utility, attackSpeed };

struct WingSpec {
  int64_t itemId = 0;
  int64_t tier = 0;
  WingArchetype archetype = WingArchetype::offensive;
  std::string_view sprite;
};

struct WingCatalog {
  static constexpr int64_t kFirstId = 12360, kLastId = 12375;
  static constexpr int64_t kSlot = 11;
  static std::optional<WingSpec> forItem(int64_t itemClassId);
  static bool isWings(int64_t itemClassId) { return itemClassId >= kFirstId && itemClassId <= kLastId; }
  static std::vector<int64_t> idsOfTier(int64_t tier);
  static WingBonuses bonusesFor(int64_t itemClassId, int64_t enhanceLevel);
  static WingBonuses bonusesForActor(const HeadlessActor& actor);
  static double levelShare(int64_t enhanceLevel);
  static double levelDamageIncrease(int64_t tier, int64_t enhanceLevel);
  static double levelDamageAbsorb(int64_t tier, int64_t enhanceLevel);
  static double extraScale(int64_t enhanceLevel);
};

}  // namespace vorthune
