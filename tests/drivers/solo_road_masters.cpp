// The road down to a far quest master in the real window: from the Heights
// to the city, the cellars and the new stair down to the Survey Tunnels,
// where Wren Halloway greets the hero with her board and her cache. The
// quest road plays it after its own leg; the mode "masters" alone.
#include "solo_road_stops.h"

namespace solo_road_drive {

void masterLeg(Driver& d) {
  d.fightFloors = {-1, -2};
  toCellars(d);
  if (!d.walkTo(46, 76, 0, framesOf(400))) fail("could not walk to the stair to the Survey Tunnels");
  d.waitFor("the Survey Tunnels", framesOf(300), [&] { return d.rest().floor == -2; });
  d.frames(framesOf(1.5));
  d.shot("survey_tunnels");
  const std::string board = openNpcCard(d, cityNpc("wren_halloway"), {"board"});
  std::cout << board << std::endl;
  d.frames(framesOf(1));
  d.shot("wren_board");
}

// The leg alone, on a level-40 archer of its own: the bats and slimes on
// the way fall to its arrows.
int masterShots(Driver& d) {
  return playRoad(d, "masters", "wayfarer", {{"VORTHUNE_DEBUG_HERO", "40::archer"}}, {{"masters", masterLeg}},
                  "masters: PASS");
}

}  // namespace solo_road_drive
