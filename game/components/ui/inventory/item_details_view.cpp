#include "components/ui/inventory/item_details_view.h"

#include <cctype>

#include "components/game/items/weapon.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/item_icons.h"
#include "components/catalogs/item_import.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune::inventory_ui {

using namespace engine::ui;

namespace {

std::string detailsKindText(const ItemData* def) {
  std::string kind = def ? std::string(itemKindName(def->row.kind)) : "item";
  if (!kind.empty()) kind[0] = char(std::toupper(static_cast<unsigned char>(kind[0])));
  return kind;
}

V detailsChip(const ItemDetailsChip& c, double width) {
  return statChipView("item-stat-" + c.label, c.label, c.value, c.accent, width);
}

}  // namespace

V statChipView(const std::string& key, const std::string& label, const std::string& value, bool accent, double width) {
  BoxDecoration d;
  d.color = Color(0xFF231B15);
  d.border = BorderSide{Color(accent ? 0xB3D4A84B : palette::kCardLine), 1};
  d.borderRadius = 6;
  return keyed(key, sizedBox(width, 40,
                             decoratedBox(d, padding(EdgeInsets::symmetric(8, 3),
                                                     column({itemPanelLine(label, itemPanelText(10, palette::kMuted)),
                                                             itemPanelLine(value, itemPanelText(14, accent ? palette::kGold
                                                                                                     : palette::kParchment,
                                                                                          700))},
                                                            FlexOptions{MainAxisAlignment::center,
                                                                        CrossAxisAlignment::start})))));
}

ItemDetailsViewData ItemDetailsViewData::fromItem(const Item& item, bool equipped) {
  ItemDetailsViewData v;
  const ItemData* def = ItemImport::byId(item.classId);
  v.classId = item.classId;
  v.name = def ? def->row.name : "Item " + std::to_string(item.classId);
  v.kind = detailsKindText(def);
  if (equipped) v.kind += " - Equipped";
  v.enhanceLevel = item.enhanceLevel;
  v.unique = item.craft() ? item.craft()->isUnique() : (def && def->row.unique);
  auto add = [&](const std::string& label, const std::string& value, bool accent) {
    v.chips.push_back({label, value, accent});
  };
  if (auto* w = dynamic_cast<const Weapon*>(&item)) {
    add("Damage", std::to_string(w->effectiveDamage()), true);
    add("Range", std::to_string(w->range), false);
    if (w->twoHanded) add("Hands", "2H", false);
  }
  if (const int64_t a = Equipment::armorValueOf(item); a > 0) {
    const bool light = def && def->armorSubclass == ArmorSubclass::light && itemKindIsArmourPiece(def->row.kind);
    const bool medium = def && def->armorSubclass == ArmorSubclass::armor && itemKindIsArmourPiece(def->row.kind);
    if (!light) add("Armor", std::to_string(a), true);
    if (light || medium) add("Elemental resist", std::to_string(a), true);
  }
  if (item.count() > 1 || dynamic_cast<const Ammunition*>(&item)) add("Count", "x" + std::to_string(item.count()), false);
  if (def && def->row.wearDurationSeconds > 0)
    add("Left", formatTimeLeft(item.wearRemainingSeconds.value_or(double(def->row.wearDurationSeconds))), true);
  return v;
}

std::string ItemDetailsViewData::bindSubtitle() const {
  std::string out;
  for (const ItemDetailsChip& c : chips) {
    if (!out.empty()) out += " - ";
    out += c.label + " " + c.value;
  }
  return out.empty() ? kind : out;
}

ItemDetailsViewData ItemDetailsViewData::fromStashEntry(const HeadlessInventoryEntry& e) {
  ItemDetailsViewData v;
  const ItemData* def = ItemImport::byId(e.itemClassId);
  v.classId = e.itemClassId;
  v.name = def ? def->row.name : "Item #" + std::to_string(e.itemClassId);
  v.kind = detailsKindText(def);
  v.enhanceLevel = e.enhanceLevel;
  v.unique = e.craft ? e.craft->isUnique() : (def && def->row.unique);
  if (e.count > 1) v.chips.push_back({"Count", "x" + std::to_string(e.count), false});
  return v;
}

