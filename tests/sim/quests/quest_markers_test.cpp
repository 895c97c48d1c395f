// Where a player's quests point: spawn clusters, hunting grounds, the
// dungeon portal for dungeon-only creatures, turn-ins, talk targets, signs,
// custom points and the offer pins, over inline catalogues and floors.
#include "sim/quests/quest_markers.h"

#include <gtest/gtest.h>

#include <array>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "imports/dungeon_class_import.h"
#include "sim/quests/quest_catalog.h"

namespace vorthune {
namespace {

using Tiles = std::vector<TileXY>;

TEST(QuestMarkerClusters, NeighboursJoinAndEachGroupIsStoodForByItsMiddle) {
  struct Case {
    const char* name;
    Tiles in, out;
  };
  // In the chain 0 and 20 are too far apart to join directly, but both reach 10, so all three form
  // one group and the tile nearest its middle stands for it. A gap of 10 joins and a gap of 13
  // does not. For 4, 4 and 6, 6 the middle is 5, 5, equally far from both, and the earlier tile
  // wins.
  const Case cases[] = {
      {"none", {}, {}},
      {"0, 10, 20 chain into one, at 10", {{0, 5}, {10, 5}, {20, 5}}, {{10, 5}}},
      {"0 and 13 stay apart", {{0, 5}, {13, 5}}, {{0, 5}, {13, 5}}},
      {"two at equal distance: the first", {{4, 4}, {6, 6}}, {{4, 4}}},
      {"clusters by row, then column", {{50, 30}, {0, 40}, {30, 30}}, {{30, 30}, {50, 30}, {0, 40}}},
      {"rows far apart, columns close", {{5, 0}, {5, 13}}, {{5, 0}, {5, 13}}},
  };
  for (const Case& c : cases) EXPECT_EQ(clusterSpawnTiles(c.in), c.out) << c.name;
}

struct QuestMarkersTest : ::testing::Test {
  QuestMarkersTest() {
    // Saved before bind replaces the dungeon classes, so the destructor can put the former ones
    // back for other tests.
    savedDungeons = DungeonClasses::all();
    // Item 77 drops from creatures 5 and 6, which is what the collect quest hunts by. Creature 9
    // is in this table but in no dungeon, spawn or altar below, so it is the one found nowhere.
    CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures": [
      {"id": 5, "class_name": "rat_scavenger", "hp": 20, "loot": [{"itemId": 77, "chance": 0.5}]},
      {"id": 6, "class_name": "cave_bat", "hp": 20, "loot": [{"itemId": 77, "chance": 0.2}, {"itemId": 78, "chance": 0}]},
      {"id": 7, "class_name": "crypt_wight", "hp": 20},
      {"id": 8, "class_name": "bone_lord", "hp": 90},
      {"id": 9, "class_name": "ghost", "hp": 20}]})"));
    // Creature 7 is listed twice in the level and 8 is the boss; neither has a spawn node or an
    // altar, so both can be reached only through the dungeon.
    DungeonClasses::bind({DungeonClassDef::fromJson(boost::json::parse(R"({"id": "crypt", "name": "Crypt",
      "levels": [{"name": "One", "creatureIds": [7, 7]}], "bossCreatureId": 8})").as_object())});
    // Quests that name no giver, such as tails and pinned, turn in at Zezavu. The second sign of
    // signs, gate, stands on no floor, and pinned lists the same point twice.
    QuestCatalog::loadFromJsonString(R"({"quests": [
      {"id": "rats", "title": "Rats", "objective": "kill", "targetClassNames": ["rat_scavenger", "cave_bat"], "count": 5},
      {"id": "crypt", "title": "Crypt", "objective": "kill", "targetClassNames": ["crypt_wight", "bone_lord", "ghost"]},
      {"id": "tails", "title": "Tails", "objective": "collect", "collectItemId": 77, "count": 3},
      {"id": "meet_ulf", "title": "A Word with Ulf", "objective": "talk", "targetNpcId": "ulf", "giver": "zezavu"},
      {"id": "rounds", "title": "Rounds", "objective": "talk", "targetNpcIds": ["ulf", "zezavu"], "count": 2},
      {"id": "signs", "title": "Signs", "objective": "investigate", "targetLoreIds": ["old_well", "gate"], "count": 2},
      {"id": "pinned", "title": "Pinned", "objective": "kill", "targetClassNames": ["rat_scavenger"],
       "mapMarkers": [{"floor": 101, "x": 126, "y": 100}, {"floor": 101, "x": 126, "y": 100}]},
      {"id": "smith", "title": "Smith", "objective": "craft", "count": 1}]})");
  }
  ~QuestMarkersTest() override {
    QuestCatalog::clear();
    DungeonClasses::bind(savedDungeons);
    CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures": []})"));
  }
  // Creature 5 stands at 0, 10 and 20 on one row, which gives a single cluster at 10, 40. Creature
  // 6 has one node and one altar, on different floors. Creature 4242 is in no table and no quest
  // asks for it, and the second sign carries no lore, so neither may produce a marker.
  QuestMarkerAtlas atlas() const {
    QuestMarkerAtlas::ByFloor<MapSpawnNode> spawns;
    spawns.set(101, {{.x = 0, .y = 40, .creatureId = 5}, {.x = 10, .y = 40, .creatureId = 5},
                     {.x = 20, .y = 40, .creatureId = 5}, {.x = 60, .y = 10, .creatureId = 6},
                     {.x = 1, .y = 1, .creatureId = 4242}});
    QuestMarkerAtlas::ByFloor<items::SummonAltair> altars;
    altars.set(-1, {{.x = 3, .y = 4, .creatureId = 6}});
    QuestMarkerAtlas::ByFloor<MapSign> signs;
    MapSign well;
    well.x = 90;
    well.y = 100;
    well.lore = "old_well";
    MapSign plain;
    plain.x = 91;
    signs.set(100, {well, plain});
    return QuestMarkerAtlas(signs, spawns, altars);
  }
  // Only item 77 has a held count; other items count as none. The quest id must be in the
  // catalogue, since the lookup result is dereferenced directly.
  std::vector<QuestMarker> markersOf(const char* id, QuestProgress p, std::set<std::string> flags = {},
                                     int64_t heldTails = 0) const {
    return questMarkersFor(
        atlas(), [heldTails](int64_t c) { return c == 77 ? heldTails : 0; }, p, *QuestCatalog::questById(id),
        [flags](const std::string& f) { return flags.contains(f); });
  }
  // Reduces markers to kind and place in their given order, so the tables below need not repeat
  // ids and labels.
  static std::vector<std::tuple<QuestMarkerKind, int64_t, int64_t, int64_t>> where(const std::vector<QuestMarker>& ms) {
    std::vector<std::tuple<QuestMarkerKind, int64_t, int64_t, int64_t>> out;
    for (const QuestMarker& m : ms) out.emplace_back(m.kind, m.floorId, m.x, m.y);
    return out;
  }
  std::vector<DungeonClassDef> savedDungeons;
  // An accepted quest with no progress yet.
  static constexpr QuestProgress kRunning{true, 0, false, false};
};

