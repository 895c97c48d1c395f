#pragma once
// The simulation's one start-up load of the catalogues a world needs before a
// character enters it: the item rules' catalogue hooks first, then the item
// table, spells, weapon holds, shops and dungeon classes, one after another
// in that order. Callers that arrive while it runs share it.
#include <stdexcept>

#include "imports/async.h"
#include "imports/catalog_loader.h"

namespace vorthune {

// The load ran every step but some catalogue did not load; the message names
// each one and why. A later ensureLoaded retries only those.
struct CatalogBootstrapError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class StartupCatalogs {
 public:
  static Async<void> ensureLoaded();
  static bool isLoaded();
  static void reset();

 private:
  static Async<void> _load();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
