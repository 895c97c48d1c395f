#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <map>

#include <boost/json.hpp>

#include "imports/spell_balance.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_test_support.h"

using namespace vorthune;

namespace monsters_ticks_test {

constexpr int64_t kFloor = 100;

using test::matrix;

HeadlessDungeonState::MonsterSpawn spawnAt(int64_t x, int64_t y, int64_t floor = kFloor) {
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = floor;
  s.tileX = x;
  s.tileY = y;
  s.hp = 20;
  s.experienceReward = 7;
  return s;
}

TEST(MonsterRecordsTest, EntityIdsAndDuplicates) {
  HeadlessDungeonState w;
  EXPECT_EQ(w.spawnMonster(spawnAt(1, 1)), 1000);
  EXPECT_EQ(w.spawnMonster(spawnAt(2, 1)), 1001);
  auto given = spawnAt(3, 1);
  given.entityId = 5000;
  EXPECT_EQ(w.spawnMonster(given), 5000);
  EXPECT_EQ(w.spawnMonster(spawnAt(4, 1)), 5001);
  try {
    w.spawnMonster(given);
    FAIL() << "a duplicate id was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Monster entity id 5000 is already registered");
  }
  EXPECT_EQ(w.monsters.size(), 4u);
  EXPECT_EQ(w.monster(1000)->worldX, 16);
  EXPECT_EQ(*w.occupancy.occupantAt(kFloor, 3, 1), "monster:5000");
  w.unregisterMonster(5000);
  EXPECT_FALSE(w.occupancy.occupantAt(kFloor, 3, 1));
  w.unregisterMonster(5000);  // unknown ids are harmless
}

TEST(MonsterRecordsTest, PocketBonusAndFloorAndTargetIndexes) {
  HeadlessDungeonState w;
  HiddenPocket pocket;
  pocket.id = "grove";
  pocket.floorId = kFloor;
  pocket.rectX = 5;
  pocket.rectY = 0;
  pocket.rectW = 1;
  pocket.rectH = 4;
  pocket.xpBonusPct = 50;
  w.hiddenPocketsByFloor.set(kFloor, {pocket});
  EXPECT_EQ(w.monster(w.spawnMonster(spawnAt(5, 1)))->experienceReward, 10);
  EXPECT_EQ(w.monster(w.spawnMonster(spawnAt(6, 1)))->experienceReward, 7);
  const int64_t other = w.spawnMonster(spawnAt(1, 1, 200));
  EXPECT_EQ(w.monstersOnFloor(kFloor).size(), 2u);
  EXPECT_EQ(w.monstersOnFloor(200).size(), 1u);
  w.monsters.find(other)->floorId = kFloor;
  w.monsters.reindex(other);
  EXPECT_EQ(w.monstersOnFloor(kFloor).size(), 3u);
  EXPECT_TRUE(w.monstersOnFloor(200).empty());

  w.addActor(HeadlessActor("p", kFloor, 32, 32));
  EXPECT_FALSE(w.monsterTargetsActor("p"));
  w.setMonsterTarget(1000, std::string("p"));
  EXPECT_TRUE(w.monsterTargetsActor("p"));
  w.monster(1000)->alive = false;
  EXPECT_FALSE(w.monsterTargetsActor("p"));
  w.monster(1000)->alive = true;
  w.actorState("p")->hp = 0;
  EXPECT_FALSE(w.monsterTargetsActor("p"));  // the dead are not targeted
  w.actorState("p")->hp = 100;
  w.setMonsterTarget(1000, std::nullopt);
  EXPECT_FALSE(w.monsterTargetsActor("p"));
  // A shot in flight counts until it lands.
  w.pendingMonsterRangedImpacts.push_back({1001, "p", 0.05});
  EXPECT_TRUE(w.monsterTargetsActor("p"));
  auto status = w.tickCombatStatus(0.05);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(eventAs<CombatStatusEvent>(status[0])->targeterEntityIds, (std::vector<int64_t>{1001}));
  EXPECT_EQ(w.drainReadyMonsterRangedImpacts(0.05).size(), 1u);
  EXPECT_FALSE(w.monsterTargetsActor("p"));
}