using K = QuestMarkerKind;
using W = std::vector<std::tuple<QuestMarkerKind, int64_t, int64_t, int64_t>>;

TEST_F(QuestMarkersTest, EachObjectivePointsWhereItIsDone) {
  struct Case {
    const char* name;
    const char* quest;
    QuestProgress progress;
    std::set<std::string> flags;
    W want;
  };
  // The crypt quest names two dungeon creatures yet expects one portal marker, so equal places are
  // not repeated per creature. In meet_ulf a kill count of 1 means the talk is done, and the
  // turn-in lies at Ulf's 110, 97 rather than the giver's 100, 95. In rounds the flag for Ulf
  // leaves only Zezavu. Once old_well is read the signs quest has no marker, though gate is still
  // unread, because no sign for it exists.
  const Case cases[] = {
      {"not accepted", "rats", {false, 0, true, false}, {}, {}},
      {"a kill: each creature's clusters, then its altars", "rats", kRunning, {},
       {{K::hunt, 101, 10, 40}, {K::hunt, 101, 60, 10}, {K::hunt, -1, 3, 4}}},
      {"dungeon-only creatures: one portal marker; one found nowhere: none", "crypt", kRunning, {},
       {{K::dungeon, 100, 99, 97}}},
      {"a collect hunts its droppers", "tails", kRunning, {},
       {{K::hunt, 101, 10, 40}, {K::hunt, 101, 60, 10}, {K::hunt, -1, 3, 4}}},
      {"a talk points at its target", "meet_ulf", kRunning, {}, {{K::talk, 100, 110, 97}}},
      {"a met talk reports to the target, not the giver", "meet_ulf", {true, 1, false, false}, {},
       {{K::turnIn, 100, 110, 97}}},
      {"a multi-talk drops whom it has talked to", "rounds", kRunning, {"talk.rounds.ulf"},
       {{K::talk, 100, 100, 95}}},
      {"unread signs only", "signs", kRunning, {}, {{K::investigate, 100, 90, 100}}},
      {"read signs point nowhere", "signs", kRunning, {"lore.old_well"}, {}},
      {"custom points only, equal ones once", "pinned", kRunning, {}, {{K::custom, 101, 126, 100}}},
      {"custom points give way to the turn-in", "pinned", {true, 1, false, false}, {}, {{K::turnIn, 100, 100, 95}}},
      {"a craft points at the forge", "smith", kRunning, {}, {{K::forge, 100, 90, 96}}},
  };
  for (const Case& c : cases) EXPECT_EQ(where(markersOf(c.quest, c.progress, c.flags)), c.want) << c.name;
  // A collect whose bag already holds enough reports back at once.
  EXPECT_EQ(where(markersOf("tails", kRunning, {}, 3)), (W{{K::turnIn, 100, 100, 95}}));
  // The marker carries the quest's id and its title as label, which the place comparison above
  // leaves out.
  const std::vector<QuestMarker> rats = markersOf("rats", kRunning);
  ASSERT_FALSE(rats.empty());
  EXPECT_EQ(rats[0].id, "rats");
  EXPECT_EQ(rats[0].label, "Rats");
}

