// Two world models in one process, each given its own rule ports (the co-op
// host beside a solo game, or two tests): nothing one of them does reaches
// the other.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "support/collision_cells.h"
#include "imports/creature_balance.h"
#include "sim/map_spawn_nodes.h"
#include "sim/protocol/event_presence.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/npcs/pinned_calendar.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace two_worlds_test {

using test::kFloor;

struct FixedLevel : LevelCurve {
  explicit FixedLevel(int64_t l) : level(l) {}
  int64_t levelFor(int64_t) const override { return level; }
  int64_t level;
};

// A 6 x 3 corridor with a closed door at (3, 1) that needs level 20.
void buildCorridor(HeadlessDungeonState& w, const TileCollision& table) {
  LayerMap layers{
      {"ground", test::layerFromRows({{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}})},
      {"obstacles", test::layerFromRows({{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}})},
      {"items", test::layerFromRows({{0, 0, 0, 0, 0, 0}, {0, 0, 0, door_ids::kClosed, 0, 0}, {0, 0, 0, 0, 0, 0}})},
  };
  ASSERT_TRUE(w.ensureFloorMap(kFloor, CachedFloorMap(6, 3, layers), {LevelGate{3, 1, 20, std::nullopt}}, &table));
  w.addActor(HeadlessActor("p", kFloor, 2 * 16, 1 * 16));
}

SimEvents stepEast(HeadlessDungeonState& w) {
  MoveStartIntent i;
  i.actorId = "p";
  i.floorId = kFloor;
  i.fromX = 2;
  i.fromY = 1;
  i.dirX = 1;
  i.dirY = 0;
  return w.applyMoveStart(i);
}

TEST(TwoWorldsTest, EachWorldUsesItsOwnPortsAndKeepsItsOwnState) {
  const TileCollision table;
  const FixedLevel novice(1), veteran(30);
  HeadlessDungeonState::Options soloOptions;
  soloOptions.levelCurve = &novice;
  HeadlessDungeonState::Options hostOptions;
  hostOptions.levelCurve = &veteran;
  HeadlessDungeonState solo(soloOptions), host(hostOptions);
  buildCorridor(solo, table);
  buildCorridor(host, table);
  ASSERT_NE(&solo.collision(), &host.collision());
  ASSERT_NE(&solo.authority(), &host.authority());

  // The same actor id, levelled by each world's own curve.
  EXPECT_EQ(solo.levelOf(*solo.actorState("p")), 1);
  EXPECT_EQ(host.levelOf(*host.actorState("p")), 30);

  // The gated door opens in the host's world only.
  SimEvents refused = stepEast(solo);
  ASSERT_FALSE(refused.empty());
  auto rejected = eventAs<MoveRejectedEvent>(refused[0]);
  ASSERT_TRUE(rejected);
  EXPECT_EQ(rejected->reason, "level_required:20");
  SimEvents opened = stepEast(host);
  ASSERT_GE(opened.size(), 2u);
  EXPECT_TRUE(eventAs<MoveStartedEvent>(opened[0]));
  EXPECT_EQ(host.doorGidAt(kFloor, 3, 1), door_ids::kOpen);
  EXPECT_EQ(test::doorGidAt(host.collision(), kFloor, 3, 1), door_ids::kOpen);  // the linked store follows
  EXPECT_EQ(solo.doorGidAt(kFloor, 3, 1), door_ids::kClosed);
  EXPECT_EQ(test::doorGidAt(solo.collision(), kFloor, 3, 1), door_ids::kClosed);
  EXPECT_TRUE(solo.takePendingDoorEvents().empty());

  // Entity ids and actors are per world.
  host.reserveEntityIdsThrough(5000);
  EXPECT_EQ(solo.reserveEntityId(), HeadlessDungeonState::kFirstEntityId);
  host.addActor(HeadlessActor("q", kFloor, 16, 16));
  EXPECT_EQ(solo.actorState("q"), nullptr);
  host.actorState("p")->gold = 500;
  EXPECT_EQ(solo.actorState("p")->gold, 0);
}

// Seasonal nodes follow the one calendar in every world: in the event's
// window each world spawns its own node's monster, and once it is over each
// sweeps only its own.
TEST(TwoWorldsTest, EachWorldSweepsItsOwnSeasonalMonsters) {
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[{"id":5,"class_name":"rat","hp":20}]})"));
  const auto lanternNode =
      parseMapSpawnNodes(boost::json::parse(R"({"spawns":[{"x":1,"y":1,"creatureId":5,"event":"lantern_night"}]})"));
  test::PinnedCalendar calendar("2026-10-30T20:00:00Z");
  HeadlessDungeonState solo, host;
  for (HeadlessDungeonState* w : {&solo, &host}) w->setSpawnNodes(kFloor, lanternNode);
  EXPECT_EQ(host.tickSpawnNodes(0.05).size(), 1u);
  EXPECT_EQ(solo.tickSpawnNodes(0.05).size(), 1u);

  // The night is over: only the world that steps sweeps its monster.
  calendar.at("2026-11-10T20:00:00Z");
  host.tickSpawnNodes(60);
  EXPECT_TRUE(host.monsters.empty());
  EXPECT_EQ(solo.monsters.size(), 1u);
  solo.tickSpawnNodes(60);
  EXPECT_TRUE(solo.monsters.empty());
}

}  // namespace two_worlds_test
