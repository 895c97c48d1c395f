/*
 * Turns vendor definitions, item rows and simulation events into the offer lists, prices, limits
 * and text that the shop views show. Offers pass the land filter, then the price sort, then the
 * category filter, while buyback prices are handed to shop_sell once the item's group is known.
 * Descriptions return early for potions, scrolls and runes and otherwise collect the stats worth
 * showing. Nothing is remembered between calls, so a caller has to ask again when the bag, the
 * balance or the world's difficulty changes.
 */
#include "components/ui/shop/shop_catalog.h"

#include <algorithm>
#include <map>
#include <set>

#include "components/catalogs/item_import.h"
#include "components/game/items/inventory_sync.h"
#include "components/game/items/item.h"
#include "components/game/progress_display.h"
#include "imports/dungeon_class_import.h"
#include "l10n/l10n.h"
#include "sim/combat/regen_math.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event_economy.h"
#include "sim/shops/shop_authority.h"
#include "sim/spells/spell_access.h"
#include "sim/world_sales.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

// The check for `all` comes before the null check, so an offer without a client definition still
// shows in the full list and in no other category. Weapons and bows share one item kind and are
// told apart by usesAmmo alone; necklaces count as armor.
bool shopCategoryMatches(ShopCategory category, const ItemData* item) {
  if (category == ShopCategory::all) return true;
  if (!item) return false;
  const ItemKind k = item->row.kind;
  switch (category) {
    case ShopCategory::all: return true;
    case ShopCategory::potions: return k == ItemKind::healing;
    case ShopCategory::gems: return k == ItemKind::scroll;
    case ShopCategory::weapons: return k == ItemKind::weapon && !item->row.usesAmmo;
    case ShopCategory::bows: return k == ItemKind::weapon && item->row.usesAmmo;
    case ShopCategory::armor:
      return k == ItemKind::armor || k == ItemKind::helmet || k == ItemKind::trousers || k == ItemKind::boots ||
             k == ItemKind::necklace;
    case ShopCategory::rings: return k == ItemKind::ring;
    case ShopCategory::ammo: return k == ItemKind::ammo;
    case ShopCategory::runes: return k == ItemKind::rune;
  }
  return false;
}

bool ShopCatalog::vendorUsesCategories(ShopVendor vendor) {
  const ShopVendorDef* def = ShopImport::forVendor(vendor);
  // Without a definition only Ulf gets the category tabs.
  return def ? def->categories : vendor == ShopVendor::ulf;
}

// An unknown vendor gives an empty list. The offers are copied out of the definition, so a caller
// may move from or reorder the result without touching the shop data.
std::vector<ShopOffer> ShopCatalog::offersForVendor(ShopVendor vendor, const std::optional<std::string>& landId) {
  std::vector<ShopOffer> out;
  const ShopVendorDef* def = ShopImport::forVendor(vendor);
  if (!def) return out;
  for (const ShopOffer& o : def->offers)
    if (ShopBalanceData::landsAllow(o.lands, landId)) out.push_back(o);
  // The item id breaks price ties, so equally priced offers keep the same order on every call;
  // offers equal in both keep the order of the definition.
  std::stable_sort(out.begin(), out.end(), [](const ShopOffer& a, const ShopOffer& b) {
    return a.price != b.price ? a.price < b.price : a.itemId < b.itemId;
  });
  return out;
}

// Filters the sorted list without reordering it, so each category stays cheapest first. The loop
// owns the temporary vector, which is why its offers can be moved out.
std::vector<ShopOffer> ShopCatalog::offersFor(ShopVendor vendor, ShopCategory category,
                                              const std::optional<std::string>& landId) {
  std::vector<ShopOffer> out;
  for (ShopOffer& o : offersForVendor(vendor, landId))
    if (shopCategoryMatches(category, ItemImport::byId(o.itemId))) out.push_back(std::move(o));
  return out;
}

std::string ShopCatalog::vendorTitle(ShopVendor vendor) {
  const ShopVendorDef* def = ShopImport::forVendor(vendor);
  // An empty title counts as missing and falls through to the built-in names.
  if (def && !def->title.empty()) return def->title;
  return vendor == ShopVendor::personal ? "Shop" : "Ulf";
}

