// A chest in a floor's items layer stands on its tile: the world refuses a
// step onto it as it refuses a wall (the client's own check is not the only
// one), while shots still fly over it and other items lie walkable.
#include <gtest/gtest.h>

#include "imports/item_balance.h"
#include "sim/protocol/event_presence.h"
#include "imports/tile_collision.h"
#include "sim/world/floor_collision_store.h"
#include "sim/world/headless_dungeon_state.h"

#include "dungeon_state_support.h"

using namespace vorthune;

namespace chest_tile_test {

using test::kFloor;
constexpr int64_t kChest = 7301, kPotion = 7302;

// 5 x 3 of open ground: a chest at (2, 1), a potion at (3, 1), a chest
// drawn on a wall at (4, 0).
CachedFloorMap chestFloor() {
  LayerMap layers{
      {"ground", test::layerFromRows({{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}})},
      {"obstacles", test::layerFromRows({{0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}})},
      {"items", test::layerFromRows({{0, 0, 0, 0, kChest}, {0, 0, kChest, kPotion, 0}, {0, 0, 0, 0, 0}})},
  };
  return CachedFloorMap(5, 3, std::move(layers));
}

struct ChestTileTest : ::testing::Test {
  ChestTileTest() {
    auto row = [](int64_t id, ItemKind kind) {
      ItemBalanceEntry e;
      e.id = id;
      e.kind = kind;
      ItemBalanceData::byId().set(id, e);
    };
    row(kChest, ItemKind::chest);
    row(kPotion, ItemKind::healing);
    EXPECT_TRUE(w.ensureFloorMap(kFloor, chestFloor(), {}, &table));
  }
  ~ChestTileTest() override {
    ItemBalanceData::byId().erase(kChest);
    ItemBalanceData::byId().erase(kPotion);
  }
  SimEvents step(int64_t fromX, int64_t fromY, int64_t dx, int64_t dy) {
    MoveStartIntent i;
    i.actorId = "p";
    i.floorId = kFloor;
    i.fromX = fromX;
    i.fromY = fromY;
    i.dirX = dx;
    i.dirY = dy;
    w.worldSeconds += 1.0;
    return w.applyMoveStart(i);
  }
  TileCollision table;
  HeadlessDungeonState w;
};

TEST_F(ChestTileTest, AStepOntoAChestIsRefusedAndThePlayerStays) {
  w.addActor(HeadlessActor("p", kFloor, 1 * 16, 1 * 16));
  const SimEvents out = step(1, 1, 1, 0);
  ASSERT_FALSE(out.empty());
  const auto refused = eventAs<MoveRejectedEvent>(out[0]);
  ASSERT_TRUE(refused) << "the step onto the chest went through";
  EXPECT_EQ(refused->reason, "blocked");
  EXPECT_EQ(refused->tileX, 1);
  EXPECT_EQ(refused->tileY, 1);
  EXPECT_DOUBLE_EQ(w.actorState("p")->worldX, 16);
  // Beside the chest the ground is open: a step down from it goes through.
  EXPECT_TRUE(eventAs<MoveStartedEvent>(step(1, 1, 0, 1).at(0)));
}

TEST_F(ChestTileTest, OnlyChestsBlockAndShotsPassOverThem) {
  struct Case {
    const char* what;
    int64_t x, y;
    bool walkable;
  };
  for (const Case& c : {Case{"the chest", 2, 1, false}, Case{"a potion on the ground", 3, 1, true},
                        Case{"open ground", 1, 1, true}, Case{"a chest drawn on a wall", 4, 0, false}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(w.canWalkTile(kFloor, c.x, c.y), c.walkable);
  }
  // The wall under the drawn chest stays a wall for shots too; the chest does not stop them.
  FloorCollisionStore store;
  store.registerFloor(kFloor, chestFloor(), {}, &table);
  const ObstacleLayer* layer = store.obstacleLayer(kFloor);
  ASSERT_TRUE(layer);
  EXPECT_FALSE(layer->isWalkable(2, 1));
  EXPECT_FALSE(layer->blocksProjectile(2, 1));
  EXPECT_TRUE(layer->blocksProjectile(4, 0));
  EXPECT_TRUE(layer->isWalkable(3, 1));
}

}  // namespace chest_tile_test
