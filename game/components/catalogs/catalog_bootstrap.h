#pragma once
// The client's start-up load: the simulation's start-up catalogues
// (imports/startup_catalogs.h), then the client spell catalogue rebuilt from
// the imported balance and the client's item views. Callers that arrive while
// it runs share it.
#include <functional>

#include "imports/async.h"
#include "imports/catalog_loader.h"
#include "imports/startup_catalogs.h"

namespace vorthune {

class CatalogBootstrap {
 public:
  static Async<void> ensureLoaded();
  // Items, spells, weapon holds, shops and dungeon classes, and the item views.
  static bool isLoaded();
  // Rebuilds the client spell catalogue from the imported balance; installed
  // by the client (it runs after the start-up load, also when that failed).
  static void setApplySpellBalance(std::function<void()> f);
  static void reset();

 private:
  static Async<void> _load();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
