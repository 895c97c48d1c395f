#pragma once
// The one start-up load of the catalogues every screen and the simulation need
// before a character enters a world. Callers that arrive while it runs share
// it; the steps run one after another in a fixed order.
#include <functional>
#include <stdexcept>
#include <string>

#include "imports/async.h"
#include "imports/catalog_loader.h"

namespace vorthune {

// The bootstrap ran every step but some catalogue did not load; the message
// names each one and why. A later ensureLoaded retries only those.
struct CatalogBootstrapError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CatalogBootstrap {
 public:
  static Async<void> ensureLoaded();
  // Items, spells, weapon holds, shops and dungeon classes, in that order.
  static bool isLoaded();
  // Rebuilds the client spell catalogue from the imported balance; installed
  // by the client (it runs after the spell step, also when that step failed).
  static void setApplySpellBalance(std::function<void()> f);
  static void reset();

 private:
  static Async<void> _load();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
