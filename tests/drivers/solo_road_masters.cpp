// The road down to a far quest master in the real window: from the Heights
// to the city, the cellars and the new stair down to the Survey Tunnels,
// where Wren Halloway greets the hero with her board and her cache.
// Pictures in screenshots/masters.
#include "solo_road_stops.h"

namespace solo_road_drive {

int masterShots(Driver& d) {
  // A level-40 archer: the bats and slimes on the way fall to its arrows.
  ::setenv("VORTHUNE_DEBUG_HERO", "40::archer", 1);
  setRoadPreference("ui_lighting_color_grade_v1", false);
  d.start("masters");
  ::unsetenv("VORTHUNE_DEBUG_HERO");
  newHero(d, "wayfarer", false);
  d.fightFloors = {-1, -2};
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  if (!d.walkTo(130, 101, 0, framesOf(300))) fail("could not walk to the cellar stair");
  d.waitFor("the cellars", framesOf(300), [&] { return d.rest().floor == -1; });
  if (!d.walkTo(46, 76, 0, framesOf(400))) fail("could not walk to the stair to the Survey Tunnels");
  d.waitFor("the Survey Tunnels", framesOf(300), [&] { return d.rest().floor == -2; });
  d.frames(framesOf(1.5));
  d.shot("survey_tunnels");
  const std::string board = openNpcCard(d, cityNpc("wren_halloway"), {"board"});
  std::cout << board << std::endl;
  d.frames(framesOf(1));
  d.shot("wren_board");
  std::cout << "masters: PASS" << std::endl;
  return 0;
}

}  // namespace solo_road_drive
