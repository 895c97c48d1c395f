#pragma once
// The English lines of the forge: refusals, results and the crucible's
// block messages. The forge panels and the banner show them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sim/forge/forge_crafting.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

struct ForgeTexts {
  static std::string reasonMessage(std::string_view reason);
  static std::string blockMessage(ForgeCraftBlock b);
  // A wand's element block names what one element costs at the gear group.
  static std::string crucibleBlockMessage(ForgeCraftBlock b, const ForgeCraftClass& c,
                                          const std::map<int64_t, int64_t>& missing, int64_t gearGroup = 0);
  // "Element: 5 runes of the element you pick" for a wand; none for others.
  static std::optional<std::string> elementCaption(const ForgeCraftClass& c, int64_t gearGroup);
  // One line per missing item, ids ascending: "<name>: <n> more needed".
  static std::string missingLines(const std::map<int64_t, int64_t>& missing);
  static std::string resultMessage(const ForgeCraftResultEvent& e);
  // The kind an item card names for a forge item: "Forge Pattern", "Forge
  // Rite", "Forge Essence", "Crafting Material", "Tier Mineral"; none else.
  static std::optional<std::string> forgeKindLabel(int64_t itemId);
  // "Unique crafted Sword · Tier 2" for a forged item that carries rites,
  // "Crafted ..." without; "Item" for a class the forge does not know.
  static std::string craftedKindLabel(int64_t itemClassId, const items::CraftedItemData& data);
  // Whether a forge answer is about what a panel shows: the same action and,
  // for item actions, the same item when the answer names one, else the
  // same recipe.
  static bool resultBelongsTo(const ForgeCraftResultEvent& e, std::string_view action,
                              const std::optional<std::string>& itemInstanceId, std::optional<int64_t> recipeId);
  static std::string itemName(int64_t id);
  // A rite's item name without its "Rite: ".
  static std::string passiveName(int64_t recipeId);
  // A translated rite title without its "<prefix>: ".
  static std::string stripRitePrefix(std::string_view title);
};

}  // namespace vorthune