// Several players under fire at once: each hears the monsters that target
// it, then the shooters of its own shots in flight in list order, each once,
// and never a shot at someone else, at no one, or from a monster that died
// or left the floor.
TEST(MonsterRecordsTest, CombatStatusCountsEachPlayersOwnShotsInListOrder) {
  HeadlessDungeonState w;
  for (int64_t x = 1; x <= 6; ++x) w.spawnMonster(spawnAt(x, 1));  // 1000 .. 1005
  w.addActor(HeadlessActor("a", kFloor, 32, 32));
  w.addActor(HeadlessActor("b", kFloor, 64, 64));
  w.addActor(HeadlessActor("c", kFloor, 96, 96));
  w.setMonsterTarget(1004, std::string("b"));
  w.monster(1005)->alive = false;
  w.monsters.find(1003)->floorId = 200;
  w.monsters.reindex(1003);
  w.pendingMonsterRangedImpacts = {{1002, "b", 1}, {1001, "a", 1}, {1000, "b", 1}, {1004, "b", 1},
                                   {1005, "a", 1}, {1003, "a", 1}, {1000, "", 1},  {1001, "gone", 1},
                                   {1000, "a", 1}, {1001, "a", 1}};
  std::map<std::string, std::vector<int64_t>> heard;
  for (const auto& e : w.tickCombatStatus(0.05))
    if (const auto s = eventAs<CombatStatusEvent>(e)) heard[s->actorId] = s->targeterEntityIds;
  EXPECT_EQ(heard["a"], (std::vector<int64_t>{1001, 1000}));
  EXPECT_EQ(heard["b"], (std::vector<int64_t>{1004, 1002, 1000}));
  EXPECT_EQ(heard.count("c"), 0u);
}

// Whether a player is targeted is decided by the first monster that counts,
// not the first in the table: one that died and one on another floor come
// first here. The list is reported only when the status changes (a steady
// target reports nothing), and losing the last counting targeter reports
// an empty one.
TEST(MonsterRecordsTest, CombatStatusLooksPastTargetersThatDoNotCount) {
  HeadlessDungeonState w;
  for (int64_t x = 1; x <= 3; ++x) w.spawnMonster(spawnAt(x, 1));  // 1000 .. 1002
  w.addActor(HeadlessActor("a", kFloor, 32, 32));
  for (int64_t id : {1000, 1001, 1002}) w.setMonsterTarget(id, std::string("a"));
  w.monster(1000)->alive = false;
  w.monsters.find(1001)->floorId = 200;
  w.monsters.reindex(1001);
  auto reports = [&w] {
    std::vector<CombatStatusEvent> out;
    for (const auto& e : w.tickCombatStatus(0.05))
      if (const auto s = eventAs<CombatStatusEvent>(e)) out.push_back(*s);
    return out;
  };
  const auto first = reports();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].monstersTargeting);
  EXPECT_EQ(first[0].targeterEntityIds, (std::vector<int64_t>{1002}));
  EXPECT_TRUE(reports().empty());  // still targeted: nothing new to say
  w.monster(1002)->hp = 0;
  const auto lost = reports();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_FALSE(lost[0].monstersTargeting);
  EXPECT_TRUE(lost[0].targeterEntityIds.empty());
}

// A world of its own stores: the floor never reaches the shared ones.
HeadlessDungeonState::Options ownStores() {
  HeadlessDungeonState::Options o;
  o.collision = std::make_shared<FloorCollisionStore>();
  return o;
}

