// The training-doll guide, the saved monster world and the city NPCs' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "components/game/world/city_npcs.h"
#include "components/game/world/doll_tutorial_guide.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/monster_world_capture.h"
#include "dungeon/dungeon_classes.h"
#include "dungeon/dungeon_depth.h"
#include "imports/dungeon_class_import.h"
#include "components/catalogs/dungeon_floors.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "sim/protocol/story_flags.h"

using namespace vorthune;

// Started alone sends the hero to the doll, and a hit moves on to the proficiency step. Done ends
// the guide even though started stays set, so done has to outrank it.
TEST(DollGuide, PhaseFollowsTheTutorialFlags) {
  struct Case {
    std::vector<const char*> flags;
    DollTutorialPhase phase;
  };
  const Case cases[] = {
      {{}, DollTutorialPhase::none},
      {{"tutorial.training_doll.started"}, DollTutorialPhase::findDoll},
      {{"tutorial.training_doll.started", "tutorial.training_doll.hit"}, DollTutorialPhase::showProficiency},
      {{"tutorial.training_doll.started", "tutorial.training_doll.done"}, DollTutorialPhase::none},
  };
  for (const Case& c : cases) {
    StoryFlags f;
    for (const char* k : c.flags) f.setTrue(k);
    EXPECT_EQ(dollTutorialPhaseOf(f), c.phase) << c.flags.size();
  }
  StoryFlags text;
  text.setText("tutorial.training_doll.started", "true");  // only the value true counts
  EXPECT_EQ(dollTutorialPhaseOf(text), DollTutorialPhase::none);
}

// From (10, 10) both dolls are four tiles away and the one listed first, at x 14, wins. From (7,
// 10) the distances are 7 and 1. The creature on the hero's own tile is nearer still but is no
// doll, and a list without dolls gives no target.
TEST(DollGuide, PointsAtTheNearestDollTheFirstOnATie) {
  const std::vector<MapSpawnNode> nodes = {
      {10, 10, 5, 1, {}}, {14, 10, kTrainingDollCreatureId, 1, {}}, {6, 10, kTrainingDollCreatureId, 1, {}},
      {11, 10, 9, 1, {}}};
  EXPECT_EQ(nearestTrainingDoll(nodes, {10, 10}), (TileXY{14, 10}));
  EXPECT_EQ(nearestTrainingDoll(nodes, {7, 10}), (TileXY{6, 10}));
  EXPECT_EQ(nearestTrainingDoll({{1, 1, 5, 1, {}}}, {1, 1}), std::nullopt);
}

TEST(DollGuide, HeadArrowBobsAboveTheDollEdgeArrowSitsInsideTheWindow) {
  // On screen: between 2 and 5 zoomed pixels above the tile's top middle.
  double lowest = 1e9, highest = -1e9;
  // Steps of 0.01 s over 0.9 s are fine enough to come within 0.01 of both ends of the bob.
  for (int i = 0; i <= 90; ++i) {
    DollGuidePlacement g = placeDollGuide({100 * 16, 100 * 16}, {101, 100}, 640, 360, i * 0.01, 3);
    ASSERT_FALSE(g.edge);
    // The view starts at tile 100 and the doll is on tile 101, so its middle is one and a half
    // tiles in: 1.5 * 16 * 3 = 72 at zoom 3.
    EXPECT_DOUBLE_EQ(g.tipX, 1.5 * 16 * 3);
    lowest = std::min(lowest, g.tipY);
    highest = std::max(highest, g.tipY);
    EXPECT_DOUBLE_EQ(g.width, 39);
    EXPECT_DOUBLE_EQ(g.height, 36);
  }
  // Screen y grows downwards, so the largest value, -6, is the arrow closest to the doll and -15
  // the one farthest up.
  EXPECT_NEAR(highest, -2 * 3, 0.01);
  EXPECT_NEAR(lowest, -5 * 3, 0.01);
  // Just outside the window: at the edge, 34 inside, bobbing out up to 4.5.
  DollGuidePlacement g = placeDollGuide({0, 0}, {30, 0}, 300, 200, 0.9 / 4, 1);
  ASSERT_TRUE(g.edge);
  EXPECT_NEAR(g.edge->x, 300 - 34, 1e-6);
  EXPECT_NEAR(g.edge->angle, 0, 1e-6);
  EXPECT_NEAR(g.bobOut, 4.5, 1e-9);
}

