/*
 * Loads the creature table and the monster spells in turn, with a guard deciding when the loading
 * coroutine runs. A bad creature document fails the whole load, while bad spells only leave that
 * catalogue empty.
 */
#include "imports/creature_catalog_load.h"

#include <boost/json/value.hpp>

#include "core/world_sim_log.h"
#include "imports/catalog_json.h"
#include "imports/creature_balance.h"
#include "imports/monster_services.h"

namespace vorthune {

CatalogLoadGuard& CreatureCatalogLoad::_guard() {
  static CatalogLoadGuard g;
  return g;
}

void CreatureCatalogLoad::reset() {
  // The guard is reset along with the data, so the loaded flag does not outlive the rows.
  _guard().reset();
  CreatureBalanceData::byId().clear();
  MonsterSpellCatalog::clear();
}

Async<void> CreatureCatalogLoad::ingest(const boost::json::value& doc, AssetSource& src) {
  // A document that is not an object used to end the load quietly; callers
  // waiting for creatures must hear that there are none.
  if (!doc.is_object()) throw CatalogFormatError(std::string(path) + " is not a JSON object");
  CreatureBalanceData::loadFromDecoded(doc);
  try {
    std::string spells = co_await src.loadString(monsterSpellsPath);
    MonsterSpellCatalog::loadFromJsonString(spells);
  } catch (...) {
    // A parse may have stopped part way, so the catalogue is emptied rather than left half filled.
    MonsterSpellCatalog::clear();
    WorldSimLog::warn(std::string("monster spells not loaded (") + monsterSpellsPath + "): " +
                      describeCurrentException());
  }
}

Async<void> CreatureCatalogLoad::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

Async<void> CreatureCatalogLoad::_loadFromBundle() {
  try {
    AssetSource& src = CatalogAssets::current();
    std::string text = co_await src.loadString(path);
    boost::json::value doc = catalog::decode(text, path);
    co_await ingest(doc, src);
    // Set last, so a failed read, decode or ingest never marks the catalogue as loaded. The flag
    // is also set when only the spells failed.
    _guard().setLoaded(true);
  } catch (...) {
    WorldSimLog::error(std::string("creature catalogue load failed (") + path + ")", describeCurrentException());
    throw;
  }
}

}  // namespace vorthune
