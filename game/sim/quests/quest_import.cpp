/*
 * Fills the quest catalogue and its three side catalogues from the current asset source, then
 * gathers what a co-op world is built from. The catalogue load runs behind one shared guard, and
 * only the quest file decides whether it counts as loaded. loadCoopWorldContent waits for the
 * catalogues first, asks requiredPaths which files the floors name, reads them, and hands the
 * texts to fromFiles. That builds the registry and keeps the texts behind readFile, which
 * worldFile later turns into either a text or an exception.
 */
#include "sim/quests/quest_import.h"

#include <boost/json/value.hpp>

#include "core/world_sim_log.h"
#include "imports/catalog_json.h"
#include "imports/content_bundle_check.h"
#include "imports/creature_catalog_load.h"
#include "imports/floor_catalog_load.h"
#include "imports/startup_catalogs.h"
#include "sim/quests/world_content_check.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {

namespace bj = boost::json;

// The function-local static is built on first use, so load, isLoaded and reset share one guard
// whatever the order in which other statics start.
CatalogLoadGuard& QuestImport::_guard() {
  static CatalogLoadGuard g;
  return g;
}
void QuestImport::reset() { _guard().reset(); }

Async<void> QuestImport::load() {
  return _guard().load([] { return _loadFromBundle(); });
}

// A failed quest file is logged and ends the coroutine before setLoaded, and the exception goes no
// further.
Async<void> QuestImport::_loadFromBundle() {
  AssetSource& src = CatalogAssets::current();
  try {
    QuestCatalog::loadFromJsonString(co_await src.loadString(path));
  } catch (...) {
    WorldSimLog::error(std::string("quest catalogue load failed (") + path + ")", describeCurrentException());
    co_return;
  }
  // Dialogues, lore and placements are extras: their failures do not decide.
  using Load = void (*)(std::string_view);
  const std::pair<const char*, Load> extras[] = {{dialoguesPath, &DialogueCatalog::loadFromJsonString},
                                                 {lorePath, &LoreCatalog::loadFromJsonString},
                                                 {npcPlacementsPath, &NpcPlacements::loadFromJsonString}};
  // The try sits inside the loop, so a broken dialogue file still lets lore and placements load.
  for (const auto& [p, load] : extras) {
    try {
      load(co_await src.loadString(p));
    } catch (...) {
      WorldSimLog::warn(std::string("quest content not loaded (") + p + "): " + describeCurrentException());
    }
  }
  // Reached even when extras failed: loaded means the quests are there, not the other three.
  _guard().setLoaded(true);
}

// Paths come back in floor order and may repeat when floors share a file. Entries of the wrong
// shape are skipped. A floor with map "a.json" and empty zones adds just "a.json".
std::vector<std::string> CoopWorldContent::requiredPaths(std::string_view floorsText) {
  std::vector<std::string> out;
  bj::value doc = catalog::decode(floorsText, FloorCatalogLoad::path);
  const auto* o = doc.if_object();
  const auto* floors = o ? o->if_contains("floors") : nullptr;
  if (!floors || !floors->is_array()) return out;
  for (const auto& f : floors->get_array()) {
    const auto* fo = f.if_object();
    if (!fo) continue;
    if (const auto* m = fo->if_contains("map"); m && m->is_string()) out.emplace_back(m->get_string());
    if (const auto* z = fo->if_contains("zones"); z && z->is_string() && !z->get_string().empty())
      out.emplace_back(z->get_string());
  }
  return out;
}

// Content whose readFile was never set behaves as if the file were missing, instead of calling an
// empty std::function.
std::string CoopWorldContent::worldFile(const std::string& path) const {
  std::optional<std::string> text = readFile ? readFile(path) : std::nullopt;
  if (!text) throw std::runtime_error("Missing world file: " + path);
  return std::move(*text);
}

CoopWorldContent CoopWorldContent::fromFiles(std::string_view floorsText, std::map<std::string, std::string> files) {
  CoopWorldContent c;
  bj::value doc = catalog::decode(floorsText, FloorCatalogLoad::path);
  c.registry = HeadlessFloorRegistry::fromJson(doc, [&](const std::string& mapPath) {
    auto it = files.find(mapPath);
    if (it == files.end()) throw std::runtime_error("Missing world file: " + mapPath);
    return FloorMapItems::read(it->second);
  });
  // A broken zone file stops the load here, as a world made from it would.
  for (const auto& floor : c.registry.floors)
    if (auto z = files.find(floor.zones); !floor.zones.empty() && z != files.end())
      (void)catalog::decode(z->second, floor.zones);
  // Moved only now, because the map lookup and the zone check above still read it. The shared
  // pointer lets copies of the reader share one set of texts.
  auto kept = std::make_shared<const std::map<std::string, std::string>>(std::move(files));
  c.readFile = [kept](const std::string& path) -> std::optional<std::string> {
    auto it = kept->find(path);
    if (it == kept->end()) return std::nullopt;
    return it->second;
  };
  return c;
}

Async<CoopWorldContent> loadCoopWorldContent(AssetSource* bundle) {
  AssetSource& src = bundle ? *bundle : CatalogAssets::current();
  co_await StartupCatalogs::ensureLoaded();
  co_await QuestImport::load();
  co_await CreatureCatalogLoad::load();
  co_await FloorCatalogLoad::load();
  co_await ContentBundleCheck::verify(src);
  std::string floorsText = co_await src.loadString(FloorCatalogLoad::path);
  std::map<std::string, std::string> files;
  for (const auto& p : CoopWorldContent::requiredPaths(floorsText)) {
    // Two floors naming the same file cause one read once it has loaded.
    if (files.count(p)) continue;
    try {
      files[p] = co_await src.loadString(p);
    } catch (const AssetNotFound&) {
      // Reported below as a missing world file when a floor needs it.
    }
  }
  CoopWorldContent content = CoopWorldContent::fromFiles(floorsText, std::move(files));
  // A row naming a floor, creature, item or NPC the bundle lacks stops the start.
  WorldContentCheck::require(content.registry.floors);
  co_return content;
}

}  // namespace vorthune
