/*
 * Turns worn armor into small look records for drawing, and those records into text and back. For
 * a full outfit, forEquipment has setFor ask describe about each slot, and lookFor keeps the
 * pieces that fit their slot. The resulting ArmorLayerSet is written by wireId and read by parse,
 * which skips entries it can't read and clamps tiers and levels. ChestLayerLook is a separate,
 * coarser form with one of three templates and a tier. Slot values serve as array indexes, and
 * slot names as keys in the text.
 */
#include "sim/items/armor_looks.h"

#include <vector>

#include "imports/catalog_json.h"
#include "imports/item_balance.h"
#include "sim/protocol/crafted_item_data.h"
#include "sim/items/gear_classes.h"

namespace vorthune::items {

namespace armor_looks_detail {

// Empty pieces are kept: "a,,b" gives three pieces and an empty text gives one. The pieces are
// views into the text, so it must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// One or two digits, a point, one or two digits.
bool isDesignText(std::string_view s) {
  // Only the first point splits, so in "3.1.2" the rest "1.2" fails the digit test. "12.3" passes.
  const size_t dot = s.find('.');
  if (dot == std::string_view::npos) return false;
  auto digits = [](std::string_view d) {
    if (d.empty() || d.size() > 2) return false;
    for (char c : d)
      if (c < '0' || c > '9') return false;
    return true;
  };
  return digits(s.substr(0, dot)) && digits(s.substr(dot + 1));
}

std::optional<ArmorSubclass> subclassNamed(std::string_view s) { return armorSubclassFromName(s); }

// Indexed by ChestLayerTemplate: wireId looks the name up by value and parse casts the index back,
// so the order here must be the order of the enum.
constexpr std::string_view kTemplateNames[] = {"jerkin", "cuirass", "plate"};

}  // namespace armor_looks_detail

// These names are also the keys that ArmorLayerSet writes and reads, so renaming one makes texts
// that hold the old name lose that slot.
std::string_view armorLayerSlotName(ArmorLayerSlot s) {
  switch (s) {
    case ArmorLayerSlot::legs: return "legs";
    case ArmorLayerSlot::chest: return "chest";
    case ArmorLayerSlot::boots: return "boots";
    case ArmorLayerSlot::helmet: return "helmet";
  }
  return "legs";
}

// Searches through armorLayerSlotName, so writing and reading share one list of names.
std::optional<ArmorLayerSlot> armorLayerSlotFromName(std::string_view name) {
  for (ArmorLayerSlot s : kArmorLayerSlots)
    if (armorLayerSlotName(s) == name) return s;
  return std::nullopt;
}

ItemKind armorLayerSlotKind(ArmorLayerSlot s) {
  switch (s) {
    case ArmorLayerSlot::legs: return ItemKind::trousers;
    case ArmorLayerSlot::chest: return ItemKind::armor;
    case ArmorLayerSlot::boots: return ItemKind::boots;
    case ArmorLayerSlot::helmet: return ItemKind::helmet;
  }
  return ItemKind::armor;
}

// The number is the key under which describe looks the piece up in the equipment map.
int64_t armorLayerSlotEquipSlot(ArmorLayerSlot s) {
  switch (s) {
    case ArmorLayerSlot::legs: return int64_t(EquipSlot::trousers);
    case ArmorLayerSlot::chest: return int64_t(EquipSlot::armor);
    case ArmorLayerSlot::boots: return int64_t(EquipSlot::boots);
    case ArmorLayerSlot::helmet: return int64_t(EquipSlot::helmet);
  }
  return int64_t(EquipSlot::armor);
}

std::string ArmorLayerLook::wireId() const {
  std::string out = std::string(armorSubclassName(subclass)) + ":" + std::to_string(tier);
  // Level 0 is left out, and parse reads a missing plus as 0. Tier 3 at level 7 ends in ":3+7", at
  // level 0 in ":3". The design is not part of this text; ArmorLayerSet writes it as an entry of
  // its own.
  if (enhanceLevel >= 1) out += "+" + std::to_string(enhanceLevel);
  return out;
}

std::optional<ArmorLayerLook> ArmorLayerLook::parse(std::string_view text) {
  const auto parts = armor_looks_detail::split(text, ':');
  if (parts.size() != 2) return std::nullopt;
  const auto sub = armor_looks_detail::subclassNamed(parts[0]);
  if (!sub) return std::nullopt;
  std::string_view tierText = parts[1];
  // Stays 0 without a plus. After a plus, a level that does not parse empties it, and the whole
  // look is refused.
  std::optional<int64_t> level = 0;
  if (const size_t plus = parts[1].find('+'); plus != std::string_view::npos) {
    tierText = parts[1].substr(0, plus);
    level = catalog::parseIntText(parts[1].substr(plus + 1));
  }
  const auto tier = catalog::parseIntText(tierText);
  if (!tier || !level) return std::nullopt;
  // Numbers out of range are clamped rather than refused. The design stays empty until
  // ArmorLayerSet::parse fills it in.
  return ArmorLayerLook{*sub, weapon_upgrade::clampTier(*tier), weapon_upgrade::clampEnhance(*level), std::nullopt};
}

bool ArmorLayerSet::isEmpty() const {
  for (const auto& l : _looks)
    if (l) return false;
  return true;
}

std::string ArmorLayerSet::wireId() const {
  std::string out;
  auto add = [&out](const std::string& entry) {
    if (!out.empty()) out += ",";
    out += entry;
  };
  for (ArmorLayerSlot s : kArmorLayerSlots)
    if (const auto& l = (*this)[s]) add(std::string(armorLayerSlotName(s)) + "=" + l->wireId());
  // The designs follow in a second pass, after all the looks, as entries such as "legs.icon=3.1".
  // The fixed slot order gives equal sets equal texts.
  for (ArmorLayerSlot s : kArmorLayerSlots)
    if (const auto& l = (*this)[s]; l && l->design) add(std::string(armorLayerSlotName(s)) + ".icon=" + *l->design);
  return out;
}

ArmorLayerSet ArmorLayerSet::parse(std::string_view text) {
  ArmorLayerSet set;
  // Designs wait here until all entries are read, so an icon may come before its look in the text.
  // One whose slot has no look is dropped at the end.
  std::array<std::optional<std::string>, 4> designs;
  for (std::string_view entry : armor_looks_detail::split(text, ',')) {
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = entry.substr(0, eq), value = entry.substr(eq + 1);
    constexpr std::string_view kIcon = ".icon";
    // For "chest.icon" the suffix is cut off and "chest" names the slot. The branch ends in
    // continue either way, so a bad icon entry is not tried as a look.
    if (key.size() >= kIcon.size() && key.substr(key.size() - kIcon.size()) == kIcon) {
      const auto slot = armorLayerSlotFromName(key.substr(0, key.size() - kIcon.size()));
      if (slot && armor_looks_detail::isDesignText(value)) designs[size_t(*slot)] = std::string(value);
      continue;
    }
    const auto slot = armorLayerSlotFromName(key);
    const auto look = ArmorLayerLook::parse(value);
    // If a slot occurs twice, the last readable look wins. An unreadable one leaves the earlier
    // look in place.
    if (slot && look) set._looks[size_t(*slot)] = look;
  }
  for (size_t i = 0; i < designs.size(); ++i)
    if (designs[i] && set._looks[i]) set._looks[i]->design = designs[i];
  return set;
}

// Writes the cell as column and row, with the row counted from the start of its band: column 4,
// row 7 in a band that starts at row 5 gives "4.2". A sprite from another atlas, or a cell outside
// this one, gives no design.
std::optional<std::string> ArmorLayerRules::designOf(ItemKind kind, const std::optional<GearSprite>& sprite) {
  const GearAtlas* atlas = gear_sheet_cells::atlasFor(kind);
  if (!atlas || !sprite || sprite->atlas != atlas->path || !atlas->contains(sprite->cell)) return std::nullopt;
  const int64_t row = sprite->cell.row - atlas->bandStart(atlas->bandForRow(sprite->cell.row));
  return std::to_string(sprite->cell.col) + "." + std::to_string(row);
}

std::optional<ArmorLayerLook> ArmorLayerRules::lookFor(ArmorLayerSlot slot,
                                                       const std::optional<WornPieceDescription>& piece) {
  // A piece whose kind does not belong to the slot gives no look, and neither does one without a
  // subclass.
  if (!piece || piece->kind != armorLayerSlotKind(slot) || !piece->subclass) return std::nullopt;
  return ArmorLayerLook{*piece->subclass, weapon_upgrade::clampTier(piece->materialTier),
                        weapon_upgrade::clampEnhance(piece->enhanceLevel),
                        designOf(armorLayerSlotKind(slot), piece->sprite)};
}

ArmorLayerSet ArmorLayerRules::setFor(const Describer& describe) {
  ArmorLayerSet set;
  // An empty describer is allowed and leaves all the slots empty.
  for (ArmorLayerSlot s : kArmorLayerSlots) set.set(s, lookFor(s, describe ? describe(s) : std::nullopt));
  return set;
}

std::string ChestLayerLook::wireId() const {
  return std::string(armor_looks_detail::kTemplateNames[size_t(templ)]) + ":" + std::to_string(tier);
}

std::optional<ChestLayerLook> ChestLayerLook::parse(std::string_view text) {
  const auto parts = armor_looks_detail::split(text, ':');
  if (parts.size() != 2) return std::nullopt;
  const auto tier = catalog::parseIntText(parts[1]);
  if (!tier) return std::nullopt;
  for (size_t i = 0; i < std::size(armor_looks_detail::kTemplateNames); ++i) {
    if (armor_looks_detail::kTemplateNames[i] == parts[0])
      return ChestLayerLook{ChestLayerTemplate(i), weapon_upgrade::clampTier(*tier)};
  }
  return std::nullopt;
}

// Jerkin is the starting value, so a subclass other than armor or heavy keeps it. An empty kind
// compares unequal to armor and gives no look.
std::optional<ChestLayerLook> OutfitLayerRules::chestFor(std::optional<ItemKind> kind,
                                                         std::optional<ArmorSubclass> subclass, int64_t tier) {
  if (kind != ItemKind::armor || !subclass) return std::nullopt;
  ChestLayerTemplate t = ChestLayerTemplate::jerkin;
  if (*subclass == ArmorSubclass::armor) t = ChestLayerTemplate::cuirass;
  if (*subclass == ArmorSubclass::heavy) t = ChestLayerTemplate::plate;
  return ChestLayerLook{t, weapon_upgrade::clampTier(tier)};
}

int64_t ArmorLayerAuthority::variantOf(int64_t classId) { return ItemBalanceData::gearVariantIndex(classId); }

// Two catalog entries can be involved: the item's own entry decides kind and subclass, while the
// art entry decides which picture is shown. A crafted item can thus look like another item and
// still count as what it is.
std::optional<WornPieceDescription> ArmorLayerAuthority::describe(const EquipmentMap& equipment,
                                                                  ArmorLayerSlot slot) {
  auto worn = equipment.find(armorLayerSlotEquipSlot(slot));
  if (worn == equipment.end()) return std::nullopt;
  const HeadlessInventoryEntry& row = worn->second;
  const ItemBalanceEntry* own = ItemBalanceData::entryFor(row.itemClassId);
  WornPieceDescription d;
  d.enhanceLevel = row.enhanceLevel;
  d.materialTier = row.materialTier;
  // For a class the catalog does not know, the subclass stays unset, and lookFor then gives no
  // look.
  if (own) {
    d.kind = own->kind;
    d.subclass = ArmorEligibility::subclassFromText(own->armorSubclass);
  }
  const int64_t artId = CraftedItemData::artOf(row.itemClassId, row.craft ? &*row.craft : nullptr);
  const ItemBalanceEntry* art = ItemBalanceData::entryFor(artId);
  // An art id without an entry falls back to the item's own picture.
  if (!art) art = own;
  if (art) {
    // Sheet position, group and variant come from the art entry, but tier and subclass from the
    // worn piece.
    d.sprite = gear_sheet_cells::spriteFor(art->armorSheetCol, art->group, art->kind, row.materialTier,
                                           art->armorSheetRow, d.subclass, art->unused, variantOf(art->id));
  }
  return d;
}

ArmorLayerSet ArmorLayerAuthority::forEquipment(const EquipmentMap& equipment) {
  // The lambda holds the equipment by reference, which is enough because setFor calls it before
  // returning and does not store it.
  return ArmorLayerRules::setFor([&equipment](ArmorLayerSlot s) { return describe(equipment, s); });
}

// Null stands for no armor worn. Unlike describe, this reads only the item's own entry, so crafted
// art does not change the chest template.
std::optional<ChestLayerLook> ChestLayerAuthority::forArmor(const HeadlessInventoryEntry* armor) {
  if (!armor) return std::nullopt;
  const ItemBalanceEntry* own = ItemBalanceData::entryFor(armor->itemClassId);
  if (!own) return std::nullopt;
  return OutfitLayerRules::chestFor(own->kind, ArmorEligibility::subclassFromText(own->armorSubclass),
                                    armor->materialTier);
}

}  // namespace vorthune::items
