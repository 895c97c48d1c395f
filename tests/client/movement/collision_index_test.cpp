/*
 * Checks which tiles count as occupied, how a snapshot rebuilds actor claims, and which lands are
 * reported as raining. The index keeps one claim per prefixed key, such as "actor:a" or
 * "monster:1", with pass-through marks looked up by bare actor id. Reconcile calls place or move
 * claims, snapshot and retain calls drop outdated ones, and the tile queries read what is left.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "components/game/client_dynamic_collision_index.h"
#include "components/game/weather_view.h"

using namespace vorthune;

namespace {

// Turns a JSON array literal into the row objects the index expects. `floors` names the floors the
// snapshot covers, and actors in `skip` get no claim from it. Malformed JSON or a row that isn't
// an object throws, which fails the test.
void applySnapshot(ClientDynamicCollisionIndex& index, const char* players, std::vector<int64_t> floors,
                   std::unordered_set<std::string> skip = {}) {
  const boost::json::value parsed = boost::json::parse(players);
  std::vector<boost::json::object> rows;
  for (const auto& v : parsed.as_array()) rows.push_back(v.as_object());
  ClientDynamicCollisionIndex::applyClientActorOccupancyFromSnapshotPlayers(index, rows, floors, skip);
}

}  // namespace

TEST(ClientDynamicCollisionIndex, BlockingRules) {
  ClientDynamicCollisionIndex idx;
  idx.reconcileActor("me", 1, 2, 2);
  idx.reconcileActor("pet", 1, 3, 2);
  idx.reconcileActor("ghost", 1, 4, 2);
  idx.setActorPassThrough("ghost", true);
  idx.reconcileActor("other", 1, 5, 2);
  idx.reconcileNpc(1, "smith", 6, 2);
  idx.reconcileMonster(true, 42, 1, 7, 2);

  EXPECT_FALSE(idx.isTileBlocked(1, 2, 2, std::string("me")));
  // The id set exempts further actors besides the asking one.
  EXPECT_FALSE(idx.isTileBlocked(1, 3, 2, std::string("me"), {"pet"}));
  EXPECT_FALSE(idx.isTileBlocked(1, 4, 2, std::string("me")));
  EXPECT_TRUE(idx.isTileBlocked(1, 5, 2, std::string("me")));
  EXPECT_TRUE(idx.isTileBlocked(1, 6, 2, std::string("me")));
  EXPECT_TRUE(idx.isTileBlocked(1, 7, 2));
  // The last two arguments exempt one tile, here the monster's own.
  EXPECT_FALSE(idx.isTileBlocked(1, 7, 2, std::nullopt, {}, 7, 2));
  EXPECT_FALSE(idx.isTileBlocked(2, 7, 2));
  // "me" and "pet" are excluded by id, "ghost" by its pass-through mark and "other" because (5, 2)
  // is the exempt tile, which leaves the NPC and the monster.
  EXPECT_EQ(idx.occupiedTilesOnFloor(1, {"me", "pet"}, 5, 2),
            (ClientDynamicCollisionIndex::TileSet{{6, 2}, {7, 2}}));

  // A claim moves when reconciled again.
  idx.reconcileMonster(true, 42, 1, 8, 2);
  EXPECT_FALSE(idx.isTileBlocked(1, 7, 2));
  EXPECT_TRUE(idx.isTileBlocked(1, 8, 2));
  // Passing false drops the claim, even though a position is given.
  idx.reconcileMonster(false, 42, 1, 8, 2);
  EXPECT_FALSE(idx.isTileBlocked(1, 8, 2));

  idx.setActorPassThrough("", true);
  EXPECT_FALSE(idx.isPassThrough(""));
  // Removing an actor must also drop its mark, or a later actor with that id would start out
  // passable.
  idx.removeActor("ghost");
  EXPECT_FALSE(idx.isPassThrough("ghost"));
}

TEST(ClientDynamicCollisionIndex, RetainLiveMonsters) {
  ClientDynamicCollisionIndex idx;
  idx.reconcileMonster(true, 1, 1, 1, 1);
  idx.reconcileMonster(true, 2, 1, 2, 1);
  idx.reconcileNpc(1, "n", 3, 1);
  // The result tells whether a claim was removed, so keeping every monster returns false.
  EXPECT_FALSE(idx.retainLiveMonsters([](int64_t) { return true; }));
  EXPECT_TRUE(idx.retainLiveMonsters([](int64_t id) { return id == 2; }));
  EXPECT_EQ(idx.claimOf("monster:1"), nullptr);
  EXPECT_NE(idx.claimOf("monster:2"), nullptr);
  // The predicate accepts only id 2, yet the NPC stays: only monster claims are filtered.
  EXPECT_NE(idx.claimOf("npc:n"), nullptr);
}

TEST(ClientDynamicCollisionIndex, SnapshotRebuildsPlayerClaims) {
  ClientDynamicCollisionIndex idx;
  idx.reconcileActor("gone", 1, 9, 9);
  idx.reconcileActor("elsewhere", 1, 8, 8);
  idx.reconcileActor("dead", 1, 7, 7);
  // Row "a" lands on tile (2, 0): 40 / 16 = 2.5 gives 2, and -5 gives 0. Its floor 1.0 is read as
  // 1, and having no hp doesn't count as dead, unlike hp 0. Rows with an empty or missing actorId
  // must be tolerated.
  applySnapshot(idx, R"([
      {"actorId":"a","floorId":1.0,"worldX":40,"worldY":-5,"passThrough":"true"},
      {"actorId":"b","floorId":1,"worldX":16,"worldY":16,"passThrough":true,"hp":3},
      {"actorId":"dead","floorId":1,"worldX":16,"worldY":16,"hp":0},
      {"actorId":"elsewhere","floorId":2,"worldX":0,"worldY":0},
      {"actorId":"me","floorId":1,"worldX":0,"worldY":0},
      {"actorId":"","floorId":1,"worldX":0,"worldY":0},
      {"floorId":1,"worldX":0,"worldY":0}])",
                {1}, {"me"});
  ASSERT_NE(idx.claimOf("actor:a"), nullptr);
  EXPECT_EQ(*idx.claimOf("actor:a"), (ClientDynamicCollisionIndex::Claim{1, 2, 0}));
  EXPECT_FALSE(idx.isPassThrough("a"));  // only the value true marks
  EXPECT_TRUE(idx.isPassThrough("b"));
  EXPECT_EQ(idx.claimOf("actor:dead"), nullptr);
  EXPECT_EQ(idx.claimOf("actor:gone"), nullptr);
  EXPECT_EQ(idx.claimOf("actor:elsewhere"), nullptr);  // its old claim on the covered floor is replaced
  EXPECT_EQ(idx.claimOf("actor:me"), nullptr);
  // No covered floors: the replacement step does nothing.
  idx.reconcileActor("kept", 5, 1, 1);
  applySnapshot(idx, "[]", {});
  EXPECT_NE(idx.claimOf("actor:kept"), nullptr);
  // Clearing drops the pass-through marks along with the claims; "b" was still marked from the
  // first snapshot.
  idx.clearActors();
  EXPECT_EQ(idx.claimCount(), 0u);
  EXPECT_FALSE(idx.isPassThrough("b"));
}

TEST(WeatherView, KeepsOnlyRainLands) {
  WeatherView v;
  v.useRaining({"mainland", "kemet", "niflheim"});
  EXPECT_TRUE(v.isRaining("mainland"));
  EXPECT_FALSE(v.isRaining("kemet"));
  LandWeatherEvent e;
  e.landId = "mainland";
  e.raining = false;
  v.apply(e);
  EXPECT_FALSE(v.isRaining("mainland"));
  // An event can't get round the land filter either: "kemet" stays dry although it is reported as
  // raining.
  e.landId = "kemet";
  e.raining = true;
  v.apply(e);
  EXPECT_FALSE(v.isRaining("kemet"));
  v.clear();
  EXPECT_FALSE(v.isRaining("niflheim"));
}
