/*
 * Turns quest state into map pins. QuestMarkerAtlas indexes spawns, altars, signs, loot and
 * dungeon creatures by the keys quests use, and huntTiles condenses spawns into a few tiles per
 * creature on demand. questMarkersFor picks the pins for one quest from that atlas, and
 * activeQuestMarkers joins them over a quest log. The other functions make pins for offers, story
 * givers and sensed lore straight from the catalogues, without an atlas.
 */
#include "sim/quests/quest_markers.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "imports/dungeon_class_import.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/chronicle.h"
#include "sim/quests/lore_catalog.h"
#include "sim/waygate_authority.h"

namespace vorthune {

// Joins tiles pairwise with a union-find, so closeness chains. In one row, x 0, 10 and 20 form one
// group although the ends are 20 apart; the mean is 10, so the tile at 10 stands for them.
// Comparing pairs makes the cost grow with the square of the tile count.
std::vector<TileXY> clusterSpawnTiles(const std::vector<TileXY>& tiles) {
  const size_t n = tiles.size();
  std::vector<size_t> parent(n);
  std::iota(parent.begin(), parent.end(), size_t(0));
  // Finds a group's representative and points the visited entries at their grandparents on the
  // way, which keeps later lookups short.
  const auto root = [&parent](size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (std::abs(tiles[i].x - tiles[j].x) <= 12 && std::abs(tiles[i].y - tiles[j].y) <= 12) {
        const size_t ri = root(i), rj = root(j);
        parent[ri] = rj;
      }
  // Groups in the order of their lowest index, members in index order.
  std::vector<size_t> groupRoots;
  std::vector<std::vector<size_t>> groups;
  for (size_t i = 0; i < n; ++i) {
    // The root can be any member, depending on the order of joins, so it serves only as a group
    // key and not as the group's first index.
    const size_t r = root(i);
    auto at = std::find(groupRoots.begin(), groupRoots.end(), r);
    if (at == groupRoots.end()) {
      groupRoots.push_back(r);
      groups.push_back({i});
    } else {
      groups[size_t(at - groupRoots.begin())].push_back(i);
    }
  }
  std::vector<TileXY> out;
  for (const std::vector<size_t>& g : groups) {
    double mx = 0, my = 0;
    for (size_t i : g) mx += double(tiles[i].x), my += double(tiles[i].y);
    mx /= double(g.size());
    my /= double(g.size());
    // A real spawn tile is returned, not the mean, which could fall on a tile without a spawn. The
    // strict comparison keeps the lower index on a tie: x 0 and 10 both lie 5 from their mean, and
    // the first given wins. A negative bestD means nothing is chosen yet.
    size_t best = g.front();
    double bestD = -1;
    for (size_t i : g) {
      const double dx = double(tiles[i].x) - mx, dy = double(tiles[i].y) - my, d = dx * dx + dy * dy;
      if (bestD < 0 || d < bestD) best = i, bestD = d;
    }
    out.push_back(tiles[best]);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const TileXY& a, const TileXY& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  return out;
}

namespace {
// Treats an empty class name like an unknown creature, so the indexes never gain an entry under an
// empty key from here.
std::optional<std::string> namedClass(int64_t creatureId) {
  std::optional<std::string> name = CreatureBalanceData::classNameFor(creatureId);
  if (name && name->empty()) return std::nullopt;
  return name;
}
}  // namespace

// Nodes are grouped by class name, so creature ids that share a name share their pins. Spawn tiles
// stay split by floor because clustering must not join tiles of different floors; altars and signs
// carry the floor in each tile instead.
QuestMarkerAtlas::QuestMarkerAtlas(const ByFloor<MapSign>& signs, const ByFloor<MapSpawnNode>& spawns,
                                   const ByFloor<items::SummonAltair>& altars)
    : droppersByItem(catalogDroppersByItem()) {
  for (const auto& [floorId, nodes] : spawns)
    for (const MapSpawnNode& node : nodes)
      if (auto name = namedClass(node.creatureId)) spawnTilesByCreature[*name][floorId].push_back({node.x, node.y});
  for (const auto& [floorId, list] : altars)
    for (const items::SummonAltair& a : list)
      if (auto name = namedClass(a.creatureId)) altarTilesByCreature[*name].push_back({floorId, a.x, a.y});
  for (const auto& [floorId, list] : signs)
    for (const MapSign& s : list)
      if (s.lore && !s.lore->empty()) signTilesByLore[*s.lore].push_back({floorId, s.x, s.y});
  // Creatures from the levels and the bosses go into one set, which the hunt pins consult when a
  // creature has no tile of its own. Ids that are not JSON integers are passed over.
  for (const DungeonClassDef& d : DungeonClasses::all()) {
    for (const boost::json::object& level : d.levels) {
      const boost::json::value* ids = level.if_contains("creatureIds");
      if (!ids || !ids->is_array()) continue;
      for (const boost::json::value& id : ids->get_array())
        if (id.is_int64())
          if (auto name = namedClass(id.get_int64())) dungeonCreatures.insert(*name);
    }
    if (d.bossCreatureId)
      if (auto name = namedClass(*d.bossCreatureId)) dungeonCreatures.insert(*name);
  }
}

InsertionOrderedMap<int64_t, std::vector<std::string>> QuestMarkerAtlas::catalogDroppersByItem() {
  InsertionOrderedMap<int64_t, std::vector<std::string>> out;
  for (const auto& [id, creature] : CreatureBalanceData::byId())
    for (const CreatureBalanceLootEntry& loot : creature.loot) {
      // Written as a negated comparison so that a NaN chance is dropped along with zero and
      // negative ones.
      if (loot.itemId < 1 || !(loot.chance > 0)) continue;
      std::vector<std::string>& list = out[loot.itemId];
      // A creature with several loot rows for one item is listed once.
      if (std::find(list.begin(), list.end(), creature.className) == list.end()) list.push_back(creature.className);
    }
  return out;
}

// Looks the NPC up at each call instead of using the atlas, so callers without an atlas can place
// NPCs too. An unknown id gives no tile, and callers then draw no pin.
std::optional<FloorTile> QuestMarkerAtlas::catalogNpcTile(const std::string& npcId) {
  const NpcCatalogEntry* e = NpcCatalog::byId(npcId);
  if (!e) return std::nullopt;
  const TileXY t = e->spawnTile();
  return FloorTile{e->floorId, t.x, t.y};
}

// Although const, this writes to the cache on the first request for a name. A name with no tiles
// is cached as an empty list, so it is not searched again.
const std::vector<FloorTile>& QuestMarkerAtlas::huntTiles(const std::string& className) const {
  if (const auto* cached = _huntTileCache.find(className)) return *cached;
  std::vector<FloorTile> out;
  if (const auto* floors = spawnTilesByCreature.find(className))
    for (const auto& [floorId, tiles] : *floors)
      for (const TileXY& t : clusterSpawnTiles(tiles)) out.push_back({floorId, t.x, t.y});
  if (const auto* altars = altarTilesByCreature.find(className)) out.insert(out.end(), altars->begin(), altars->end());
  return _huntTileCache.set(className, std::move(out));
}

// A list of one, which lets the caller loop over it.
std::vector<std::string> QuestMarkerAtlas::turnInNpcIds(const QuestBalanceEntry& q) {
  return {quest_rules::questTurnInNpcId(q)};
}

// The cases are tried in a fixed order. A quest not accepted gives nothing, a met objective gives
// only the turn-in pin, hand-placed map points replace the computed ones, and only then does the
// objective's kind decide.
std::vector<QuestMarker> questMarkersFor(const QuestMarkerAtlas& atlas, const HeldCountLookup& held,
                                         const std::optional<QuestProgress>& entry, const QuestBalanceEntry& quest,
                                         const StoryFlagTest& flag) {
  std::vector<QuestMarker> out;
  if (!entry || !entry->accepted) return out;
  // Drops a pin equal in all its fields, so two creatures summoned at the same altar give one hunt
  // pin. Pins of different kinds on one tile both stay.
  const auto add = [&](QuestMarkerKind kind, const FloorTile& t) {
    QuestMarker m{quest.id, quest.title, kind, t.floorId, t.x, t.y};
    if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(std::move(m));
  };
  // Without a flag test nothing counts as done, so pins are kept rather than hidden.
  const auto holds = [&flag](const std::string& f) { return flag && flag(f); };
  // Returns even when the turn-in NPC has no tile; the result is then empty and does not fall back
  // to the hunt or talk pins.
  if (quest_rules::questObjectiveMet(quest, entry, held)) {
    for (const std::string& npc : QuestMarkerAtlas::turnInNpcIds(quest))
      if (auto t = QuestMarkerAtlas::catalogNpcTile(npc)) add(QuestMarkerKind::turnIn, *t);
    return out;
  }
  if (!quest.mapMarkers.empty()) {
    for (const QuestMapPoint& p : quest.mapMarkers) add(QuestMarkerKind::custom, {p.floorId, p.tileX, p.tileY});
    return out;
  }
  // The portal pin stands in for dungeon creatures that have no spawn or altar tile. With one
  // creature on three tiles and two found only in dungeons, the result is three hunt pins and a
  // single portal pin.
  const auto hunt = [&](const std::vector<std::string>& names) {
    bool dungeonOnly = false;
    for (const std::string& name : names) {
      const std::vector<FloorTile>& tiles = atlas.huntTiles(name);
      for (const FloorTile& t : tiles) add(QuestMarkerKind::hunt, t);
      if (tiles.empty() && atlas.dungeonCreatures.contains(name)) dungeonOnly = true;
    }
    if (dungeonOnly) add(QuestMarkerKind::dungeon, QuestMarkerAtlas::kDungeonPortalTile);
  };
  switch (quest.objective) {
    case QuestObjective::craft:
      add(QuestMarkerKind::forge, QuestMarkerAtlas::kForgeTile);
      break;
    // Droppers of the different lines are merged by name before the hunt. Lines already gathered
    // still add theirs, since only the quest as a whole is checked against what is held.
    case QuestObjective::collect: {
      std::vector<std::string> droppers;
      for (const QuestRewardStack& line : quest.collectLines())
        if (const auto* list = atlas.droppersByItem.find(line.itemClassId))
          for (const std::string& name : *list)
            if (std::find(droppers.begin(), droppers.end(), name) == droppers.end()) droppers.push_back(name);
      hunt(droppers);
      break;
    }
    case QuestObjective::investigate:
      for (const std::string& lore : quest.targetLoreIds) {
        // A lore text already read loses its pins at every sign that carries it.
        if (holds("lore." + lore)) continue;
        if (const auto* tiles = atlas.signTilesByLore.find(lore))
          for (const FloorTile& t : *tiles) add(QuestMarkerKind::investigate, t);
      }
      break;
    case QuestObjective::talk:
    case QuestObjective::deliver: {
      // Per-NPC flags count only for a talk quest with two or more targets, where each visited NPC
      // drops out. With a single target, or a delivery, the pin stays until the objective is met.
      const bool multiTalk = quest.objective == QuestObjective::talk && quest.targetNpcIds.size() >= 2;
      for (const std::string& npc : quest.talkTargetNpcIds()) {
        if (multiTalk && holds("talk." + quest.id + "." + npc)) continue;
        if (auto t = QuestMarkerAtlas::catalogNpcTile(npc)) add(QuestMarkerKind::talk, *t);
      }
      break;
    }
    case QuestObjective::kill:
      hunt(quest.targetClassNames);
      break;
  }
  return out;
}

// A log key missing from the catalogue is skipped. Duplicates are removed within a quest but not
// between quests; their pins differ by quest id.
std::vector<QuestMarker> activeQuestMarkers(const QuestMarkerAtlas& atlas, const HeldCountLookup& held,
                                            const QuestLog& log, const StoryFlagTest& flag) {
  std::vector<QuestMarker> out;
  for (auto it = log.begin(); it != log.end(); ++it) {
    const QuestBalanceEntry* q = QuestCatalog::questById(it.key());
    if (!q) continue;
    std::vector<QuestMarker> mine = questMarkersFor(atlas, held, quest_rules::entryIn(log, q->id), *q, flag);
    out.insert(out.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
  }
  return out;
}

// Keeps the order of the ids given and leaves out NPCs without a tile. The prefix sets these ids
// apart from the plain quest ids other pins use.
std::vector<QuestMarker> questOfferMarkers(const std::vector<std::string>& npcIds) {
  std::vector<QuestMarker> out;
  for (const std::string& id : npcIds) {
    const std::optional<FloorTile> t = QuestMarkerAtlas::catalogNpcTile(id);
    if (!t) continue;
    const NpcCatalogEntry* e = NpcCatalog::byId(id);
    out.push_back({"offer." + id, e ? e->name : id, QuestMarkerKind::offer, t->floorId, t->x, t->y});
  }
  return out;
}

std::vector<QuestMarker> questMarkersOnFloor(const std::vector<QuestMarker>& markers, int64_t floorId) {
  std::vector<QuestMarker> out;
  for (const QuestMarker& m : markers)
    if (m.floorId == floorId) out.push_back(m);
  return out;
}

// Several masters may name the same giver, so the givers are made unique first and each is asked
// once for its next story quest. The pin uses the quest's own giver and is dropped when that NPC
// is no master.
std::vector<QuestMarker> nextStoryGiverMarkers(const QuestLog& log) {
  std::vector<QuestMarker> out;
  std::vector<std::string> givers;
  for (const QuestMasterEntry& m : QuestMasterTable::shipped().all())
    if (std::find(givers.begin(), givers.end(), m.questGiverNpcId) == givers.end()) givers.push_back(m.questGiverNpcId);
  for (const std::string& giver : givers) {
    const QuestBalanceEntry* q = Chronicle::nextStoryQuest(giver, log);
    if (!q || !QuestMasterTable::shipped().byNpcId(q->giver)) continue;
    const std::optional<QuestProgress> e = quest_rules::entryIn(log, q->id);
    // An entry that exists without being accepted still gets its pin.
    if (e && e->accepted) continue;
    const std::optional<FloorTile> t = QuestMarkerAtlas::catalogNpcTile(q->giver);
    if (!t) continue;
    out.push_back({q->id, q->title, QuestMarkerKind::talk, t->floorId, t->x, t->y});
  }
  return out;
}

// Ids unknown to the lore catalogue are skipped. With no flag test, the known ones all count as
// unread.
std::vector<QuestMarker> senseLoreMarkers(const std::vector<std::string>& loreIds, const StoryFlagTest& flag) {
  std::vector<QuestMarker> out;
  for (const std::string& id : loreIds) {
    const LoreEntry* lore = LoreCatalog::entry(id);
    if (!lore || (flag && flag(lore->flag()))) continue;
    out.push_back({"sense." + id, std::string("Something unread"), QuestMarkerKind::investigate, lore->floor, lore->x,
                   lore->y});
  }
  return out;
}

// Progress is compared with the quest's count: for a count of 3, progress 2 is pending and 3 is
// not. Other objectives never count, even when accepted.
bool forgeQuestPending(const QuestLog& log) {
  for (const auto& [id, raw] : log) {
    const QuestBalanceEntry* q = QuestCatalog::questById(id);
    const std::optional<QuestProgress> e = quest_rules::entryIn(log, id);
    if (q && q->objective == QuestObjective::craft && e && e->accepted &&
        quest_rules::questObjectiveProgress(*q, e) < q->count)
      return true;
  }
  return false;
}

std::vector<std::string> forgeNpcIds() {
  std::vector<std::string> out;
  for (const NpcCatalogEntry* e : NpcCatalog::withCapability(NpcCapability::holyForge)) out.push_back(e->id);
  return out;
}

}  // namespace vorthune
