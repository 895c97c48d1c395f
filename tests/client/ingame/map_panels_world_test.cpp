// The maps and the roster in the running game over the real solo world of
// the bundle: the right pane's docked minimap with its label row, a tap on
// it that walks the hero, the walk-to ring cleared on arrival, the floor's
// picture left in its pixels while the hero's dot moves; the HUD's minimap
// with its side column under it; the hero's own row of the players online
// drawn with the art of the weapon in its right hand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/minimap_colours.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/player/character.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/ingame/online_players.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "support/raster_boundary_probe.h"
#include "world_screen.h"

using namespace vorthune;
using engine::testing::Tester;
using ingametest::WorldScreen;
namespace find = engine::testing::find;

namespace {

int rasterPaints(Tester& t, const std::string& key) {
  auto* box = dynamic_cast<engine::ui::RenderRepaintBoundary*>(t.find(find::byKey(key)).renderBox());
  return box ? engine::ui::RasterBoundaryProbe::rasterPaints(*box) : -1;
}

// The screen two seconds on, its minimap's picture drawn.
Tester& settled(WorldScreen& w) {
  for (int i = 0; i < 40; ++i) w.t.pump(engine::milliseconds(50));
  return w.t;
}

TEST(MapPanelsWorld, TheDockedMinimapWalksTheHeroAndRepaintsOnlyItsMarkers) {
  WorldScreen w;
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = settled(w);
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero());
  ASSERT_TRUE(t.exists(find::byKey("right-pane-minimap")));
  // The label row over the map: the floor's name, then the players online.
  ASSERT_TRUE(t.exists(find::byKey("minimap-label-row")));
  const auto map = t.rectOf(find::byKey("right-pane-minimap"));
  const auto chip = t.rectOf(find::byKey("online-players-chip"));
  EXPECT_LE(chip.bottom, map.top) << "the roster's chip stands in the label row";
  EXPECT_TRUE(t.exists(find::text(minimapFloorName(solo->floorId()))));
  w.shot("docked_minimap_label_row");

  // A walkable tile a few steps from the hero, tapped where the map draws it.
  const auto snap = MinimapCache::instance().snapshotFor(solo->floorId());
  ASSERT_TRUE(snap && snap->width > 0);
  const Character& hero = *solo->hero();
  const int64_t hx = hero.gridPosition.x(), hy = hero.gridPosition.y();
  std::optional<std::pair<int64_t, int64_t>> to;
  for (int64_t d = 3; d <= 6 && !to; ++d)
    for (auto [dx, dy] : {std::pair<int64_t, int64_t>{d, 0}, {-d, 0}, {0, d}, {0, -d}}) {
      const int64_t x = hx + dx, y = hy + dy;
      if (x >= 0 && y >= 0 && x < snap->width && y < snap->height &&
          minimapColorAt(*snap, x, y) == MinimapSnapshot::kWalkable) {
        to = std::make_pair(x, y);
        break;
      }
    }
  ASSERT_TRUE(to) << "no open ground near the hero";
  const MinimapFit fit = minimapFit(map.width(), snap->width, snap->height);
  const double cw = fit.width / double(snap->width), ch = fit.height / double(snap->height);
  const int terrain = rasterPaints(t, "minimap-terrain");
  ASSERT_GE(terrain, 1);
  t.tapAt({map.left + fit.left + (double(to->first) + 0.5) * cw, map.top + fit.top + (double(to->second) + 0.5) * ch});
  t.pump(engine::milliseconds(16));
  ASSERT_EQ(minimapDestination().value(),
            (std::optional<MinimapDestination>(MinimapDestination{solo->floorId(), to->first, to->second})));
  // Walking there: the ring stays until the hero stands on it with nothing
  // left to walk; the picture of the floor is never painted again.
  bool arrived = false;
  for (int i = 0; i < 400 && !arrived; ++i) {
    t.pump(engine::milliseconds(50));
    arrived = !minimapDestination().value();
    if (!arrived) continue;
    EXPECT_EQ(hero.gridPosition.x(), to->first);
    EXPECT_EQ(hero.gridPosition.y(), to->second);
    EXPECT_FALSE(hero.moving());
  }
  EXPECT_TRUE(arrived) << "the ring was never cleared";
  EXPECT_NE(std::make_pair(hx, hy), std::make_pair(hero.gridPosition.x(), hero.gridPosition.y()));
  EXPECT_EQ(rasterPaints(t, "minimap-terrain"), terrain) << "the hero's dot moved over a kept picture";
  w.shot("docked_minimap_walked");
}