TEST(DollGuide, DrawsNothingOutsideTheFindPhaseOrWithoutAWindow) {
  StoryFlags flags;
  flags.setTrue("tutorial.training_doll.started");
  engine::e2d::Rect window = engine::e2d::Rect::fromLTWH(0, 0, 200, 200);
  // A hero on tile (5, 5) with a doll right beside him, so the arrow belongs inside the view. The
  // flags pointer is null until the test sets it below, ahead of the first render.
  struct HeroBesideADoll final : DollTutorialGuide::World {
    const StoryFlags* flags = nullptr;
    std::optional<TileXY> characterTile() const override { return TileXY{5, 5}; }
    const StoryFlags* storyFlags() const override { return flags; }
    bool characterFinished() const override { return false; }
    std::vector<MapSpawnNode> spawnNodes() const override { return {{6, 5, kTrainingDollCreatureId, 1, {}}}; }
    void everyFrame() override {}
  };
  auto world = std::make_shared<HeroBesideADoll>();
  world->flags = &flags;
  engine::e2d::Viewfinder view;
  view.position = {5 * 16, 5 * 16};
  DollTutorialGuide guide(world, window, view);
  // Every call draws on a new image, so an earlier arrow cannot be counted again. The top eight
  // bits of a pixel are its alpha; any pixel with some alpha counts as drawn.
  auto drawn = [&] {
    auto image = engine::gfx::Image::create(200, 200);
    engine::gfx::Canvas canvas(image);
    guide.render(canvas);
    int64_t n = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (image.pixel(x, y).value >> 24) ++n;
    return n;
  };
  EXPECT_GT(drawn(), 20);
  flags.setTrue("tutorial.training_doll.hit");
  EXPECT_EQ(drawn(), 0);
  // Back in the find phase, so the next zero can only come from the window. The guide was built
  // before the window changes and is expected to see its new width of 0.
  flags.remove("tutorial.training_doll.hit");
  window = engine::e2d::Rect::fromLTWH(0, 0, 0, 200);
  EXPECT_EQ(drawn(), 0);
}

// Monsters at 0 HP, dead ones and summons are left out; the other two are kept. Positions are
// rounded to whole pixels, 32.6 to 33 and 47.4 to 47.
TEST(MonsterWorldCapture, WritesTheLivingAndEveryPopulatedFloor) {
  std::vector<MonsterCaptureRow> rows = {
      {7, 101, 32.6, 47.4, 10, 20, std::string("101:3"), false, false},
      {8, 101, 0, 0, 0, 20, {}, false, false},     // 0 HP
      {9, 102, 0, 0, 5, 20, {}, true, false},      // dead
      {10, 103, 0, 0, 5, 20, {}, false, true},     // a summon
      {11, -1001, 16, 16, 3, 3, {}, false, false},
  };
  SavedMonsterWorld w = captureMonsterWorld(rows, {100, 105}, {104}, {{"101:1", 12.5}}, 1700000000000);
  ASSERT_EQ(w.live.size(), 2u);
  EXPECT_EQ(w.live[0].worldX, 33);
  EXPECT_EQ(w.live[0].worldY, 47);
  EXPECT_EQ(w.live[0].spawnNodeKey, "101:3");
  EXPECT_EQ(w.live[1].floorId, -1001);
  // The ids are sorted and unique: 100, 105 and 104 come from the two floor lists, -1001 and 101
  // from living monsters. Floors 102 and 103 had just a dead monster and a summon and are missing.
  EXPECT_EQ(w.floorsCaptured, (std::vector<int64_t>{-1001, 100, 101, 104, 105}));
  EXPECT_EQ(w.spawnContentVersion, 5);
  EXPECT_EQ(w.savedAtEpochMs, 1700000000000);
  ASSERT_EQ(w.pendingRespawns.size(), 1u);
  EXPECT_TRUE(isSavedMonsterWorldCompatible(&w));
  w.spawnContentVersion = 4;
  EXPECT_FALSE(isSavedMonsterWorldCompatible(&w)) << "an older spawn content is ignored whole";
}

