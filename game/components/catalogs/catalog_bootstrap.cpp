/*
 * Runs the start-up load in a fixed order: the start-up catalogues, the installed spell balance
 * step, then the item views. A failure of the first step is held back until the others have had
 * their turn, and then reaches the waiters through the shared guard.
 */
#include "components/catalogs/catalog_bootstrap.h"

#include <exception>

#include "components/catalogs/item_import.h"
#include "imports/item_catalog_load.h"

namespace vorthune {
namespace {
std::function<void()>& applySpellBalance() {
  static std::function<void()> f;
  return f;
}
}  // namespace

CatalogLoadGuard& CatalogBootstrap::_guard() {
  static CatalogLoadGuard g;
  return g;
}

void CatalogBootstrap::setApplySpellBalance(std::function<void()> f) { applySpellBalance() = std::move(f); }

void CatalogBootstrap::reset() {
  _guard().reset();
  StartupCatalogs::reset();
}

bool CatalogBootstrap::isLoaded() { return StartupCatalogs::isLoaded() && ItemImport::isLoaded(); }

Async<void> CatalogBootstrap::ensureLoaded() {
  if (isLoaded()) return Async<void>::ready();
  return _guard().load([] { return _load(); });
}

Async<void> CatalogBootstrap::_load() {
  std::exception_ptr failed;
  try {
    co_await StartupCatalogs::ensureLoaded();
  } catch (...) {
    failed = std::current_exception();
  }
  // The first call yields the stored function and the second runs it; an empty std::function would
  // throw, hence the test.
  if (applySpellBalance()) applySpellBalance()();
  // Views only over a loaded table: a failed item step is retried by the next run.
  if (ItemCatalogLoad::isLoaded()) co_await ItemImport::load();
  // An error thrown by the item step leaves earlier and takes the place of the held one.
  if (failed) std::rethrow_exception(failed);
}

}  // namespace vorthune
