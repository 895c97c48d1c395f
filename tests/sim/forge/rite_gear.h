#pragma once
// Armour forged with the rites of the table, for tests that dress players in
// them: while a RiteGear lives the catalogue holds a plain armour and one
// passive recipe per rite, as the shipped catalogue would name them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imports/item_balance.h"
#include "sim/forge/forge_rites.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/world/headless_actor.h"

namespace vorthune::rite_gear {

inline constexpr int64_t kArmor = 9900101;
inline constexpr int64_t kRecipeBase = 9900200;  // + the rite's place in the table

struct RiteGear {
  RiteGear() {
    ItemBalanceEntry armor;
    armor.id = kArmor;
    armor.kind = ItemKind::armor;
    armor.armorSubclass = "armor";
    ItemBalanceData::byId().set(kArmor, armor);
    const auto& rites = ForgePvpRite::all();
    for (size_t i = 0; i < rites.size(); ++i) {
      ItemBalanceEntry e;
      e.id = kRecipeBase + int64_t(i);
      e.kind = ItemKind::scroll;
      e.forgeRecipe = ForgeRecipeDef{ForgeRecipeType::passive, 1, std::nullopt, 0, std::nullopt, std::nullopt,
                                     std::string(rites[i].key)};
      ItemBalanceData::byId().set(e.id, e);
    }
  }
  ~RiteGear() {
    ItemBalanceData::byId().erase(kArmor);
    for (size_t i = 0; i < ForgePvpRite::all().size(); ++i) ItemBalanceData::byId().erase(kRecipeBase + int64_t(i));
  }
  RiteGear(const RiteGear&) = delete;
  RiteGear& operator=(const RiteGear&) = delete;

  static int64_t recipeOf(std::string_view key) {
    const auto& rites = ForgePvpRite::all();
    for (size_t i = 0; i < rites.size(); ++i)
      if (rites[i].key == key) return kRecipeBase + int64_t(i);
    ADD_FAILURE() << "no rite " << key;
    return 0;
  }
  // Forged armour in `slot` carrying the rites named.
  static void wear(HeadlessActor& a, const std::vector<std::string_view>& keys, int64_t slot = 2) {
    HeadlessInventoryEntry e;
    e.itemClassId = kArmor;
    e.count = 1;
    e.itemInstanceId = "forged_" + std::to_string(slot);
    items::CraftedItemData craft;
    craft.name = "Forged";
    for (auto k : keys) craft.passives.push_back(recipeOf(k));
    e.craft = craft;
    a.equipment[slot] = e;
  }
};

}  // namespace vorthune::rite_gear
