#pragma once
// The fixed roster of the world's NPCs, compiled into the program, and the
// placements asset that moves any of them without a new build. Every reader
// of an NPC's tiles goes through the placement-aware getters, so one loaded
// override moves the NPC everywhere at once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune {

// Declaration order is fixed; the value name is what the wire carries.
enum class NpcCapability {
  shopUlf,
  questBoard,
  salvageMachine,
  arenaMaster,
  marketplace,
  shipCaptain,
  holyForge,
  occultist,
  materialExchange,
  runeExchange,
  jewelExchange,
  essenceExchange,
  temperer,
  storyteller,
};
const char* npcCapabilityName(NpcCapability c);

struct NpcPlacement {
  int64_t x = 0, y = 0, approachX = 0, approachY = 0;
  bool operator==(const NpcPlacement&) const = default;
};

struct NpcCatalogEntry {
  std::string id;
  int64_t floorId = 0;
  int64_t defaultTileX = 0, defaultTileY = 0;
  int64_t defaultApproachX = 0, defaultApproachY = 0;
  int64_t spriteId = 0;
  NpcCapability capability = NpcCapability::storyteller;
  std::string name;
  std::string title;
  std::string lookSetId;  // the layered look's piece set, "" for the plain sprite
  std::optional<std::string> seasonalEventId;
  bool hidden = false;
  std::optional<int64_t> tint;

  TileXY spawnTile() const;
  TileXY approachTile() const;
  // Not hidden, and its season (if any) runs.
  bool isPresent() const;
};

class NpcCatalog {
 public:
  static const std::vector<NpcCatalogEntry>& entries();
  // Exact, case-sensitive.
  static const NpcCatalogEntry* byId(std::string_view id);
  static std::vector<const NpcCatalogEntry*> withCapability(NpcCapability c);
  static std::vector<const NpcCatalogEntry*> questGivers() { return withCapability(NpcCapability::questBoard); }
};

class NpcPlacements {
 public:
  using Table = std::unordered_map<std::string, NpcPlacement>;
  static const NpcPlacement* of(const std::string& id);
  // Replaces the table; text that is not JSON empties it.
  static void loadFromJsonString(std::string_view text);
  static Table parse(std::string_view text);
  static void clear() { _byNpcId.clear(); }

 private:
  static inline Table _byNpcId;
};

}  // namespace vorthune