int64_t ShopCatalog::itemGroupOf(int64_t classId) {
  // The client's item row comes first; a class it does not define takes the group the simulation's
  // sell code gives it.
  if (const ItemData* d = ItemImport::byId(classId)) return d->row.group;
  return shop_sell::groupOf(classId);
}

int64_t ShopCatalog::buybackPrice(int64_t classId, const std::vector<int64_t>& appliedShardClassIds,
                                  const std::optional<std::string>& attackElement,
                                  const std::optional<items::CraftedItemData>& craft, int64_t enhanceLevel) {
  // The named initializers must stay in the order in which the struct declares its fields, or this
  // does not compile.
  return shop_sell::itemPrice({.classId = classId,
                               .group = itemGroupOf(classId),
                               .enhanceLevel = enhanceLevel,
                               .appliedShardClassIds = appliedShardClassIds,
                               .attackElement = attackElement,
                               .craft = craft});
}

int64_t ShopCatalog::buybackPriceOf(const Item& item) {
  // The row as the simulation prices it: a weapon's element, the shards, the forge data.
  const shop_sell::WholeItem whole = shop_sell::wholeItemOf(headlessInventoryEntryFromItem(item));
  return buybackPrice(whole.classId, whole.appliedShardClassIds, whole.attackElement, whole.craft,
                      whole.enhanceLevel);
}

// Prices by class and group alone: enhancement, shards, element and forge data play no part,
// unlike in buybackPrice.
int64_t ShopCatalog::buybackUnitPrice(int64_t classId) { return shop_sell::unitPrice(classId, itemGroupOf(classId)); }

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  // The separator goes in only once something is written, so {"Atk 5", "2H"} gives "Atk 5 - 2H"
  // and an empty list gives "".
  for (const std::string& p : parts) out += (out.empty() ? "" : " - ") + p;
  return out;
}

std::string number(double v) {
  // Whole values without a fraction, others as the catalogue wrote them.
  if (v == static_cast<double>(static_cast<int64_t>(v))) return std::to_string(static_cast<int64_t>(v));
  // std::to_string writes six decimals, so 2.5 arrives as "2.500000" and leaves as "2.5".
  // Stripping zeros cannot eat into the whole part, because the point stops the loop.
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Reached by a fraction too small for six decimals: 0.0000001 becomes "0.000000", then "0.",
  // then "0".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The first matching flag decides the text, so the order matters for a row that sets several: the
// two special enhancements are tested before the plain enhancesWeapon. A scroll with none of the
// flags has no description.
std::optional<std::string> scrollDescription(const ItemBalanceEntry& r) {
  if (r.revealsHunterRank) return "Reveals your hidden hunter rank";
  if (r.godEnhance) return "Guaranteed +1 up to +20";
  if (r.blessedEnhance) return "Chance upgrade +0…+9";
  if (r.enhancesWeapon) return "75% upgrade to +6, no level loss";
  if (r.opensInstance) {
    const DungeonClassDef* d = DungeonClasses::byId(*r.opensInstance);
    // An instance id without a dungeon definition is shown as it stands.
    const std::string name = d ? d->name : *r.opensInstance;
    const std::string opens = r.opensAtBoss ? "Teleports to " + name + " boss" : "Opens " + name;
    // Read off the dungeon's own stair, the scroll opens a portal the world
    // charges for: the price is told before the scroll is bought.
    if (const int64_t fee = QuestCatalog::portalGoldCostFor(*r.opensInstance); fee > 0)
      return opens + " - portal " + std::to_string(fee) + " gold";
    // A fee of zero or less adds no price to the line.
    return opens;
  }
  return std::nullopt;
}

}  // namespace

