#pragma once
// The rules the item panels lay out and act by, kept free of widgets so that
// the panels, the stash and the tests share one answer: frame sizes, the
// phone layout, category slots, typed amounts, chip widths, remaining-time
// texts, the details card's actions, slot fits and drop acceptance.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/game/items/client_bag.h"
#include "components/game/items/equipment_state_manager.h"
#include "sim/protocol/intent_records.h"

namespace vorthune::inventory_ui {

// ---- panel frame
struct PanelFrameLayout {
  double width = 0, height = 0;  // with fitContent, `height` is the most the content may take
  double headerHeight = 56;
  double titleSize = 22;
  bool compact = false, landscape = false, portraitHeader = false;
};
// The frame of a fixed panel of `width` by `height` on a screen: desktop
// keeps the asked size within the screen less 24 a side; compact screens
// (mobile scheme or narrower than 720) fill the screen less a small margin.
// `fitContent`: `width` within the screen, at least `width` on desktop and
// 260 on compact screens, and as tall as the content.
PanelFrameLayout panelFrameLayout(double screenWidth, double screenHeight, bool mobileScheme, double width,
                                  double height, bool hasSubtitle = false, bool fitContent = false);
// The inventory body's phone layout: the mobile scheme or narrower than 640.
inline bool usesPhoneLayout(double bodyWidth, bool mobileScheme) { return mobileScheme || bodyWidth < 640; }
// The square cell of the portrait gear grid: three across `width` with two
// gaps of `spacing`, at most 76.
inline double intrinsicGearCellSize(double width, double spacing) {
  return std::clamp((width - 2 * spacing) / 3, 0.0, 76.0);
}

// ---- categories
std::string itemCategoryLabel(ItemCategory c);  // "All", "Weapons", ...
std::vector<int64_t> itemCategorySlots(ItemCategory category,
                                       const std::function<std::optional<ItemCategory>(int64_t)>& categoryAt,
                                       int64_t slotCount);
// The bag rows shown under a category: every row of the bag's size, filled or free.
std::vector<int64_t> bagCategorySlots(ItemCategory category, const vorthune::Inventory& bag);
// "No weapons": what an empty filtered grid says.
std::string emptyCategoryText(ItemCategory c);

// ---- amounts and texts
// The amount typed digits stand for: none for no digits, the maximum for a
// run longer than the maximum's digits plus one, else clamped to 1..max.
std::optional<int64_t> typedAmount(const std::string& typed, int64_t max);
// What the amount question gives without a dialog: none below 1, 1 at 1.
std::optional<int64_t> amountWithoutDialog(int64_t max);
// Stat chips are 156 wide for values of up to 28 characters, else full width.
double statChipWidth(const std::string& value, double bodyWidth);
// "59s", "1m 1s".
std::string formatTimeLeft(double seconds);

// ---- details card actions
enum class ItemActionKind { unequip, dragToItem, use, equip, deposit, withdraw, bind, drop };
struct ItemDetailAction {
  ItemActionKind kind;
  std::string label;
  bool primary = false, danger = false;
  std::function<void()> onPressed;
  std::string icon;  // the button's picture
};
struct ItemDetailCallbacks {
  std::function<void()> onUnequip, onGemHint, onUse, onEquip, onDeposit, onWithdraw, onBind, onDrop;
};
bool canDropInventoryItem(const Item& item);
bool isUsableItem(const Item& item);
bool isEquippableItem(const Item& item);
std::vector<ItemDetailAction> itemDetailsActions(const Item& item, bool equipped, const ItemDetailCallbacks& c);

// ---- slots and drops
enum class EquipSlotFit { idle, accepts, rejects };
EquipSlotFit equipSlotFit(const Equipment& equipment, int64_t slot, const Item* item, const EquipWearer* wearer);
// The two-handed weapon in the other hand that shows as a ghost in an empty hand.
Weapon* twoHandedBlocker(const Equipment& equipment, int64_t slot);

// ---- gear section
// "Necklace", "Main hand", "Off-hand", "Ring 1", "Ring 2" ... by slot; empty
// outside the twelve slots.
std::string gearSlotLabel(int64_t slot);
// What a gear tile says of itself: "Ring 1: <name>", "Off-hand: held by
// two-handed <name>" or "Empty Ring 1 slot" (English).
std::string gearSlotDescription(int64_t slot, const Item* item, const Item* blocker);
// The gear card's hint: where an armed gem goes, else how gear is worn.
inline const char* gearSectionHint(bool gemArmed) { return gemArmed ? "Drag gem to gear" : "Drag to equip"; }
// A tap on worn gear takes it off and a double tap opens its card, as a tap
// on a bag item equips or uses it; the tooltip says so.
inline constexpr const char* kGearSectionHintTooltip = "Tap an equipped item to unequip it. Double-tap it for details.";

// The payload of every item drag.
struct ItemDragData {
  ItemPtr item;  // none for a stash entry
  int64_t index = 0;
  InventorySource source = InventorySource::inventory;
};
struct DropCell {
  InventorySource source = InventorySource::inventory;
  int64_t index = 0;
  ItemPtr item;
};
bool canAcceptItemDrop(const ItemDragData& p, const DropCell& c, const Equipment& equipment,
                       const EquipWearer* wearer);
// A ground drop after the amount question acts only while the cell still
// holds the very object that was dragged.
bool dropCellUnchanged(const ItemDragData& p, const vorthune::Inventory& bag, const Equipment& equipment);

}  // namespace vorthune::inventory_ui
