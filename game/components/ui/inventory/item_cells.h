#pragma once
// The item cells every item panel is built from (bag, gear, chest and stash
// grids): a cell is a drop target that asks its owner's acceptance rule,
// and, when it holds something, a drag source whose payload names its place.
// The owner decides what an accepted drop does. Also the running world's holder
// of the item being dragged, which the gear tiles follow.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "components/ui/inventory/inventory_rules.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::inventory_ui {

// The shared look of the item panels.
namespace palette {
inline constexpr uint32_t kPanel = 0xFF17120E;
inline constexpr uint32_t kCard = 0xFF1F1814;
inline constexpr uint32_t kCardLine = 0xFF6B5340;
inline constexpr uint32_t kCell = 0xFF2A211A;
inline constexpr uint32_t kCellLine = 0xFF4A3A2C;
inline constexpr uint32_t kMuted = 0xFF8A7A66;
inline constexpr uint32_t kParchment = 0xFFC4B49A;
inline constexpr uint32_t kUnique = 0xFFB83C73;
inline constexpr uint32_t kGold = 0xFFD4A84B;
inline constexpr uint32_t kInk = 0xFFEDE3D0;
inline constexpr uint32_t kRed = 0xFFC45C5C;
}  // namespace palette
engine::ui::TextStyle itemPanelText(double size, uint32_t color, int weight = 400);
engine::ui::V itemPanelLine(std::string text, engine::ui::TextStyle style);

// The category filter row: a picture per category, the chosen one also
// named; each names itself in a tooltip. Keys: prefix + category name.
engine::ui::V itemCategoryTabs(ItemCategory selected, std::function<void(ItemCategory)> onSelect,
                               const std::string& keyPrefix);

// The item of the drag in progress; none for a stash entry and between drags.
engine::ui::ValueNotifier<ItemPtr>& inventoryDraggedItem();

struct ItemCellSpec {
  InventorySource source = InventorySource::inventory;
  int64_t index = 0;
  ItemPtr item;
  std::optional<HeadlessInventoryEntry> stashEntry;
  bool selected = false;
  EquipSlotFit fit = EquipSlotFit::idle;
  engine::ui::V emptyFace;  // what an empty cell shows; else the hint
  std::string emptyHint;
  // The acceptance rule of a drop onto this cell; none refuses every drop.
  std::function<bool(const ItemDragData&)> willAccept;
  std::function<void(const ItemDragData&)> onAccept;
  std::function<void()> onTap, onDoubleTap, onHoldDrop;
};
engine::ui::V itemCell(ItemCellSpec spec);

// The element glow of a wand that spends mana on its shots; none else.
std::optional<DamageElement> wandGlow(const Item& item);

// What a cell holding an item or a stash entry draws.
engine::ui::V inventoryItemFace(const Item& item, bool equipped);
engine::ui::V stashEntryFace(const HeadlessInventoryEntry& entry);
// The fed bar of a worn or carried pet: a 4 high strip whose filled part is
// `fraction` (clamped to 0..1) of its width; green above half, amber above a
// fifth, red below.
engine::ui::V petHungerBar(double fraction);
uint32_t petHungerBarColor(double fraction);
// A wand element's colour ("blood", "fire", ...); 0 for none or physical.
uint32_t wandElementColour(std::string_view element);

// The item grids' scrollbar: it owns the grid's controller and keeps a gutter
// right of the grid as wide as the bar and one cell gap, so the bar never
// covers a cell. Thicker under the touch controls.
engine::ui::V itemGridScrollbar(std::function<engine::ui::V(engine::ui::ScrollController*)> builder, double extent);

// The picking grid of the panels that choose from the bag (the salvage
// machine, a vendor's sell view, the market's bag picker): a square cell per
// place of the bag, built by `itemBuilder` with the item there or none, in
// 2 to 10 columns of about 100 that are 8 apart. Only the rows in view are
// built; the bag's items are read once per build of the grid.
using SelectionCellBuilder =
    std::function<engine::ui::V(engine::ui::BuildContext&, int64_t index, const ItemPtr& item)>;
engine::ui::V inventorySelectionGrid(const vorthune::Inventory& bag, SelectionCellBuilder itemBuilder,
                                     engine::ui::EdgeInsets insets = {});
int inventorySelectionColumns(double width, const engine::ui::EdgeInsets& insets);
// An empty place of a selection grid: a dark rounded cell, brown rimmed.
engine::ui::V emptyInventorySelectionTile(double opacity = 1);

// The 56 by 56 image under the pointer while a cell is dragged, on a clear
// surface raised to elevation 8 (its shadows below).
engine::ui::V itemDragFeedback(const ItemCellSpec& spec);

// The sound of an accepted drop: none when either end is a gear cell.
std::optional<std::string> itemDropSound(InventorySource from, InventorySource onto);

}  // namespace vorthune::inventory_ui
