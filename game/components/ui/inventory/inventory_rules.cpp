/*
 * Holds the decisions behind the inventory views as free functions: panel sizes, bag filters,
 * typed amounts, the buttons of an item's card and where a dragged item may land. They work from
 * their arguments and the item catalogues and change neither bag nor gear, so a view can ask again
 * on each rebuild. An item is classified by runtime type, class id or catalogue row, and the
 * card's buttons build on those classifications. The drag checks lean on Equipment::canEquip and
 * EnhanceGemRules for the actual fit.
 */
#include "components/ui/inventory/inventory_rules.h"

#include <algorithm>
#include <cmath>

#include "components/game/items/weapon.h"
#include "components/catalogs/item_import.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/item_ports.h"
#include "sim/items/item_row.h"
#include "sim/quests/lore_catalog.h"

namespace vorthune::inventory_ui {

// Worked cases: a 1280x720 screen without the mobile scheme leaves 1232x672 inside the margins, so
// a 920x600 panel keeps its size under a 56 header. A 360x800 screen is compact and portrait: the
// panel fills 344x784, and a subtitle raises the header from 48 to 72.
PanelFrameLayout panelFrameLayout(double w, double h, bool mobileScheme, double width, double height, bool hasSubtitle,
                                  bool fitContent) {
  PanelFrameLayout l;
  l.compact = mobileScheme || w < 720;
  l.landscape = w > h;
  const double margin = !l.compact ? 24 : (l.landscape ? 6 : 8);
  // Floored at zero because std::clamp below needs its upper bound to be no less than its lower
  // one, even on a screen smaller than the margins.
  const double availW = std::max(0.0, w - 2 * margin), availH = std::max(0.0, h - 2 * margin);
  if (fitContent) {
    // The height is the content's, up to `height` here; the width is asked
    // for, never below the minimum (which wins over a narrow screen).
    l.width = std::max(std::clamp(width, 0.0, availW), l.compact ? 260.0 : width);
    l.height = availH;
  } else if (l.compact) {
    l.width = availW;
    l.height = availH;
  } else {
    l.width = std::min(width, availW);
    l.height = std::min(height, availH);
  }
  l.portraitHeader = l.compact && !l.landscape && hasSubtitle;
  l.headerHeight = !l.compact ? 56 : (l.landscape ? 40 : (hasSubtitle ? 72 : 48));
  l.titleSize = !l.compact ? 22 : (l.landscape ? 16 : 18);
  return l;
}

std::string itemCategoryLabel(ItemCategory c) {
  switch (c) {
    case ItemCategory::all: return "All";
    case ItemCategory::weapons: return "Weapons";
    case ItemCategory::armor: return "Armor";
    case ItemCategory::consumables: return "Consumables";
    case ItemCategory::materials: return "Materials";
  }
  return "All";
}

// Returns the original slot indexes in ascending order, so a filtered view still addresses the
// real bag cells. A slot with no category matches only `all`, which is why empty cells vanish
// under the other filters.
std::vector<int64_t> itemCategorySlots(ItemCategory category,
                                       const std::function<std::optional<ItemCategory>(int64_t)>& categoryAt,
                                       int64_t slotCount) {
  std::vector<int64_t> out;
  for (int64_t i = 0; i < slotCount; ++i)
    if (category == ItemCategory::all || (categoryAt && categoryAt(i) == category)) out.push_back(i);
  return out;
}

std::vector<int64_t> bagCategorySlots(ItemCategory category, const vorthune::Inventory& bag) {
  // Scans to the larger of capacity and length, so neither bound hides slots the other one covers.
  return itemCategorySlots(
      category,
      [&bag](int64_t i) -> std::optional<ItemCategory> {
        ItemPtr it = bag.at(i);
        return it ? std::optional<ItemCategory>(items::itemCategoryForClass(it->classId)) : std::nullopt;
      },
      std::max<int64_t>(bag.capacity, bag.len()));
}

std::string emptyCategoryText(ItemCategory c) {
  std::string label = itemCategoryLabel(c);
  // The unsigned char parameter matters: std::tolower is undefined for negative char values other
  // than EOF.
  std::transform(label.begin(), label.end(), label.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  return "No " + label;
}

// Empty text or any non-digit, a minus sign included, gives nullopt; other input is pulled into
// range. With max 99, "0" becomes 1 and "250" becomes 99.
std::optional<int64_t> typedAmount(const std::string& typed, int64_t max) {
  if (typed.empty()) return std::nullopt;
  if (!std::all_of(typed.begin(), typed.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) return std::nullopt;
  const size_t maxDigits = std::to_string(std::max<int64_t>(max, 0)).size();
  if (typed.size() > maxDigits + 1) return max;
  // At most 20 digits reach here only for huge maxima; parse without overflow.
  int64_t n = 0;
  for (char ch : typed) {
    // Tested before the multiplication, so n * 10 + 9 still fits in int64_t.
    if (n > (INT64_MAX - 9) / 10) return max;
    n = n * 10 + (ch - '0');
  }
  // The inner max keeps the clamp bounds ordered when max is below 1.
  return std::clamp<int64_t>(n, 1, std::max<int64_t>(1, max));
}

// nullopt covers both nothing to move and a stack whose amount must be asked for; only max tells
// the two apart.
std::optional<int64_t> amountWithoutDialog(int64_t max) {
  if (max < 1) return std::nullopt;
  if (max == 1) return 1;
  return std::nullopt;
}

double statChipWidth(const std::string& value, double bodyWidth) {
  // Characters, not bytes: continuation bytes of UTF-8 are not counted.
  const auto chars = std::count_if(value.begin(), value.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
  return chars <= 28 ? 156 : bodyWidth;
}

std::string formatTimeLeft(double seconds) {
  // Rounds up, so 0.2 seconds still reads "1s" and 59.2 reads "1m 0s". The cap keeps a huge or
  // infinite value within the range of the integer cast. Minutes are not split into hours: 3725
  // gives "62m 5s".
  const int64_t s = static_cast<int64_t>(std::ceil(std::max(0.0, std::min(seconds, 9.0e15))));
  if (s < 60) return std::to_string(s) + "s";
  return std::to_string(s / 60) + "m " + std::to_string(s % 60) + "s";
}

// ---- actions

bool canDropInventoryItem(const Item& item) { return !items::isBoundClass(item.classId); }

namespace {
// typeid matches the exact dynamic type, so a class derived from one of these does not count.
bool isExactGem(const Item& i) {
  return typeid(i) == typeid(WeaponEnhanceScroll) || typeid(i) == typeid(JewelOfGod) ||
         typeid(i) == typeid(BlessedGem);
}
}  // namespace

bool isUsableItem(const Item& item) {
  const auto& t = typeid(item);
  if (t == typeid(RankRevealScroll) || t == typeid(HealingItem) || t == typeid(ElementalRune) ||
      t == typeid(DungeonScroll))
    return true;
  if (ForgeCrafting::isRecipeItem(item.classId) || HeartbornCatalog::isChartItem(item.classId)) return true;
  return item.classId == EquipmentStateManager::kUnlearningTomeClassId;
}

// Unlike the typeid tests above, dynamic_cast also takes derived weapons and ammunition. Other
// items need a catalogue row of a wearable kind; without a row they are not equippable.
bool isEquippableItem(const Item& item) {
  if (dynamic_cast<const Weapon*>(&item) || dynamic_cast<const Ammunition*>(&item) || Equipment::isRing(item))
    return true;
  const ItemData* d = ItemImport::byId(item.classId);
  return d && Equipment::isWearableKind(d->row.kind);
}

namespace {

// The picture of a use: what the item is used as.
const char* useIconOf(const Item& item) {
  const auto& t = typeid(item);
  if (ForgeCrafting::isRecipeItem(item.classId)) return "open-book";
  if (HeartbornCatalog::isChartItem(item.classId)) return "map";
  if (t == typeid(RankRevealScroll) || t == typeid(DungeonScroll) ||
      item.classId == EquipmentStateManager::kUnlearningTomeClassId)
    return "story-book";
  if (t == typeid(ElementalRune)) return "bolt";
  // After isUsableItem has passed, only HealingItem gets this far.
  return "healing";
}

}  // namespace

// At most one main action comes first, chosen in the order unequip, gem, use, equip. The first
// matching branch ends the choice: a usable item without onUse is not offered Equip instead.
// Transfers, Bind and Drop then follow independently of it.
std::vector<ItemDetailAction> itemDetailsActions(const Item& item, bool equipped, const ItemDetailCallbacks& c) {
  std::vector<ItemDetailAction> out;
  if (equipped) {
    out.push_back({ItemActionKind::unequip, "Unequip", true, false, c.onUnequip, "swap-vert"});
  } else if (isExactGem(item)) {
    if (c.onGemHint) out.push_back({ItemActionKind::dragToItem, "Drag to item", true, false, c.onGemHint, "drag"});
  } else if (isUsableItem(item)) {
    if (c.onUse) {
      std::string label = "Use";
      if (ForgeCrafting::isRecipeItem(item.classId)) label = "Learn";
      else if (HeartbornCatalog::isChartItem(item.classId) ||
               item.classId == EquipmentStateManager::kUnlearningTomeClassId)
        label = "Read";
      out.push_back({ItemActionKind::use, label, true, false, c.onUse, useIconOf(item)});
    }
  } else if (isEquippableItem(item) && c.onEquip) {
    out.push_back({ItemActionKind::equip, "Equip", true, false, c.onEquip, "shield"});
  }
  if (c.onDeposit) out.push_back({ItemActionKind::deposit, "Deposit", true, false, c.onDeposit, "arrow-down"});
  if (c.onWithdraw) out.push_back({ItemActionKind::withdraw, "Withdraw", true, false, c.onWithdraw, "arrow-up"});
  out.push_back({ItemActionKind::bind, "Bind", false, false, c.onBind, "grid"});
  // Worn gear has to be unequipped before it can be dropped, and bound classes never show the
  // button.
  if (!equipped && c.onDrop && canDropInventoryItem(item))
    out.push_back({ItemActionKind::drop, "Drop", false, true, c.onDrop, "delete"});
  return out;
}

// ---- slots and drops

EquipSlotFit equipSlotFit(const Equipment& equipment, int64_t slot, const Item* item, const EquipWearer* wearer) {
  if (!item) return EquipSlotFit::idle;
  ItemPtr held = equipment.at(slot);
  // Compares identity, so the slot an item is dragged from stays neutral.
  if (held.get() == item) return EquipSlotFit::idle;
  // A gem is judged against the item in the slot, not as something to wear, so an empty slot
  // rejects it.
  if (isExactGem(*item))
    return held && EnhanceGemRules::accepts(*item, *held) ? EquipSlotFit::accepts : EquipSlotFit::rejects;
  return equipment.canEquip(slot, *item, wearer) ? EquipSlotFit::accepts : EquipSlotFit::rejects;
}

// Slots 1 and 3 are the two hands, as in gearSlotLabel. With a two-handed weapon in 1 and nothing
// in 3, asking about 3 returns that weapon; a filled slot has no blocker. The pointer is borrowed
// from the equipment.
Weapon* twoHandedBlocker(const Equipment& equipment, int64_t slot) {
  if ((slot != 1 && slot != 3) || equipment.at(slot)) return nullptr;
  auto* w = dynamic_cast<Weapon*>(equipment.at(slot == 1 ? 3 : 1).get());
  return w && w->twoHanded ? w : nullptr;
}

// The order of checks matters: moves between bag and stash pass before any gem or gear rule, and
// gem and pet-feed drops pass before canEquip could refuse them.
bool canAcceptItemDrop(const ItemDragData& p, const DropCell& c, const Equipment& equipment,
                       const EquipWearer* wearer) {
  using S = InventorySource;
  if (p.source == c.source && p.index == c.index) return false;
  const bool stashCross = (p.source == S::inventory && c.source == S::stash) ||
                          (p.source == S::stash && c.source == S::inventory);
  if (stashCross) return true;
  if (p.source == S::stash && c.source == S::stash) return p.index != c.index;
  if (p.item && c.item) {
    const bool gemOnto = EnhanceGemRules::isGem(*p.item) && EnhanceGemRules::accepts(*p.item, *c.item);
    if (gemOnto && p.source == S::inventory) return true;
    // The reverse gesture: an item dragged onto a gem lying in the bag counts as well.
    if (!gemOnto && c.source == S::inventory && EnhanceGemRules::isGem(*c.item) &&
        EnhanceGemRules::accepts(*c.item, *p.item))
      return true;
  }
  if (EquipmentStateManager::isPetFeedDrop(p.item, p.source, c.item)) return true;
  // Only gear slots restrict what they take; other targets accept the drop.
  if (c.source != S::equipment) return true;
  return p.item && equipment.canEquip(c.index, *p.item, wearer);
}

// Tells whether the source cell still holds the very item that was picked up, since bag or gear
// may change during a drag. A stash source gives false, as no stash is passed in to compare with.
bool dropCellUnchanged(const ItemDragData& p, const vorthune::Inventory& bag, const Equipment& equipment) {
  if (!p.item) return false;
  if (p.source == InventorySource::equipment) return equipment.at(p.index) == p.item;
  if (p.source == InventorySource::inventory) return bag.at(p.index) == p.item;
  return false;
}

std::string gearSlotLabel(int64_t slot) {
  static const char* kLabels[] = {"Necklace", "Main hand", "Armor",  "Off-hand", "Ring 1", "Ring 2",
                                  "Ammunition", "Pet",     "Helmet", "Trousers", "Boots",  "Wings"};
  // The array order is the slot numbering, so reordering labels would misname slots; an index
  // outside 0 to 11 gives an empty label.
  return slot >= 0 && slot < 12 ? kLabels[slot] : "";
}

std::string gearSlotDescription(int64_t slot, const Item* item, const Item* blocker) {
  const std::string label = gearSlotLabel(slot);
  auto nameOf = [](const Item& i) {
    return ItemDisplay::name(ItemInstanceView{i.classId, i.enhanceLevel, i.craft() ? &*i.craft() : nullptr});
  };
  // The slot's own item wins over a blocker, for example "Boots: " and its name; with neither, the
  // text is "Empty Boots slot".
  if (item) return label + ": " + nameOf(*item);
  if (blocker) return label + ": held by two-handed " + nameOf(*blocker);
  return "Empty " + label + " slot";
}

}  // namespace vorthune::inventory_ui