// In the 1280x720 window the docked map's name plate shares the map's width
// with its controls: the floor's name is read whole there, on two lines if
// it must ("Vyre Watch ..." and "Warren Mo..." once).
TEST(MapPanelsWorld, TheDockedMinimapNamesItsFloorWholeInASmallWindow) {
  WorldScreen w{engine::ui::Size{1280, 720}};
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = settled(w);
  ASSERT_TRUE(t.exists(find::byKey("minimap-label-row")));
  const std::string name = minimapFloorName(w.solo()->floorId());
  ASSERT_TRUE(t.exists(find::text(name)));
  auto* paragraph = dynamic_cast<engine::ui::RenderParagraph*>(t.find(find::text(name)).renderBox());
  ASSERT_NE(paragraph, nullptr);
  EXPECT_FALSE(paragraph->didOverflow()) << name << " is cut short";
  const auto row = t.rectOf(find::byKey("minimap-label-row"));
  const auto plate = t.rectOf(find::text(name));
  EXPECT_GE(plate.top, row.top);
  EXPECT_LE(plate.bottom, row.bottom) << "the name's two lines stay inside the label row";
  w.shot("docked_minimap_name_1280");
}

// Switched off at run time, the side panes give the HUD its own minimap,
// the world staying loaded: the map starts as its chip with the side column
// under it, the players online, then the warp points. Until the floor's
// picture is in the cache the column stands alone in its place.
TEST(MapPanelsWorld, TheHudMinimapHangsItsSideColumnUnderIt) {
  WorldScreen w{engine::ui::Size{1280, 720}};
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  Tester& t = settled(w);
  ASSERT_TRUE(w.solo()->bootstrapped());
  minimapExpanded().setValue(false);
  // The setting is stored on the background worker: give it real time.
  auto stored = gameUiSettings().setSidePanes(false);
  for (int i = 0; i < 100 && !(stored.isReady() && t.exists(find::byKey("hud-minimap"))); ++i) {
    t.pump(engine::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(t.exists(find::byKey("docked-right-pane"))) << "side panes off";
  ASSERT_TRUE(t.exists(find::byKey("hud-minimap")));
  // The world view changes its place among the stage's layers: the world
  // it shows stays loaded.
  ASSERT_TRUE(w.solo()->bootstrapped()) << "switching the side panes off unloaded the world";
  if (!t.exists(find::byKey("minimap-chip"))) {
    ASSERT_TRUE(t.exists(find::byKey("minimap-unavailable")));
    const auto column = t.rectOf(find::byKey("minimap-unavailable"));
    const auto chip = t.rectOf(find::byKey("online-players-chip"));
    EXPECT_GE(chip.top, column.top);
    EXPECT_LE(chip.bottom, column.bottom);
  }
  // The floor's picture is parsed and drawn on the background worker.
  for (int i = 0; i < 400 && !t.exists(find::byKey("minimap-chip")); ++i) {
    t.pump(engine::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(t.exists(find::byKey("minimap-chip")))
      << "the HUD minimap never left its side column alone (snapshot of the floor: "
      << (MinimapCache::instance().snapshotFor(w.solo()->floorId()) ? "yes" : "none") << ")";
  const auto chip = t.rectOf(find::byKey("online-players-chip"));
  EXPECT_GE(chip.top, t.rectOf(find::byKey("minimap-chip")).bottom);
  t.tap(find::byKey("minimap-chip"));
  t.pump(engine::milliseconds(100));
  ASSERT_TRUE(t.exists(find::byKey("hud-minimap-map")));
  EXPECT_GE(t.rectOf(find::byKey("online-players-chip")).top, t.rectOf(find::byKey("hud-minimap-map")).bottom)
      << "under the open map too";
  w.shot("hud_minimap_side_column");
  minimapExpanded().setValue(false);
}

// The hero's row of the players online draws the right hand's weapon by
// its art: a forged look of its own is the one drawn.
TEST(MapPanelsWorld, TheHerosRowDrawsTheRightHandsArt) {
  WorldScreen w{engine::ui::Size{1280, 720}};
  if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
  ASSERT_TRUE(w.ready) << "the world did not bind its hero";
  SoloWorld* solo = w.solo();
  ASSERT_TRUE(solo && solo->hero());
  Equipment& gear = solo->hero()->equipment;
  // The right hand's slot, a bow in it when the new hero holds nothing.
  if (!gear.dualWieldDisplay().first) gear.slots[3] = ItemFactory::create(435, false);
  Weapon* right = gear.dualWieldDisplay().first;
  ASSERT_TRUE(right) << "a weapon in the right hand";
  const OnlinePlayersWorld* roster = onlinePlayersPorts().world;
  ASSERT_TRUE(roster);
  items::CraftedItemData forged;
  forged.look = right->classId + 1;
  right->setCraft(forged);
  const std::optional<OnlinePlayerLook> look = roster->localLook();
  ASSERT_TRUE(look);
  EXPECT_EQ(look->weaponItemId, std::optional<int64_t>(right->artClassId()));
  EXPECT_EQ(right->artClassId(), items::CraftedItemData::artOf(right->classId, &forged));
}

}  // namespace
