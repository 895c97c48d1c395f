#include "components/game/appearance/worn_figure_gear.h"

#include <algorithm>

#include "../../../../tools/assetgen/fixed_tables.h"
#include "components/game/items/weapon.h"
#include "imports/item_balance.h"

namespace vorthune {

WornFigureGear WornFigureGear::of(const Equipment& equipment) {
  WornFigureGear g;
  EquipmentMap worn;
  for (items::ArmorLayerSlot s : items::kArmorLayerSlots) {
    const int64_t slot = items::armorLayerSlotEquipSlot(s);
    const ItemPtr item = equipment.at(slot);
    if (!item) continue;
    HeadlessInventoryEntry row;
    row.itemClassId = item->classId;
    row.enhanceLevel = item->enhanceLevel;
    row.materialTier = item->materialTier;
    row.craft = item->craft();
    worn.emplace(slot, std::move(row));
  }
  g.armor = items::ArmorLayerAuthority::forEquipment(worn);
  if (const ItemPtr armour = equipment.at(int64_t(EQ::armor))) g.bodyEnhanceLevel = armour->enhanceLevel;
  if (const ItemPtr helmet = equipment.at(int64_t(EQ::helmet))) g.headEnhanceLevel = helmet->enhanceLevel;
  if (const ItemPtr wings = equipment.at(int64_t(EQ::wings))) g.wingsClassId = wings->classId;
  const auto [right, left] = equipment.dualWieldDisplay();
  // Only a weapon that spends mana shows its element.
  auto shownElement = [](const Weapon& w) { return w.manaPerShot >= 1 ? w.attackElement : std::nullopt; };
  if (right) g.held.push_back({right->classId, right->enhanceLevel, shownElement(*right), false});
  if (left && left != right) g.held.push_back({left->classId, left->enhanceLevel, shownElement(*left), true});
  return g;
}

std::optional<items::ArmorLayerSet> WornFigureGear::sheetArmor() const {
  if (armor.isEmpty()) return std::nullopt;
  return armor;
}

std::optional<std::string> standInWingsSheetPath(int64_t wingsItemClassId) {
  if (ItemBalanceData::kindFor(wingsItemClassId) != ItemKind::wings) return std::nullopt;
  std::vector<int64_t> ids;
  for (const auto& [id, entry] : ItemBalanceData::byId())
    if (entry.kind == ItemKind::wings) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  const auto at = std::lower_bound(ids.begin(), ids.end(), wingsItemClassId);
  const size_t n = std::size(assetgen::fixed::kWings);
  return std::string(assetgen::fixed::kWings[size_t(at - ids.begin()) % n]);
}

}  // namespace vorthune
