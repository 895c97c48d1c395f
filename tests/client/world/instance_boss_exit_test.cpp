#include "components/game/world/instance_boss_exit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "components/game/map/map_layer.h"

using namespace vorthune;

namespace {

// One instance whose boss is creature 77, shown on its deepest floor.
struct BossExitFixture final : InstanceBossExit::World {
  std::shared_ptr<DungeonInstance> instance = std::make_shared<DungeonInstance>();
  bool revealed = false;
  int64_t floor = -1001;
  std::unique_ptr<MapLayer> items = std::make_unique<MapLayer>(std::make_shared<LayerMatrix>(12, 12));
  std::vector<std::string> banners;
  std::vector<int64_t> padSyncs;
  InstanceBossExit exit{*this};

  DungeonInstanceService::InstancePtr current() const override { return instance; }
  // Answers true once, for the first death of 77, and false for a repeat or another id. That
  // single true is what keeps the banner from being shown twice.
  bool tryRevealOnKill(int64_t id) override {
    if (revealed || id != 77) return false;
    revealed = true;
    return true;
  }
  bool revealExit() override {
    const bool changed = !revealed;
    revealed = true;
    return changed;
  }
  int64_t currentFloorId() const override { return floor; }
  MapLayer* itemsLayer() const override { return items.get(); }
  void banner(const std::string& b) override { banners.push_back(b); }
  void syncPadsAndStones(int64_t f) override { padSyncs.push_back(f); }

  BossExitFixture() {
    instance->floorIds = {-1000, -1001};
    instance->floors.resize(2);
    // Index 1 pairs with floorIds[1], which is -1001, the floor shown by default. Its stair, the
    // sealed stair and the tile written below must all share (4, 5), or the tests would look at
    // the wrong tile.
    instance->floors[1].stairUpX = 4;
    instance->floors[1].stairUpY = 5;
    instance->bossFightStarted = true;
    DungeonStair sealed;
    sealed.x = 4;
    sealed.y = 5;
    sealed.dir = "up";
    instance->sealedBossStair = sealed;
    items->writeAt(4, 5, 2002);
  }
};

}  // namespace

TEST(InstanceBossExit, TheBossOpensTheExitOnceWithOneBanner) {
  BossExitFixture f;
  f.exit.refreshBossFloorStairVisual();
  EXPECT_EQ(f.items->valueAt(4, 5), 0);  // sealed while the fight runs
  f.exit.onMonsterDeath(12);             // not the boss
  EXPECT_TRUE(f.banners.empty());
  f.exit.onMonsterDeath(77);
  f.exit.onMonsterDeath(77);
  f.exit.onInstanceBossKilled();  // a late report changes nothing
  EXPECT_EQ(f.banners, (std::vector<std::string>{"The exit portal has opened!"}));
  EXPECT_EQ(f.items->valueAt(4, 5), 2002);
  EXPECT_EQ(f.padSyncs, (std::vector<int64_t>{-1001}));  // the exit pad shows at once
}

TEST(InstanceBossExit, ElsewhereAndOnPadThemesNoStairTileIsWritten) {
  {
    BossExitFixture f;
    // The exit still opens and is announced here, but the tile and the pads belong to -1001 and
    // are left alone while -1000 is shown.
    f.floor = -1000;  // another floor of the instance
    f.exit.onInstanceBossKilled();
    EXPECT_EQ(f.banners.size(), 1u);
    EXPECT_TRUE(f.padSyncs.empty());
    EXPECT_EQ(f.items->valueAt(4, 5), 2002);  // the shown map is not the deepest
  }
  {
    BossExitFixture f;
    f.instance->classDef.tileTheme = "north_sea";
    // Cleared first, because the fixture starts with 2002 on this tile and the check below could
    // not tell a fresh write from the old value.
    f.items->writeAt(4, 5, 0);
    f.exit.onMonsterDeath(77);
    EXPECT_EQ(f.items->valueAt(4, 5), 0);  // never 2002: its stairs are pads
    EXPECT_EQ(f.padSyncs, (std::vector<int64_t>{-1001, -1001}));
  }
}
