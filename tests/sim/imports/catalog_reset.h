#pragma once
// Puts every catalogue registry back to its start state between tests.
#include "imports/catalog_bootstrap.h"
#include "imports/content_versions.h"
#include "imports/dungeon_class_import.h"
#include "imports/item_import.h"
#include "imports/shop_import.h"
#include "imports/spell_balance.h"

namespace vorthune::catalog_test {

inline void resetStartupCatalogues() {
  CatalogBootstrap::reset();
  CatalogBootstrap::setApplySpellBalance(nullptr);
  ItemImport::reset();
  SpellImport::reset();
  HeldWeaponHoldImport::reset();
  ShopImport::reset();
  DungeonClassImport::reset();
  LoadedContentVersions::reset();
}

}  // namespace vorthune::catalog_test
