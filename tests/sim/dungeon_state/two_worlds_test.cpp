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

// The season is a port of each world: the host's winter does not reach the
// solo world beside it, and a world given none keeps every event active.
TEST(TwoWorldsTest, EachWorldAsksItsOwnSeason) {
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[{"id":5,"class_name":"rat","hp":20}]})"));
  const auto winterNode =
      parseMapSpawnNodes(boost::json::parse(R"({"spawns":[{"x":1,"y":1,"creatureId":5,"event":"winter"}]})"));
  bool hostWinter = true;
  HeadlessDungeonState solo, host, plain;
  solo.rules.spawnEventInSeason = [](const std::optional<std::string>&) { return false; };
  host.rules.spawnEventInSeason = [&](const std::optional<std::string>& e) { return hostWinter && e == "winter"; };
  for (HeadlessDungeonState* w : {&solo, &host, &plain}) w->setSpawnNodes(kFloor, winterNode);

  EXPECT_EQ(host.tickSpawnNodes(0.05).size(), 1u);
  EXPECT_TRUE(solo.tickSpawnNodes(0.05).empty());
  EXPECT_EQ(plain.tickSpawnNodes(0.05).size(), 1u);
  EXPECT_EQ(host.monsters.size(), 1u);
  EXPECT_TRUE(solo.monsters.empty());

  // The host's season ends: only its own node's monster is swept.
  hostWinter = false;
  host.tickSpawnNodes(60);
  plain.tickSpawnNodes(60);
  EXPECT_TRUE(host.monsters.empty());
  EXPECT_EQ(plain.monsters.size(), 1u);
  CreatureBalanceData::loadFromDecoded(boost::json::parse(R"({"creatures":[]})"));
}

}  // namespace two_worlds_test
