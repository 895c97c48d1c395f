#pragma once
// The simulation's own load of the item catalogue: "items.json",
// "armor_items.json" and "item_looks.json" into the item balance table (rows
// read by the strict loaded-catalogue rule), then the forge skin order and the
// gear sprite table. The client's item views are built over this table.
#include <string>
#include <string_view>

#include "imports/async.h"
#include "imports/catalog_loader.h"

namespace vorthune {

class ItemCatalogLoad {
 public:
  static constexpr const char* path = "assets/import/items.json";
  static constexpr const char* armorPath = "assets/import/armor_items.json";
  static constexpr const char* looksPath = "assets/import/item_looks.json";
  static constexpr const char* skinOrderPath = "assets/import/forge_skin_order.json";
  static constexpr const char* gearSpritesPath = "assets/import/gear_sprites.json";

  // Failures are not passed on: the table stays not loaded, the reason is kept
  // in lastError, and a later call retries.
  static Async<void> load();
  static bool isLoaded() { return _guard().loaded(); }
  static const std::string& lastError() { return _guard().lastError(); }
  // Ingests one item document into the balance table (throws on a bad document).
  static void ingestJsonString(std::string_view text, bool armor);
  // Empties the balance table, its gear variants, the gear sprites and the skin order.
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
