// The fields as the solo world lays them for casts the simulation accepted:
// a thicket and a wall block their tiles on the map on view, a pillar rises
// on the rats, burning ground lies under the hero's aim, and the screenshot
// shows them on floor 101.
#include "client/world/solo_run.h"

#include "components/game/map/map_layer.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "sim/protocol/event_combat.h"

using solo_world_test::SoloRun;

TEST(SoloFields, AcceptedCastsLayTheirFieldsOnTheFloorOnView) {
  WorldSaveStart save;
  save.floorId = 101;
  SoloRun r(save);
  if (!r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_TRUE(r.solo().bootstrapped());
  const TileXY at = r.tile();
  auto cast = [&](int64_t spell, int64_t dx, int64_t dy) {
    SpellCastEvent e;
    e.actorId = "local";
    e.spellId = spell;
    e.accepted = true;
    e.floorId = r.solo().floorId();
    e.mana = r.hero().mana;
    e.hp = r.hero().hitPoints;
    e.toTileX = at.x + dx;
    e.toTileY = at.y + dy;
    r.solo().bridge()->applyEvents({makeEvent(e)});
  };
  std::shared_ptr<MapLayer> obstacles = r.solo().worldManager()->getObstaclesLayer();
  ASSERT_TRUE(obstacles);
  const bool growthOpen = obstacles->valueAt(at.x + 4, at.y) == 0;
  const bool wallOpen = obstacles->valueAt(at.x - 2, at.y) == 0;
  cast(9036, 4, 0);
  cast(9062, -2, 0);
  cast(9069, 0, 3);
  cast(9055, 0, -4);
  r.frames(18);
  r.shot("fields_growth_wall_pillar");
  if (growthOpen) {
    EXPECT_EQ(obstacles->valueAt(at.x + 4, at.y), -2);
  }
  if (wallOpen) {
    EXPECT_EQ(obstacles->valueAt(at.x - 2, at.y), -5);
  }
  EXPECT_TRUE(ScorchingEarthField::activeFor("local"));
  r.frames(40);
  r.shot("fields_after_pillar");
}