// Each item kind with its own wording returns before the stat list, so stats on a potion, scroll
// or rune row are never listed.
std::optional<std::string> shopOfferDescription(const ItemData* item) {
  if (!item) return std::nullopt;
  const ItemBalanceEntry& r = item->row;
  if (r.kind == ItemKind::healing) {
    const std::vector<std::string> labels = potionRestoreLabels(*item);
    if (labels.empty()) return std::nullopt;
    std::string s = joined(labels);
    if (r.requiredLevel >= 1) s += " - Lv " + std::to_string(r.requiredLevel);
    return s;
  }
  if (r.kind == ItemKind::scroll) return scrollDescription(r);
  if (r.kind == ItemKind::rune)
    return RuneSpells::isMagicWallRune(r.id) ? "Magic Wall - no mana - aim a tile"
                                             : "Heavy missile - no mana - needs target";
  // Both ends of the id range are included. These ids get the fixed text whatever stats their rows
  // hold.
  if (r.id >= 9600 && r.id <= 9617) return "Holy Forge socket";
  std::vector<std::string> parts;
  // Necklaces are left out here although the armor category lists them, so they show no armor
  // class.
  const bool armorKind =
      r.kind == ItemKind::armor || r.kind == ItemKind::helmet || r.kind == ItemKind::trousers || r.kind == ItemKind::boots;
  if (armorKind && item->armorSubclass) {
    switch (*item->armorSubclass) {
      case ArmorSubclass::light: parts.push_back(L10n::render("Light Armor")); break;
      case ArmorSubclass::armor: parts.push_back(L10n::render("Armor")); break;
      case ArmorSubclass::heavy: parts.push_back(L10n::render("Heavy Armor")); break;
    }
  }
  if (r.damage > 0) parts.push_back("Atk " + std::to_string(r.damage));
  if (r.armor > 0) parts.push_back("Arm " + std::to_string(r.armor));
  if (r.speedBonus > 0) parts.push_back("Speed +" + std::to_string(r.speedBonus));
  if (r.damageBonus > 0) parts.push_back("Atk +" + std::to_string(r.damageBonus));
  if (r.elementResistancePercent > 0) parts.push_back("All resist +" + number(r.elementResistancePercent) + "%");
  // A multiplier of 1 changes nothing and is not mentioned; 2 reads "2x exp".
  if (r.expMultiplier > 1) parts.push_back(std::to_string(r.expMultiplier) + "x exp");
  // Rows store regeneration per tick. The world's multiplier is applied during the conversion to a
  // per-second amount, so the line shows what the player gets in the current world.
  const double rate = WorldDifficultyDisplay::instance().regenMultiplier();
  // Percent and flat amounts are separate parts, so an item with both shows two entries for the
  // same unit.
  const auto regen = [&](double perTick, bool percent, const char* unit) {
    if (perTick <= 0) return;
    const std::string amount = regen_math::formatRegenAmount(regen_math::effectiveRegenPerSecond(perTick, rate));
    parts.push_back("+" + amount + (percent ? "% " : " ") + unit + "/s");
  };
  regen(r.regenHpPercentPerTick, true, "HP");
  regen(static_cast<double>(r.regenHpPerTick), false, "HP");
  regen(r.regenManaPercentPerTick, true, "MP");
  regen(static_cast<double>(r.regenManaPerTick), false, "MP");
  // Below 60 the wear time is in seconds, from 60 on in whole minutes: 59 reads "59s wear" and 120
  // reads "2m wear".
  if (r.wearDurationSeconds > 0)
    parts.push_back(r.wearDurationSeconds < 60 ? std::to_string(r.wearDurationSeconds) + "s wear"
                                               : std::to_string(r.wearDurationSeconds / 60) + "m wear");
  if (r.range > 1) parts.push_back("Range " + std::to_string(r.range));
  if (r.armorPenetration > 0) parts.push_back("Armor pen " + std::to_string(r.armorPenetration) + "%");
  if (item->twoHanded) parts.push_back("2H");
  // An item with no stat worth showing gives none rather than an empty line.
  if (parts.empty()) return std::nullopt;
  return joined(parts);
}

std::optional<std::string> shopOfferCountLabel(int64_t units, const ItemData* item) {
  if (item && item->row.kind == ItemKind::rune) {
    // A rune always gets a label, so a count of 0 is shown as "1 charge".
    const int64_t n = std::max<int64_t>(units, 1);
    return n == 1 ? std::string("1 charge") : std::to_string(n) + " charges";
  }
  if (units < 2) return std::nullopt;
  return "x" + std::to_string(units);
}