TEST_F(QuestMarkersTest, TheLogAndTheOfferPins) {
  QuestLog log;
  // An id the catalogue lacks is put first, so the test shows that it is passed over and does not
  // end the walk through the log.
  log.set("unknown_quest", OpaqueJsonObject(QuestProgress{true, 0, false, false}.toJson()));
  log.set("smith", OpaqueJsonObject(QuestProgress{true, 0, false, false}.toJson()));
  log.set("meet_ulf", OpaqueJsonObject(QuestProgress{true, 0, false, false}.toJson()));
  const auto none = [](const std::string&) { return false; };
  // No held-item counter is passed; neither of the known quests here collects anything.
  const std::vector<QuestMarker> all = activeQuestMarkers(atlas(), nullptr, log, none);
  EXPECT_EQ(where(all), (W{{K::forge, 100, 90, 96}, {K::talk, 100, 110, 97}})) << "log order, unknown quests skipped";
  EXPECT_EQ(where(questMarkersOnFloor(all, 100)).size(), 2u);
  EXPECT_TRUE(questMarkersOnFloor(all, 101).empty());

  // The pins keep the order of the ids given, so Ulf moves up to second place once the unknown
  // name is skipped.
  const std::vector<QuestMarker> offers = questOfferMarkers({"zezavu", "nobody", "ulf"});
  ASSERT_EQ(offers.size(), 2u) << "an NPC the roster lacks has no pin";
  // An offer pin is named "offer." plus the NPC id and labelled with the NPC's display name, so
  // its id differs from the plain quest id the other markers use.
  EXPECT_EQ(offers[0], (QuestMarker{"offer.zezavu", "Zezavu", K::offer, 100, 100, 95}));
  EXPECT_EQ(offers[1].id, "offer.ulf");
  EXPECT_EQ(offers[0].id, "offer.zezavu");
  EXPECT_EQ(offers[0].kind, QuestMarkerKind::offer);
  EXPECT_EQ((std::array<int64_t, 3>{offers[0].floorId, offers[0].x, offers[0].y}),
            (std::array<int64_t, 3>{100, 100, 95}));
}

}  // namespace
}  // namespace vorthune
