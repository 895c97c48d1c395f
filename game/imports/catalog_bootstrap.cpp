#include "imports/catalog_bootstrap.h"

#include "core/world_sim_log.h"
#include "imports/dungeon_class_import.h"
#include "imports/item_import.h"
#include "imports/shop_import.h"
#include "imports/spell_balance.h"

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

void CatalogBootstrap::reset() { _guard().reset(); }

bool CatalogBootstrap::isLoaded() {
  return ItemImport::isLoaded() && SpellImport::isLoaded() && HeldWeaponHoldImport::isLoaded() &&
         ShopImport::isLoaded() && DungeonClassImport::isLoaded();
}

Async<void> CatalogBootstrap::ensureLoaded() {
  if (isLoaded()) return Async<void>::ready();
  return _guard().load([] { return _load(); });
}

Async<void> CatalogBootstrap::_load() {
  co_await ItemImport::load();  // first: shop sell groups expand over the item table
  co_await SpellImport::load();
  if (applySpellBalance()) applySpellBalance()();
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
    add(ItemImport::isLoaded(), "items", ItemImport::lastError());
    add(SpellImport::isLoaded(), "spells", SpellImport::lastError());
    add(ShopImport::isLoaded(), "shops", ShopImport::lastError());
    WorldSimLog::error("catalogue bootstrap incomplete", why);
    throw CatalogBootstrapError("catalogues not loaded: " + why);
  }
}

}  // namespace vorthune