TEST(MonsterWorldCapture, RestoreDropsWhatNoLongerFits) {
  // A key such as "101:1" is the floor and the position in this list counted from 0, so it names
  // the node of creature 8. "101:2" is the harvest node and "101:5" lies past the end. The checks
  // below point at this list, so it has to outlive them.
  const std::vector<MapSpawnNode> nodes = {{1, 1, 7, 1, {}}, {2, 2, 8, 1, {}}, {3, 3, 7, 1, "harvest"}};
  RestoreCheck outOfSeason{true, &nodes};
  // Treats every event as out of season; a node without an event passes.
  outOfSeason.inSeason = [](const std::optional<std::string>& event) { return !event; };
  // Instance floors check the creature against this list. Creature 8 is not in it and is kept only
  // where it is named as the boss.
  const std::vector<int64_t> allowed = {7};
  auto snap = [](int64_t creature, int64_t floor, std::optional<std::string> key) {
    SavedMonsterSnapshot s;
    s.spriteId = creature;
    s.floorId = floor;
    s.spawnNodeKey = std::move(key);
    s.hp = 5;
    s.maxHp = 9;
    return s;
  };
  struct Case {
    const char* what;
    SavedMonsterSnapshot s;
    RestoreCheck check;
    bool kept;
  };
  const Case cases[] = {
      {"a plain static monster", snap(7, 101, std::nullopt), {}, true},
      {"not a monster any more", snap(7, 101, std::nullopt), {false}, false},
      {"its node", snap(8, 101, "101:1"), {true, &nodes}, true},
      {"another creature's node", snap(7, 101, "101:1"), {true, &nodes}, false},
      {"a node past the list", snap(7, 101, "101:5"), {true, &nodes}, false},
      {"no zones file: no node checks", snap(7, 101, "101:5"), {true, nullptr}, true},
      {"its node out of season", snap(7, 101, "101:2"), outOfSeason, false},
      {"a node of no event in any season", snap(8, 101, "101:1"), outOfSeason, true},
      {"allowed on the instance floor", snap(7, -1001, std::nullopt), {true, nullptr, std::nullopt, &allowed}, true},
      {"no longer allowed there", snap(8, -1001, std::nullopt), {true, nullptr, std::nullopt, &allowed}, false},
      {"unless it is the boss", snap(8, -1001, std::nullopt), {true, nullptr, 8, &allowed}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(restoreSavedMonster(c.s, c.check), c.kept) << c.what;
  SavedMonsterSnapshot s = snap(7, 101, std::nullopt);
  // Restored hit points are held between 1 and the maximum: 0 becomes 1, so a restored monster is
  // never dead on arrival, and 50 of 9 becomes 9.
  s.hp = 0;
  EXPECT_EQ(restoredHitPoints(s), 1);
  s.hp = 50;
  EXPECT_EQ(restoredHitPoints(s), 9);
}

TEST(MonsterWorldCapture, FloorInputsFollowTheOpenInstance) {
  EXPECT_EQ(monstersPerZoneForFloor(101, nullptr), 6);
  EXPECT_EQ(swarmTightnessForFloor(101, nullptr), 0);
  DungeonClassDef c;
  c.id = "crypt";
  c.levels = {boost::json::object{}, boost::json::object{}};
  c.monstersPerZone = 7;
  c.bossCreatureId = 50;
  SpawnInstanceView inst;
  // The view points at the class and does not copy it, so the later changes to monstersPerZone
  // show through without building a new view.
  inst.dungeonClass = &c;
  inst.floorIds = {-1001, -1002};
  inst.levelCount = 2;
  inst.startTiles = {{1, 1}, {2, 2}};
  inst.stairDownTiles = {{3, 3}, {4, 4}};
  inst.stairUpTiles = {std::nullopt, TileXY{5, 5}};
  inst.bossEntryTile = TileXY{6, 6};
  // A wild floor gets half the class's number while an instance is open, against 6 without one.
  // Rounding up keeps 1 at 1, and 0 stays 0.
  EXPECT_EQ(monstersPerZoneForFloor(101, &inst), 4) << "half of 7, rounded up";
  c.monstersPerZone = 1;
  EXPECT_EQ(monstersPerZoneForFloor(101, &inst), 1);
  c.monstersPerZone = 0;
  EXPECT_EQ(monstersPerZoneForFloor(101, &inst), 0);
  c.monstersPerZone = 7;
  // Floor -1002 is second in floorIds, so its depth is 1 of 2 levels; depths count from 0.
  EXPECT_EQ(monstersPerZoneForFloor(-1002, &inst), DungeonClassDepth::monstersPerZoneAtDepth(c, 1, 2));
  EXPECT_EQ(swarmTightnessForFloor(-1001, &inst), DungeonDepth::swarmTightness(2, 0));

  DungeonFloor f;
  f.startX = 3;
  f.startY = 3;
  f.stairs.push_back(DungeonStair{.x = 9, .y = 9});
  // A wild floor reserves its own start and stairs; the tiles of the open instance play no part in
  // it.
  EXPECT_EQ(spawnReserveTiles(101, &f, &inst), (std::vector<TileXY>{{3, 3}, {9, 9}}));
  // No floor definition is needed on an instance floor: start, stair down, stair up and boss entry
  // all come from the view at depth 1.
  EXPECT_EQ(spawnReserveTiles(-1002, nullptr, &inst), (std::vector<TileXY>{{2, 2}, {4, 4}, {5, 5}, {6, 6}}));
  EXPECT_EQ(spawnReserveTiles(-1001, &f, &inst), (std::vector<TileXY>{{3, 3}, {9, 9}, {1, 1}}))
      << "each tile once, no boss above the deepest floor";
}

// The open instance the world's spawner is given: its floors' start and
// stair tiles by depth, and the boss's entry on the deepest floor.
TEST(MonsterWorldCapture, TheOpenInstanceReachesTheSpawnerWithItsTiles) {
  DungeonInstance inst;
  inst.classDef.id = "crypt";
  inst.classDef.monstersPerZone = 7;
  inst.classDef.bossCreatureId = 50;
  // The position in this list is the depth and has to match the order of floors below.
  inst.floorIds = {-1000, -1001};
  inst.levelCount = 2;
  GeneratedFloorData top, deep;
  top.startX = 1, top.startY = 2, top.stairDownX = 3, top.stairDownY = 4;
  deep.startX = 5, deep.startY = 6, deep.stairDownX = 7, deep.stairDownY = 8;
  // Only the deeper floor gets a stair up, so the view's entry for the top floor stays empty.
  deep.stairUpX = 9, deep.stairUpY = 10;
  inst.floors = {top, deep};
  const SpawnInstanceView v = spawnInstanceViewOf(inst);
  // The same object and not a copy, so the instance has to outlive the view made from it.
  EXPECT_EQ(v.dungeonClass, &inst.classDef);
  EXPECT_EQ(v.floorIds, inst.floorIds);
  EXPECT_EQ(v.stairUpTiles, (std::vector<std::optional<TileXY>>{std::nullopt, TileXY{9, 10}}));
  EXPECT_EQ(monstersPerZoneForFloor(101, &v), 4) << "a wild floor while the instance is open";
  EXPECT_EQ(spawnReserveTiles(-1000, nullptr, &v), (std::vector<TileXY>{{1, 2}, {3, 4}}));
  EXPECT_EQ(spawnReserveTiles(-1001, nullptr, &v), (std::vector<TileXY>{{5, 6}, {7, 8}, {9, 10}}))
      << "the boss entry is the deepest floor's stair down, listed once";
}

// The catalogue is deliberately out of order. The result follows a fixed order of capabilities,
// and the entry whose capability is "nothing" is dropped.
TEST(CityNpcs, ProxiesMountInServiceOrderAndShowOnlyOnTheirFloor) {
  auto npc = [](std::string id, std::string cap, int64_t floor = 100) {
    CityNpcEntry e;
    e.id = std::move(id);
    e.capability = std::move(cap);
    e.floorId = floor;
    e.name = e.id;
    return e;
  };
  std::vector<CityNpcEntry> cat = {npc("story", "storyteller"), npc("ulf", "shopUlf"),
                                   npc("auctioneer", "marketplace"), npc("rune", "runeExchange"),
                                   npc("mat", "materialExchange"), npc("quest", "questBoard"),
                                   npc("idle", "nothing"), npc("arena_master", "arenaMaster"),
                                   npc("captain", "shipCaptain")};
  EXPECT_EQ(cityNpcMountOrder(cat), (std::vector<std::string>{"ulf", "quest", "arena_master", "auctioneer", "captain",
                                                              "mat", "rune", "story"}));
  // Winter is the one event running, so an NPC tied to summer stays hidden and one tied to winter
  // shows.
  auto active = [](const std::string& e) { return e == "winter"; };
  CityNpcEntry n = npc("a", "shopUlf");
  EXPECT_TRUE(cityNpcShown(n, 100, active));
  EXPECT_FALSE(cityNpcShown(n, 101, active));
  n.retired = true;
  EXPECT_FALSE(cityNpcShown(n, 100, active));
  // Cleared again, so the next refusal is due to the season alone.
  n.retired = false;
  n.seasonalEvent = "summer";
  EXPECT_FALSE(cityNpcShown(n, 100, active));
  n.seasonalEvent = "winter";
  EXPECT_TRUE(cityNpcShown(n, 100, active));
}

// A capability without a panel gives none, and so does an unknown one; the storyteller does get
// mounted in the city but opens no panel.
TEST(CityNpcs, EachCapabilityOpensItsServicePanel) {
  CityNpcEntry quest;
  quest.name = "Mira";
  const std::pair<const char*, NpcServicePanel> cases[] = {
      {"questBoard", NpcServicePanel::quests},      {"storyteller", NpcServicePanel::none},
      {"jewelExchange", NpcServicePanel::exchange}, {"temperer", NpcServicePanel::temperer},
      {"holyForge", NpcServicePanel::highForge},    {"no_such_service", NpcServicePanel::none},
  };
  for (const auto& [capability, panel] : cases) EXPECT_EQ(npcServicePanelFor(capability), panel) << capability;
  // Without an NPC the shop falls back to a fixed title; otherwise it takes the NPC's name.
  EXPECT_EQ(npcShopTitle(nullptr), "Ulf");
  EXPECT_EQ(npcShopTitle(&quest), "Mira");
}
