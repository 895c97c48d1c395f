#pragma once
// Puts every catalogue registry back to its start state between tests.
#include "imports/content_versions.h"
#include "imports/dungeon_class_import.h"
#include "imports/item_catalog_load.h"
#include "imports/shop_import.h"
#include "imports/spell_balance.h"
#include "imports/startup_catalogs.h"

namespace vorthune::catalog_test {

inline void resetStartupCatalogues() {
  StartupCatalogs::reset();
  ItemCatalogLoad::reset();
  SpellImport::reset();
  HeldWeaponHoldImport::reset();
  ShopImport::reset();
  DungeonClassImport::reset();
  LoadedContentVersions::reset();
}

}  // namespace vorthune::catalog_test
