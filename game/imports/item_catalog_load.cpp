/*
 * Loads the three item documents into the balance table, then the forge skin order and the gear
 * sprites into their own shared tables. load() goes through the guard to _loadFromBundle, which
 * hands each item document to ingestJsonString. A failure in an item document ends the load, while
 * the skin order and the gear sprites may fail without stopping it.
 */
#include "imports/item_catalog_load.h"

#include <boost/json/value.hpp>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "imports/asset_source.h"
#include "imports/catalog_json.h"
#include "imports/content_versions.h"
#include "imports/gear_sheet_cells.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "sim/forge/forge_skins.h"
#include "sim/protocol/crafted_item_data.h"

namespace vorthune {

CatalogLoadGuard& ItemCatalogLoad::_guard() {
  static CatalogLoadGuard g;
  return g;
}

void ItemCatalogLoad::reset() {
  _guard().reset();
  ItemBalanceData::byId().clear();
  ItemBalanceData::touch();
  ItemBalanceData::dropGearVariants();
  GearSpriteTable::current() = GearSpriteTable{};
  ForgeSkinOrder::current() = ForgeSkinOrder{};
  // Takes back the art function that _loadFromBundle installs.
  items::CraftedItemData::installOwnedArt(nullptr);
}

// `armor` picks the name used for decoding and which content version is noted; rows are read the
// same way either way. Rows stored before a failing one stay in the table.
void ItemCatalogLoad::ingestJsonString(std::string_view text, bool armor) {
  ItemBalanceData::dropGearVariants();
  json::value doc = catalog::decode(text, armor ? armorPath : "item document");
  if (!doc.is_object() && !doc.is_array()) throw CatalogFormatError("an item document must be an object or a list");
  bool look = false;
  const json::array* rows = ItemBalanceData::rowsOf(doc, look);
  // Look documents and bare lists note no content version.
  if (doc.is_object() && !look) {
    if (armor) {
      LoadedContentVersions::noteArmorItems(doc);
    } else {
      LoadedContentVersions::noteItems(doc);
    }
  }
  if (!rows) return;
  size_t index = 0;
  for (const auto& row : *rows) {
    // Stricter than ItemBalanceData::ingestDecoded, which skips such an element.
    if (!row.is_object()) throw CatalogFormatError("item row " + std::to_string(index) + " is not an object");
    try {
      ItemBalanceEntry e = ItemBalanceEntry::fromJson(row.get_object(), look, catalog::RowReader::client);
      // Copied out first, because the arguments of set are evaluated in no fixed order and the
      // other one moves the entry.
      const int64_t id = e.id;
      ItemBalanceData::byId().set(id, std::move(e));
    } catch (const CatalogFormatError& err) {
      throw CatalogFormatError("item row " + std::to_string(index) + ": " + err.what());
    }
    ++index;
  }
}

Async<void> ItemCatalogLoad::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

Async<void> ItemCatalogLoad::_loadFromBundle() {
  // Follows the file being read, so the handler at the end can name the one that failed.
  const char* reading = path;
  try {
    ItemBalanceData::byId().clear();
    ItemBalanceData::touch();
    ItemBalanceData::dropGearVariants();
    AssetSource& src = CatalogAssets::current();
    std::string items = co_await src.loadString(path);
    ingestJsonString(items, false);
    reading = armorPath;
    std::string armour = co_await src.loadString(armorPath);
    ingestJsonString(armour, true);
    reading = looksPath;
    std::string looks = co_await src.loadString(looksPath);
    ingestJsonString(looks, false);
    reading = skinOrderPath;
    try {
      std::string order = co_await src.loadString(skinOrderPath);
      ForgeSkinOrder::current() = ForgeSkinOrder::fromJsonString(order);
    } catch (...) {
      // A failed skin order empties the table, unlike the gear sprites below, which keep what they
      // had.
      ForgeSkinOrder::current() = ForgeSkinOrder{};
    }
    // From now on a forged piece shows the art of its skin's rarity.
    items::CraftedItemData::installOwnedArt(ForgeSkins::ownedArt);
    reading = gearSpritesPath;
    try {
      std::string gear = co_await src.loadString(gearSpritesPath);
      // Parsing finishes before the assignment, so a throw cannot leave a half-filled table.
      GearSpriteTable::current() = GearSpriteTable::fromJsonString(gear);
    } catch (...) {
      // The table in force stays.
    }
    _guard().setLoaded(true);
    _guard().setLastError({});
  } catch (...) {
    // Rows already ingested remain after a failure; the next load clears them before reading
    // again.
    std::string why = std::string(reading) + ": " + describeCurrentException();
    _guard().setLastError(why);
    WorldSimLog::error("item catalogue load failed", why);
  }
}

}  // namespace vorthune
