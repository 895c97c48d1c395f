#pragma once
// The simulation's own load of the creature catalogue: the balance rows of
// "assets/import/creatures.json" and the monster spells. The client's
// creature records are built over the same document.
#include <boost/json/fwd.hpp>

#include "imports/asset_source.h"
#include "imports/async.h"
#include "imports/catalog_loader.h"

namespace vorthune {

class CreatureCatalogLoad {
 public:
  static constexpr const char* path = "assets/import/creatures.json";
  static constexpr const char* monsterSpellsPath = "assets/import/monster_spells.json";
  // Reads the balance rows of a decoded creatures document (throws on a bad
  // one), then the monster spells, whose failure only empties them.
  static Async<void> ingest(const boost::json::value& doc, AssetSource& src);
  // Reads the document and ingests it; failures reach every waiter.
  static Async<void> load();
  static bool isLoaded() { return _guard().loaded(); }
  static void markLoaded() { _guard().setLoaded(true); }
  // Empties the balance rows and the monster spells.
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
};

}  // namespace vorthune