// The area lists answer a box with the records whose tile lies in it, in
// the floor's order, and follow every heard move, floor change and removal.
TEST(MonsterRecordsTest, AreaListsAnswerBoxesInFloorOrderAndFollowMoves) {
  MonsterTable t;
  auto put = [&](int64_t id, int64_t floorId, int64_t tx, int64_t ty) {
    HeadlessMonsterSnapshot m;
    m.entityId = id;
    m.floorId = floorId;
    m.worldX = double(tx * 16);
    m.worldY = double(ty * 16);
    t.set(id, m);
  };
  put(1, 7, 7, 7);  // the last tile of its area
  put(2, 7, 8, 8);  // the first of the next
  put(3, 7, 30, 2);
  put(4, 8, 8, 8);
  put(5, 7, 6, 9);
  auto box = [&](int64_t floorId, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    std::vector<HeadlessMonsterSnapshot*> found;
    t.recordsInTiles(floorId, x0, y0, x1, y1, found);
    std::vector<int64_t> ids;
    for (const HeadlessMonsterSnapshot* m : found) ids.push_back(m->entityId);
    return ids;
  };
  struct Case {
    const char* what;
    int64_t floorId, x0, y0, x1, y1;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"four areas meet", 7, 6, 6, 9, 9, {1, 2, 5}},
      {"one tile", 7, 8, 8, 8, 8, {2}},
      {"the edge of the box counts", 7, 8, 9, 9, 9, {}},
      {"another floor", 8, 0, 0, 20, 20, {4}},
      {"a wide box walks the floor", 7, INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX, {1, 2, 3, 5}},
      {"an empty box", 7, 5, 5, 4, 4, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(box(c.floorId, c.x0, c.y0, c.x1, c.y1), c.ids) << c.what;

  // A walk into another area: found there, gone from the old one, and still
  // first in the floor's order.
  t.find(1)->worldX = 31 * 16;
  t.find(1)->worldY = 3 * 16;
  t.notePosition(1);
  EXPECT_EQ(box(7, 29, 1, 31, 3), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(box(7, 6, 6, 9, 9), (std::vector<int64_t>{2, 5}));
  // A floor written directly moves the record to the new floor's lists.
  t.find(2)->floorId = 8;
  t.notePosition(2);
  EXPECT_EQ(box(8, 8, 8, 8, 8), (std::vector<int64_t>{4, 2}));
  EXPECT_EQ(box(7, 6, 6, 9, 9), (std::vector<int64_t>{5}));
  t.erase(5);
  EXPECT_EQ(box(7, 6, 6, 9, 9), std::vector<int64_t>{});
}

// A find answers the record the table holds now, also for the id it
// answered last: after the records moved (growth), after the record was
// replaced or removed, and in a copy of the table.
TEST(MonsterRecordsTest, FindAnswersTheCurrentRecordAfterEveryChange) {
  MonsterTable t;
  auto put = [&](int64_t id, int64_t hp) {
    HeadlessMonsterSnapshot m;
    m.entityId = id;
    m.floorId = 7;
    m.hp = hp;
    t.set(id, m);
  };
  auto held = [&](int64_t id) -> const HeadlessMonsterSnapshot* {
    for (const auto& [key, m] : t) {
      if (key == id) return &m;
    }
    return nullptr;
  };
  put(1, 10);
  ASSERT_EQ(t.find(1), held(1));
  for (int64_t id = 2; id < 200; ++id) put(id, id);  // the records' storage grows and moves
  ASSERT_EQ(t.find(1), held(1));
  t.find(1)->hp = 11;
  EXPECT_EQ(held(1)->hp, 11);
  put(1, 12);  // replaced in place
  EXPECT_EQ(t.find(1)->hp, 12);
  EXPECT_TRUE(t.erase(1));
  EXPECT_EQ(t.find(1), nullptr);
  EXPECT_FALSE(t.contains(1));
  put(1, 13);
  EXPECT_EQ(t.find(1)->hp, 13);
  // Dropping many records compacts the storage: the survivors move again.
  ASSERT_NE(t.find(150), nullptr);
  for (int64_t id = 3; id < 150; ++id) t.erase(id);
  ASSERT_EQ(t.find(150), held(150));
  EXPECT_EQ(t.find(150)->hp, 150);

  MonsterTable copy = t;
  ASSERT_NE(copy.find(150), nullptr);
  EXPECT_NE(copy.find(150), t.find(150));
  copy.find(150)->hp = 1;
  EXPECT_EQ(t.find(150)->hp, 150);
  const MonsterTable moved = std::move(copy);
  ASSERT_NE(moved.find(150), nullptr);
  EXPECT_EQ(moved.find(150)->hp, 1);
}

// The warmed walk visits what a range-for visits, in the same order, also
// when its body erases records ahead or inserts; its hints name only
// records that are live when asked, and a record's id is its key.
TEST(MonsterRecordsTest, WarmedWalkVisitsAsARangeForAndHintsOnlyLiveRecords) {
  auto put = [](MonsterTable& t, int64_t id, int64_t recordId) {
    HeadlessMonsterSnapshot m;
    m.entityId = recordId;
    m.floorId = 7;
    t.set(id, m);
  };
  auto table = [&] {
    MonsterTable t;
    for (int64_t id = 1; id <= 40; ++id) put(t, id, id);
    put(t, 41, 99);  // a record handed in under another id answers to its key
    return t;
  };
  EXPECT_EQ(table().find(41)->entityId, 41);

  struct Case {
    const char* what;
    std::function<void(MonsterTable&, int64_t)> body;  // runs on each visited id
  };
  const Case cases[] = {
      {"reads only", [](MonsterTable&, int64_t) {}},
      // Three on, and the next one the walk is about to hint at.
      {"erases ahead", [](MonsterTable& t, int64_t id) {
         if (id % 5 != 0) return;
         t.erase(id + 3);
         t.erase(id + MonsterTable::kWarmAhead + 1);
       }},
      {"erases the next record and inserts", [&](MonsterTable& t, int64_t id) {
         if (id == 10) {
           t.erase(11);
           put(t, 100 + id, 100 + id);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MonsterTable plain = table();
    std::vector<int64_t> expected;
    for (auto [id, m] : plain) {
      expected.push_back(id);
      c.body(plain, id);
    }
    MonsterTable warmed = table();
    std::vector<int64_t> visited;
    int hintsAtDeadRecords = 0;
    warmed.forEachWarmed(
        [&](const int64_t& id, const HeadlessMonsterSnapshot& m) {
          if (warmed.find(id) != &m) ++hintsAtDeadRecords;
        },
        [&](const int64_t& id, HeadlessMonsterSnapshot& m) {
          EXPECT_EQ(m.entityId, id);
          visited.push_back(id);
          c.body(warmed, id);
        });
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(hintsAtDeadRecords, 0);
  }
}

#ifndef NDEBUG
// A position written without telling the table fails loudly where tests
// run, instead of hiding the monster from the hits around it.
TEST(MonsterRecordsDeathTest, AnUnheardMoveIsCaughtByTheBoxQuery) {
  MonsterTable t;
  HeadlessMonsterSnapshot m;
  m.entityId = 1;
  m.floorId = 7;
  t.set(1, m);
  t.find(1)->worldX = 20 * 16;
  std::vector<HeadlessMonsterSnapshot*> found;
  EXPECT_DEATH(t.recordsInTiles(7, 19, 0, 21, 1, found), "moved without notePosition");
}
#endif

struct DoorFloor {
  TileCollision table;
  HeadlessDungeonState w{ownStores()};
  // 5 x 3, an open door at (2, 1) between walls at (2, 0) and (2, 2).
  DoorFloor() {
    LayerMap layers{
        {"ground", matrix({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}})},
        {"obstacles", matrix({{0, 0, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}})},
        {"items", matrix({{0, 0, 0, 0, 0}, {0, 0, 6102, 0, 0}, {0, 0, 0, 0, 0}})},
    };
    w.ensureFloorMap(kFloor, CachedFloorMap(5, 3, layers), {}, &table);
  }
};

TEST(MonsterWalkTest, OpenDoorIsNoWalkTileButAPathGoal) {
  DoorFloor f;
  EXPECT_FALSE(f.w.canMonsterWalkTile(kFloor, 2, 1, std::nullopt));
  EXPECT_FALSE(f.w.canMonsterPathTile(kFloor, 2, 1, 4, 1));
  EXPECT_TRUE(f.w.canMonsterPathTile(kFloor, 2, 1, 2, 1));
  EXPECT_TRUE(f.w.canMonsterWalkTile(kFloor, 1, 1, std::nullopt));
  // A ring whose glyphs run through (1, 1).
  const std::vector<WardRing> ring{WardRing(kFloor, 1, 1, 3, 3, 0)};
  f.w.wardRings = &ring;
  EXPECT_FALSE(f.w.canMonsterWalkTile(kFloor, 1, 1, std::nullopt));
  EXPECT_TRUE(f.w.canMonsterWalkTile(kFloor, 1, 1, std::nullopt, true));  // an owned summon crosses wards
}

TEST(MonsterWalkTest, PushOffDoorGoesFarFromThePlayer) {
  DoorFloor f;
  const int64_t id = f.w.spawnMonster(spawnAt(2, 1));
  auto events = f.w.pushMonstersOffDoorTile(kFloor, 2, 1, 1, 1);
  ASSERT_EQ(events.size(), 1u);
  const auto* e = eventAs<EntitySnapshotEvent>(*events[0]);
  EXPECT_EQ(e->worldX, 48);
  EXPECT_EQ(e->speed, 80);
  EXPECT_TRUE(e->forceLongSlide);
  EXPECT_EQ(f.w.monster(id)->tileX(), 3);
  EXPECT_TRUE(f.w.tryMoveMonsterToTile(*f.w.monsters.find(id), 4, 1));
  const int64_t blocker = f.w.spawnMonster(spawnAt(0, 1));
  EXPECT_FALSE(f.w.tryMoveMonsterToTile(*f.w.monsters.find(id), 0, 1));
  EXPECT_EQ(f.w.monster(id)->tileX(), 4);  // rolled back
  (void)blocker;
}

TEST(MonsterRecordsTest, CorpseGoesAtFirstSweepSixtySecondsAfterItsStamp) {
  HeadlessDungeonState w;
  const int64_t id = w.spawnMonster(spawnAt(1, 1));
  w.applyMonsterDamage(id, 99);
  double despawnedAt = -1;
  for (int step = 0; step < 2 * 90 && despawnedAt < 0; ++step) {
    w.simClockSeconds += 0.5;
    if (!w.tickDeadMonsterCleanup(0.5).empty()) despawnedAt = w.simClockSeconds;
  }
  // Stamped at the first sweep (10 s), removed at the first sweep 60 s later.
  EXPECT_EQ(despawnedAt, 70);
  EXPECT_FALSE(w.monsters.contains(id));
}

// A night dash that runs out ends as an attack would end it, and says so:
// the dasher's client ends its stealth on the world's word, the shadow step
// opens for three seconds and closes, and a fallen dasher gets none.
TEST(TickTest, ANightDashRunsOutIntoTheShadowStepAndIsToldEnded) {
  HeadlessDungeonState w;
  w.addActor(HeadlessActor("p", kFloor, 0, 0));
  HeadlessActor& a = *w.actorState("p");
  a.hp = a.maxHp;
  a.mana = a.maxMana;
  a.nightDashRemaining = 1.0;
  auto dashEnded = [](const SimEvents& events) -> const SpellCastEvent* {
    for (const auto& e : events)
      if (const auto* c = eventAs<SpellCastEvent>(*e); c && c->buffKind == "night_dash") return c;
    return nullptr;
  };
  EXPECT_FALSE(dashEnded(w.tickSpellBuffs(0.6)));
  EXPECT_DOUBLE_EQ(a.nightDashRemaining, 0.4);
  const SimEvents out = w.tickSpellBuffs(0.6);
  const SpellCastEvent* ended = dashEnded(out);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->actorId, "p");
  EXPECT_EQ(ended->spellId, 9032);
  EXPECT_TRUE(ended->accepted);
  EXPECT_FALSE(ended->buffActive);
  EXPECT_EQ(a.nightDashRemaining, 0);
  const double* cooldown = a.spellCooldowns.find(9032);
  if (SpellBalanceData::entryFor(9032)) {
    EXPECT_TRUE(cooldown && *cooldown > 0) << "the cooldown starts now";
  }
  EXPECT_DOUBLE_EQ(ended->cooldownRemainingSeconds, cooldown ? *cooldown : 0);
  EXPECT_DOUBLE_EQ(a.shadowStepRemaining, 3.0);
  EXPECT_FALSE(dashEnded(w.tickSpellBuffs(2.0))) << "told once";
  EXPECT_DOUBLE_EQ(a.shadowStepRemaining, 1.0);
  w.tickSpellBuffs(2.0);
  EXPECT_EQ(a.shadowStepRemaining, 0) << "the window closes, never below zero";

  a.nightDashRemaining = 0.5;
  a.hp = 0;
  ASSERT_TRUE(dashEnded(w.tickSpellBuffs(1.0)));
  EXPECT_EQ(a.shadowStepRemaining, 0) << "a fallen dasher opens no shadow step";
}

TEST(TickTest, RegenerationDenyDeathShieldAndRevival) {
  HeadlessDungeonState w;
  w.addActor(HeadlessActor("p", kFloor, 0, 0));
  HeadlessActor& a = *w.actorState("p");
  a.maxHp = 1200;
  a.hp = 100;
  auto healed = w.tickSpellBuffs(9.0);
  // Two regeneration ticks of 4 s (7 each), 1 s kept.
  EXPECT_EQ(a.hp, 114);
  EXPECT_DOUBLE_EQ(a.hpRegenAccumulator, 1.0);
  EXPECT_EQ(healed.size(), 1u);
  // Full on both: nothing, and the accumulators reset.
  a.hp = a.maxHp;
  EXPECT_TRUE(w.tickSpellBuffs(1).empty());
  EXPECT_EQ(a.hpRegenAccumulator, 0);

  a.denyDeathActive = true;
  a.mana = 4;
  auto ended = w.tickSpellBuffs(1.0);
  ASSERT_FALSE(ended.empty());
  const auto* cast = eventAs<SpellCastEvent>(*ended[0]);
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast->buffKind, "deny_death");
  EXPECT_FALSE(a.denyDeathActive);
  EXPECT_EQ(cast->mana, 4);

  a.overhealShield = 150;
  a.overhealShieldRemaining = 5;
  a.maxHp = 120;
  a.hp = 120;
  w.tickSpellBuffs(0.05);
  EXPECT_EQ(a.overhealShield, 120);
  w.tickSpellBuffs(5);
  EXPECT_EQ(a.overhealShield, 0);

  a.hp = 0;
  a.deathRevivalRemaining = 60;
  // The window running out respawns the player as its own respawn would.
  EXPECT_TRUE(w.tickDeathRevival(59.5).empty());
  EXPECT_EQ(a.hp, 0);
  EXPECT_FALSE(w.tickDeathRevival(0.5).empty());
  EXPECT_GT(w.actorState("p")->hp, 0);
  EXPECT_TRUE(w.tickDeathRevival(0).empty());
}

TEST(TickTest, HasteUpkeepEndsOnlyNamedBuffsLoudly) {
  HeadlessDungeonState w;
  w.addActor(HeadlessActor("p", kFloor, 0, 0));
  HeadlessActor& a = *w.actorState("p");
  for (int64_t spell : {int64_t(9005), int64_t(9007)}) {
    a.hasteSpellId = spell;
    a.hasteManaCost = 100;
    a.mana = 10;
    w.tickSpellBuffs(2.0);
    EXPECT_FALSE(a.hasteSpellId);
    EXPECT_EQ(w.takePendingEotEndEvents().size(), spell == 9005 ? 1u : 0u) << spell;
  }
}

}  // namespace monsters_ticks_test
