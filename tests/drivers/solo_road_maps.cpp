// The map and voyage panels in the real window (screenshots/maps): the
// docked minimap's whole floor and a tap on it that walks the hero there;
// the world map from the minimap's corner button, zoomed by the wheel
// about the pointer and panned by a drag, and a tap on the zoomed map that
// walks; the Mouse King felled in the cellars, which tells of his revenge,
// and that hunt then on Zezavu's board, on its Activities pane, started
// from its card; Captain Brann's painted chart at two beats of its pulse,
// and the voyage from it to the Gauntlet Isle and home by the isle's portal.
#include "drivers/solo_road_stops.h"
#include "sim/story_activities.h"

namespace solo_road_drive {
namespace {

// The docked minimap in the 1280x720 window and its "Full screen map"
// button in the label row above it.
Spot minimapMiddle() { return shotSpot("DOCKED_MINIMAP", 1189, 216); }
Spot minimapFullMap() { return shotSpot("DOCKED_FULL_MAP", 1187, 115); }

// Down the cellar stair to the Mouse King's lair beside the stair to the
// Survey Tunnels: the first time he falls, the world tells of his revenge,
// the hunt Zezavu's board then offers.
void mouseKingHunt(Driver& d) {
  const ZezavuStoryActivity* revenge = ZezavuStoryActivities::byTriggerClassName("mouse_king");
  if (!revenge) fail("no story activity opens on the Mouse King");
  toCellars(d);
  d.fightFloors = {-1};
  d.boltsOnBlockers = true;
  const std::string told = "[play] banner " + revenge->notice;
  const size_t before = d.countLines(told);
  // He holds his lair with the winter beast and the goblin rider beside
  // him: the mage stands and fights there until his revenge is told.
  if (!d.walkTo(42, 80, 1, framesOf(400), [&] { return d.countLines(told) > before; }))
    fail("could not walk to the Mouse King's lair");
  boltFight(d, "the Mouse King", framesOf(600), [&] { return d.countLines(told) > before; });
  std::cout << lastLineWith(d, told) << std::endl;
  d.frames(framesOf(0.5));
  d.shot("mouse_king_felled");
  d.fightFloors.clear();
  d.boltsOnBlockers = false;
}

// Captain Brann's fare to the Gauntlet Isle, from a tap on its island on
// his open chart: the ship lands the hero on the isle's plaza, where no
// captain waits, and the portal beside the landing takes him home to the
// Heights square.
void gauntletVoyage(Driver& d) {
  const int64_t purse = d.rest().gold;
  const size_t sails = d.countLines("[play] sail gauntlet_isle");
  d.click(shotSpot("CHART_GAUNTLET", 820, 485));
  d.waitFor("the sail to the Gauntlet Isle", framesOf(3),
            [&] { return d.countLines("[play] sail gauntlet_isle") > sails; });
  d.waitFor("the Gauntlet Isle", framesOf(60), [&] { return d.rest().floor == 600; });
  d.frames(framesOf(1.5));
  const Rest landed = d.rest();
  std::cout << "landed on floor 600 at " << landed.x << "," << landed.y << " gold " << landed.gold << std::endl;
  if (landed.gold != purse - 150) fail("the voyage took " + std::to_string(purse - landed.gold) + " gold, not 150");
  d.shot("gauntlet_isle_landing");
  const DungeonStair* portal = nullptr;
  if (const DungeonFloor* isle = DungeonFloors::byId(600))
    for (const DungeonStair& s : isle->stairs)
      if (s.toHome) portal = &s;
  if (!portal) fail("no portal home on the Gauntlet Isle");
  if (!d.walkTo(portal->x, portal->y, 0, framesOf(300))) fail("could not walk onto the isle's portal");
  d.waitFor("the Heights through the isle's portal", framesOf(60), [&] { return d.rest().floor == 101; });
  d.frames(framesOf(1.5));
  const Rest home = d.rest();
  std::cout << "home on floor 101 at " << home.x << "," << home.y << std::endl;
  if (std::max(std::abs(home.x - 101), std::abs(home.y - 107)) > 2) fail("the portal left the hero off the square");
  d.shot("home_from_the_isle");
}

}  // namespace

int mapShots(Driver& d) {
  // The world road's energy mage with its Hunter Bow, who can pay a voyage.
  ::setenv("VORTHUNE_DEBUG_HERO", kWorldHero.c_str(), 1);
  ::setenv("VORTHUNE_DEBUG_BAG", kWorldBow.c_str(), 1);
  ::setenv("VORTHUNE_DEBUG_GOLD", "600", 1);
  setRoadPreference("ui_lighting_color_grade_v1", false);
  d.start("maps");
  ::unsetenv("VORTHUNE_DEBUG_HERO");
  ::unsetenv("VORTHUNE_DEBUG_BAG");
  ::unsetenv("VORTHUNE_DEBUG_GOLD");
  newHero(d, "faramir", false);
  bowLeg(d);
  d.frames(framesOf(1.5));
  d.shot("minimap_whole_floor");

  // A tap on the minimap walks the hero to the tile under it.
  const Rest before = d.rest();
  const size_t taps = d.countLines("[play] minimap tap");
  d.click({minimapMiddle().x - 25, minimapMiddle().y + 10});
  d.waitFor("the minimap's answer to a tap", framesOf(2), [&] { return d.countLines("[play] minimap tap") > taps; });
  const std::string tap = lastLineWith(d, "[play] minimap tap");
  std::cout << tap << std::endl;
  std::smatch m;
  if (!std::regex_search(tap, m, std::regex(R"(to (\d+),(\d+))"))) fail("no tile in the minimap's tap line: " + tap);
  const int64_t gx = std::stoll(m[1]), gy = std::stoll(m[2]);
  d.frames(framesOf(0.5));
  d.shot("minimap_walk_set");
  d.waitFor("the walk from the minimap", framesOf(60), [&] {
    d.heal();
    const Rest r = d.rest();
    return std::max(std::abs(r.x - gx), std::abs(r.y - gy)) <= 1;
  });
  const Rest after = d.rest();
  std::cout << "minimap walk from " << before.x << "," << before.y << " to " << after.x << "," << after.y << std::endl;
  d.shot("minimap_walked");

  // The world map from the corner button; the wheel zooms about the
  // pointer, a drag pans, a tap still walks.
  d.click(minimapFullMap());
  d.waitFor("the world map", framesOf(2),
            [&] { return lastLineWith(d, "[play] world map ").find("[play] world map open") != std::string::npos; });
  d.frames(framesOf(1));
  d.shot("world_map_whole");
  d.scroll({640, 400}, -4);
  d.shot("world_map_zoomed");
  d.drag({640, 400}, {460, 300});
  d.shot("world_map_panned");
  const size_t mapTaps = d.countLines("[play] map tap");
  d.click({700, 430});
  d.waitFor("the map's answer to a tap", framesOf(2), [&] { return d.countLines("[play] map tap") > mapTaps; });
  std::cout << lastLineWith(d, "[play] map tap") << std::endl;
  d.frames(framesOf(0.5));
  d.shot("world_map_zoomed_walk");
  d.key("Escape");
  d.frames(framesOf(1));

  // Vyre Watch: the captain's chart, then Zezavu's board on its Activities
  // pane, whose hunt takes the hero into its lair.
  toVyreWatch(d);
  d.frames(framesOf(1.5));
  std::cout << openNpcCard(d, cityNpc("captain_brann"), {"sail"}) << std::endl;
  d.frames(framesOf(1.5));
  d.shot("chart");
  // Later in the pulse the glow, the routes and the sea move. The pulse
  // moves in quarters of a 1.6 s sweep and turns at its ends: 0.8 s (half a
  // sweep) across a turn lands in the same quarter again, 1.2 s does not.
  d.frames(framesOf(1.2));
  d.shot("chart_pulse");
  gauntletVoyage(d);
  mouseKingHunt(d);
  stairTo(d, 100, "Vyre Watch");
  std::cout << openNpcCard(d, cityNpc("zezavu")) << std::endl;
  d.frames(framesOf(1));
  d.click(shotSpot("ACTIVITIES", 509, 163));
  d.frames(framesOf(1));
  d.shot("board_activities");
  // The hunt's card starts it: the board closes and the world answers.
  const size_t asked = d.countLines("[play] quest board activity");
  d.click(shotSpot("ACTIVITY_OPEN", 640, 322));
  d.waitFor("the board's hunt", framesOf(3), [&] { return d.countLines("[play] quest board activity") > asked; });
  std::cout << lastLineWith(d, "[play] quest board activity") << std::endl;
  d.frames(framesOf(0.5));
  d.shot("board_activity_started");
  // The hunt opens its entrance and the hero travels in: the lair's first floor.
  d.waitFor("the hunt's entrance", framesOf(30), [&] { return d.rest().floor < -999; });
  d.frames(framesOf(1.5));
  d.shot("board_activity_entrance");
  d.frames(framesOf(1));
  d.close();
  d._program->wait(60);
  return 0;
}

}  // namespace solo_road_drive