std::string shopAnswerLine(const SimEvent& event) {
  if (const auto* bought = eventAs<ShopPurchaseEvent>(event)) {
    // Adds up the lines of one item class and keeps the order in which the classes first appear: 5
    // of A, 1 of B and 5 more of A read "10 A, 1 B".
    InsertionOrderedMap<int64_t, int64_t> units;
    for (const ShopPurchaseLine& line : bought->items) {
      int64_t* n = units.find(line.itemClassId);
      if (n) *n += line.count;
      else units.set(line.itemClassId, line.count);
    }
    std::string what;
    for (const auto& [classId, count] : units)
      what += (what.empty() ? "" : ", ") + std::to_string(count) + " " + ItemDisplay::nameForId(classId);
    // Any currency id other than vyreCoins is worded as gold.
    const std::string currency = bought->currencyId == "vyreCoins" ? " Vyre Coins." : " gold.";
    return "Bought " + what + " for " + std::to_string(bought->currencySpent) + currency;
  }
  const auto* refused = eventAs<ShopPurchaseRejectedEvent>(event);
  if (!refused) return "";
  static const std::map<std::string, std::string, std::less<>> texts{
      {"insufficient_gold", "You do not have enough gold."},
      {"insufficient_vyre_coins", "You do not have enough Vyre Coins."},
      {"inventory_full", "Your bag has no room for that."},
      {"potion_cap", "You cannot carry more potions of that kind."},
      {"npc_not_in_range", "Come closer to the trader."},
      {"offer_not_sold_here", "That is not sold in this land."},
      {"duplicate_request", "That purchase was already made."},
  };
  auto it = texts.find(refused->reason);
  // A reason without its own text is shown by its raw code, so a new refusal still tells the
  // player something.
  return it != texts.end() ? it->second : "The trader refuses (" + refused->reason + ").";
}

// Starts from what the money allows and lets each further rule only lower it, so the order of the
// potion and slot checks does not change the result. The result counts purchases, not units.
int64_t maxBuyQuantity(int64_t balance, const std::vector<std::pair<int64_t, int64_t>>& bagRows,
                       std::optional<int64_t> freeSlots, int64_t classId, int64_t unitsPerPurchase,
                       int64_t pricePerPurchase) {
  const int64_t cartMax = ShopAuthority::kMaxPurchasesPerItem;
  // A free offer is held only by the cart limit, even with an empty purse. Otherwise the division
  // rounds down: a balance of 1000 at a price of 30 gives 33.
  int64_t limit = pricePerPurchase <= 0 ? cartMax : balance <= 0 ? 0 : std::min(cartMax, balance / pricePerPurchase);
  const int64_t units = std::max<int64_t>(unitsPerPurchase, 1);
  // Potions are capped per carry kind, not per class, so other classes of the same kind in the bag
  // use up the same room. With room for 7 units and packs of 5, one purchase fits.
  if (const auto kind = items::InventoryPotionPolicy::carryKindFor(classId)) {
    int64_t carried = 0;
    for (const auto& [count, rowClass] : bagRows)
      if (items::InventoryPotionPolicy::carryKindFor(rowClass) == kind) carried += count;
    const int64_t room = items::kPotionCap - carried;
    limit = std::min(limit, room <= 0 ? 0 : room / units);
  }
  if (freeSlots) {
    if (ShopAuthority::isStackableItem(classId)) {
      // A stack already in the bag can take more units without a free slot; a new stack needs one
      // slot, however many purchases go into it.
      const bool held = std::any_of(bagRows.begin(), bagRows.end(), [&](const auto& r) { return r.second == classId; });
      if (!held && *freeSlots <= 0 && limit > 0) limit = 0;
    } else {
      // Here each purchase is counted as one slot, so 3 free slots allow at most 3. An unknown
      // slot count skips this whole block.
      limit = std::min(limit, std::max<int64_t>(*freeSlots, 0));
    }
  }
  return std::max<int64_t>(limit, 0);
}

}  // namespace vorthune
