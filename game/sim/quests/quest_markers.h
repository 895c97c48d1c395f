#pragma once
// The pins the minimap and the world map draw for one player's quests: whom
// to talk or report to, where a target creature lives, the signs to read,
// the dungeon portal, the forge, and the givers with a quest to offer. The
// atlas indexes the catalogues and the floors' data once; the rules over a
// quest log are pure and change nothing.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/items/offer_altars.h"
#include "sim/map_signs.h"
#include "sim/map_spawn_nodes.h"
#include "sim/quests/quest_rules.h"
#include "core/tile_geometry.h"

namespace vorthune {

enum class QuestMarkerKind { talk, turnIn, offer, hunt, investigate, dungeon, forge, custom };

struct QuestMarker {
  std::string id;
  std::optional<std::string> label;
  QuestMarkerKind kind = QuestMarkerKind::talk;
  int64_t floorId = 0, x = 0, y = 0;
  bool operator==(const QuestMarker&) const = default;
};

// Spawn nodes of one creature on one floor, joined where both axes lie
// within 12 tiles, each group stood for by the member nearest its mean;
// sorted by row, then column.
std::vector<TileXY> clusterSpawnTiles(const std::vector<TileXY>& tiles);

class QuestMarkerAtlas {
 public:
  template <class T>
  using ByFloor = InsertionOrderedMap<int64_t, std::vector<T>>;
  // Built after the creature, NPC, placement and dungeon catalogues.
  QuestMarkerAtlas(const ByFloor<MapSign>& signs, const ByFloor<MapSpawnNode>& spawns,
                   const ByFloor<items::SummonAltair>& altars);

  static InsertionOrderedMap<int64_t, std::vector<std::string>> catalogDroppersByItem();
  static std::optional<FloorTile> catalogNpcTile(const std::string& npcId);
  // Clustered spawn tiles of every floor, then the altars that summon it.
  const std::vector<FloorTile>& huntTiles(const std::string& className) const;
  static std::vector<std::string> turnInNpcIds(const QuestBalanceEntry& q);

  static constexpr FloorTile kDungeonPortalTile{100, 99, 97};
  static constexpr FloorTile kForgeTile{100, 90, 96};

  InsertionOrderedMap<int64_t, std::vector<std::string>> droppersByItem;
  InsertionOrderedMap<std::string, InsertionOrderedMap<int64_t, std::vector<TileXY>>> spawnTilesByCreature;
  InsertionOrderedMap<std::string, std::vector<FloorTile>> altarTilesByCreature;
  InsertionOrderedMap<std::string, std::vector<FloorTile>> signTilesByLore;
  std::set<std::string> dungeonCreatures;

 private:
  // Only grows: the one thing that changes after construction.
  mutable InsertionOrderedMap<std::string, std::vector<FloorTile>> _huntTileCache;
};

// The markers of one quest for a player: none unless accepted.
std::vector<QuestMarker> questMarkersFor(const QuestMarkerAtlas& atlas, const HeldCountLookup& held,
                                         const std::optional<QuestProgress>& entry, const QuestBalanceEntry& quest,
                                         const StoryFlagTest& flag);
// Every catalogued quest of the log, in log order.
std::vector<QuestMarker> activeQuestMarkers(const QuestMarkerAtlas& atlas, const HeldCountLookup& held,
                                            const QuestLog& log, const StoryFlagTest& flag);
// An "offer." marker at each NPC that has a tile, labelled with its name.
std::vector<QuestMarker> questOfferMarkers(const std::vector<std::string>& npcIds);
std::vector<QuestMarker> questMarkersOnFloor(const std::vector<QuestMarker>& markers, int64_t floorId);
// A "talk" pin at the master who gives each land's next story quest, unless
// the player already took it.
std::vector<QuestMarker> nextStoryGiverMarkers(const QuestLog& log);
// A "sense." pin labelled "Something unread" at each sensed sign not yet read.
std::vector<QuestMarker> senseLoreMarkers(const std::vector<std::string>& loreIds, const StoryFlagTest& flag);
// A craft quest is under way and not yet done.
bool forgeQuestPending(const QuestLog& log);
// The holy forges' keepers, in catalogue order.
std::vector<std::string> forgeNpcIds();

}  // namespace vorthune