V itemDetailsPopup(const ItemDetailsViewData& data, std::vector<ItemDetailAction> actions, std::function<void()> onClose,
                   std::function<void()> onBarrierTap) {
  if (!onBarrierTap) onBarrierTap = onClose;
  std::vector<V> buttons;
  for (auto& a : actions) {
    ButtonOptions bo;
    bo.color = Color(a.danger ? 0xFFC45C5C : (a.primary ? palette::kGold : 0xFFA8885C));
    const std::string key = "item-action-" + a.label;
    buttons.push_back(keyed(key, a.primary && !a.danger ? filledButton(a.label, a.onPressed, bo)
                                                        : outlinedButton(a.label, a.onPressed, bo)));
  }
  std::vector<V> chips;
  const double bodyWidth = 476;
  for (const auto& c : data.chips) chips.push_back(detailsChip(c, statChipWidth(c.value, bodyWidth)));
  BoxDecoration card;
  card.color = Color(data.unique ? 0xFF24121C : palette::kCard);
  card.border = BorderSide{Color(data.unique ? palette::kUnique : 0xFFA8885C), data.unique ? 2.5 : 1.5};
  card.borderRadius = 14;
  card.shadows = {BoxShadow{Color(data.unique ? 0x59B83C73 : 0x24D4A84B), {0, 0}, 16, 0}};
  ItemIconOptions io;
  io.enhanceLevel = data.enhanceLevel;
  io.unique = data.unique;
  BoxDecoration iconBox;
  iconBox.color = Color(palette::kCell);
  iconBox.border = BorderSide{Color(data.unique ? palette::kUnique : palette::kCellLine), 1};
  iconBox.borderRadius = 6;
  WrapOptions wo;
  wo.spacing = wo.runSpacing = 10;
  WrapOptions bw;
  bw.spacing = bw.runSpacing = 8;
  bw.alignment = WrapAlignment::end;
  V body = column(
      {row({icon("mosaic", 14, Color(palette::kGold)), sizedBox(8, 0),
            expanded(itemPanelLine(data.kind, itemPanelText(12, palette::kParchment))),
            keyed("item-details-close", iconButton("close", onClose, ButtonOptions{}))}),
       sizedBox(NAN, 1, coloredBox(Color(0x80A8885C))), sizedBox(0, 14),
       row({keyed("item-details-icon",
                  sizedBox(104, 104, decoratedBox(iconBox, padding(EdgeInsets::all(10), ItemSprites::icon(data.classId, io))))),
            sizedBox(18, 0),
            flexible(column({text(data.name, itemPanelText(26, data.unique ? 0xFF6AF2B0 : 0xFFEDE3D0, 700)),
                             data.unique ? keyed("item-details-unique-label",
                                                 text("Unique item", itemPanelText(13, 0xFFE47AA8, 600)))
                                         : sizedBox(0, 0)},
                            FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start}))}),
       sizedBox(0, 16),
       chips.empty() ? text("No combat stats", itemPanelText(13, palette::kMuted)) : wrap(std::move(chips), wo),
       sizedBox(0, 16), sizedBox(NAN, 1, coloredBox(Color(0x80A8885C))), sizedBox(0, 8), wrap(std::move(buttons), bw)},
      FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min});
  BoxDecoration barrier;
  barrier.color = Color(0xB3000000);
  return stack({positionedFill(keyed("item-details-barrier",
                                     gestureDetector(decoratedBox(barrier), GestureCallbacks{.onTap = onBarrierTap},
                                                     HitBehavior::opaque))),
                center(keyed("item-details-card",
                             gestureDetector(sizedBox(520, NAN, decoratedBox(card, padding(EdgeInsets::all(20), body))),
                                             GestureCallbacks{.onTap = [] {}}, HitBehavior::opaque)))});
}

}  // namespace vorthune::inventory_ui
