#pragma once
// Puts the client's catalogue views and the simulation's catalogues back to
// their start state between tests.
#include "components/catalogs/catalog_bootstrap.h"
#include "components/catalogs/item_import.h"
#include "sim/imports/catalog_reset.h"

namespace vorthune::catalog_test {

inline void resetClientCatalogues() {
  CatalogBootstrap::reset();
  CatalogBootstrap::setApplySpellBalance(nullptr);
  ItemImport::reset();
  resetStartupCatalogues();
}

}  // namespace vorthune::catalog_test
