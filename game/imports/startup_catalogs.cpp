#include "imports/startup_catalogs.h"

#include <string>

#include "core/world_sim_log.h"
#include "imports/dungeon_class_import.h"
#include "imports/item_catalog_load.h"
#include "imports/shop_import.h"
#include "imports/spell_balance.h"
#include "sim/forge/item_catalogue_hooks.h"

namespace vorthune {

CatalogLoadGuard& StartupCatalogs::_guard() {
  static CatalogLoadGuard g;
  return g;
}

void StartupCatalogs::reset() { _guard().reset(); }

bool StartupCatalogs::isLoaded() {
  return ItemCatalogLoad::isLoaded() && SpellImport::isLoaded() && HeldWeaponHoldImport::isLoaded() &&
         ShopImport::isLoaded() && DungeonClassImport::isLoaded();
}

Async<void> StartupCatalogs::ensureLoaded() {
  if (isLoaded()) return Async<void>::ready();
  return _guard().load([] { return _load(); });
}

Async<void> StartupCatalogs::_load() {
  // Every way the game runs (the client, the co-op host, the world server)
  // starts here, before any row is read: the item and creature rows take
  // their weapon families, hand counts and drops from these rules as they
  // load, and the forge classes its items by the same sheet.
  items::installItemCatalogueHooks();
  co_await ItemCatalogLoad::load();  // first: shop sell groups expand over the item table
  co_await SpellImport::load();
  co_await HeldWeaponHoldImport::load();
  co_await ShopImport::load();
  co_await DungeonClassImport::load();
  if (!isLoaded()) {
    // The loaders of items, spells and shops keep their failures to themselves
    // so the later steps still run; the waiters must still learn of them.
    std::string why;
    auto add = [&](bool ok, const char* name, const std::string& err) {
      if (ok) return;
      if (!why.empty()) why += "; ";
      why += std::string(name) + (err.empty() ? "" : ": " + err);
    };
    add(ItemCatalogLoad::isLoaded(), "items", ItemCatalogLoad::lastError());
    add(SpellImport::isLoaded(), "spells", SpellImport::lastError());
    add(ShopImport::isLoaded(), "shops", ShopImport::lastError());
    WorldSimLog::error("catalogue bootstrap incomplete", why);
    throw CatalogBootstrapError("catalogues not loaded: " + why);
  }
}

}  // namespace vorthune
