#pragma once
// Quest content (quests, dialogues, lore, NPC placements) for their
// catalogues, and the gathering of everything a co-op host needs to run a world.
#include <boost/json/object.hpp>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imports/asset_source.h"
#include "imports/async.h"
#include "imports/catalog_loader.h"
#include "imports/dungeon_floors.h"

namespace vorthune {

class QuestImport {
 public:
  static constexpr const char* path = "assets/import/quests.json";
  static constexpr const char* dialoguesPath = "assets/import/dialogues.json";
  static constexpr const char* lorePath = "assets/import/lore.json";
  static constexpr const char* npcPlacementsPath = "assets/import/npc_placements.json";
  static Async<void> load();  // failures are not passed on
  static bool isLoaded() { return _guard().loaded(); }
  static void reset();

 private:
  static Async<void> _loadFromBundle();
  static CatalogLoadGuard& _guard();
};

// The content of a co-op world: the floor registry and where its map and
// zone files are read.
struct CoopWorldContent {
  using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
  HeadlessFloorRegistry registry;
  // A map or zone file the floors name, none when it is not there. Each world
  // made reads and parses them again: a world server reads them from its
  // bundle then and holds none of their text (some 12 MB) between worlds.
  FileReader readFile;

  // Throws "Missing world file: <path>".
  std::string worldFile(const std::string& path) const;
  static std::vector<std::string> requiredPaths(std::string_view floorsText);
  // Maps are read from `files`, which the content keeps as its reader; a map
  // that is not there fails with "Missing world file: <path>", a zone file
  // that is no JSON with its decode error.
  static CoopWorldContent fromFiles(std::string_view floorsText, std::map<std::string, std::string> files);
};

// Waits for the start-up catalogues, quests, creatures and floors, then reads
// every map and zone file the floors name.
Async<CoopWorldContent> loadCoopWorldContent(AssetSource* bundle = nullptr);

}  // namespace vorthune
