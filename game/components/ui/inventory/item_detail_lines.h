#pragma once
// What the item details card says about one item, kept free of widgets: the
// kind label under the header, the footnote under the title, the stat lines
// of the chips and the unique ability lines. Labels and values are English;
// the card renders them through the localisation table. The footnotes are
// composed here from translated pieces.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/catalogs/item_import.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {
struct WingSpec;
class Item;
class DungeonScroll;
}  // namespace vorthune

namespace vorthune::items {
struct PetSpec;
}

namespace vorthune::inventory_ui {

// One chip of the card: neutral facts (range, counts, hands, charges) are
// plain, effects and bonuses accented.
struct ItemStatLine {
  std::string label, value;
  bool accent = false;
  friend bool operator==(const ItemStatLine&, const ItemStatLine&) = default;
};

// The tome that unlearns every skill.
inline constexpr int64_t kUnlearningTomeClassId = 11460;

// "One-handed weapon", "Soul Gem", "Potion" ... for an item in hand; the
// catalogue entry may be null.
std::string _kindLabel(const Item& item, const ItemData* def);
// The same for a bare catalogue entry: only mana per shot, ammunition and
// hands tell weapons apart; "Item" without an entry.
std::string _kindFromDef(const ItemData* def);

// The paragraph that explains a special item (the tome, pets and their food),
// translated; none for every other class.
std::optional<std::string> _itemFootnote(int64_t classId, int64_t enhanceLevel);
std::string _petBonusLine(const items::PetSpec& pet);
// What a pair of wings gives at its level, and what it forges into next.
std::string _wingLines(const WingSpec& wings, int64_t enhanceLevel);
// How a wing jewel of tier 1..3 forges wings.
std::string _wingJewelLine(int64_t tier);
// What the inventory shows under a gem in the bag instead of a footnote.
inline constexpr const char* kGemHintFootnote =
    "Tap outside this card, then tap a weapon, armor or unique necklace. You can also drag the gem onto it.";

// The chips of an item in hand, in card order.
std::vector<ItemStatLine> _statLines(const Item& item, const ItemData* def);
// The shorter chips of a stash entry that is no client item.
std::vector<ItemStatLine> stashEntryStatLines(const HeadlessInventoryEntry& entry, const ItemData* def);
// ("Group", n) for a grouped entry, else none.
std::optional<ItemStatLine> itemGroupLine(const ItemData* def);
std::optional<ItemStatLine> _necklaceRegenLine(const ItemData* def, int64_t enhanceLevel,
                                               const items::CraftedItemData* craft);
// The dungeon's name, or the class id when no class of that id is known.
std::string _scrollTargetLabel(const DungeonScroll& scroll);

// The unique ability cards of a class: the ability's own lines, its mana
// surcharges and its notes; for ammunition without an ability, its on-hit
// lines. A crafted item shows the lines of its rites and ring attribute.
std::vector<std::string> _abilityLines(int64_t classId, const items::CraftedItemData* craft, int64_t enhanceLevel);

}  // namespace vorthune::inventory_ui
