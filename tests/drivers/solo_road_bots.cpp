// The bots and the auto-hunt in the real window (screenshots/bots): a new
// hunter on the Heights taps the auto-hunt switch beside the rats' meadow,
// saves the setup its first tap opens, and its brain takes the nearest rat
// and strikes it (the hunter's bow from where it stands) until it falls;
// then "/spawn tank 70 100 4" in the chat brings a brawler that spars with
// the hero off the start's protected ground. The bot is far stronger: the
// hero falls, "Start over" stands it up at home, and the spar begins again,
// as often as VORTHUNE_ROAD_BOT_ROUNDS asks (2 by default; each later
// round spawns one more bot, up to the owner's four). The window then
// closes and the program must end cleanly: a torn heap shows there, if not
// before (the setup's Save once freed its spell lists twice).
#include "drivers/solo_road_stops.h"

namespace solo_road_drive {
namespace {

// The auto-hunt switch in the HUD's automation row; the Save of the setup
// dialog its first tap opens; the chat panel's Server Log tab.
Spot autoHuntToggle() { return shotSpot("AUTO_HUNT_TOGGLE", 306, 148); }
Spot autoHuntSave() { return shotSpot("AUTO_HUNT_SAVE", 640, 580); }
Spot serverLogTab() { return shotSpot("CHAT_SERVER_LOG", 401, 368); }

// The auto-hunt at the meadow's edge: the brain picks the nearest rat and
// strikes it until the kill is logged.
void huntOneRat(Driver& d) {
  if (!d.walkTo(112, 102, 1, framesOf(120))) fail("could not walk towards the rats' meadow");
  d.frames(framesOf(1));
  const Rest before = d.rest();
  const size_t kills = d.countLines("[play] kill entity");
  d.click(autoHuntToggle());
  d.frames(framesOf(1));
  d.shot("auto_hunt_setup");
  // The dialog's Save stands under its list: scrolled into view first.
  d.scroll({640, 420}, 15);
  d.shot("auto_hunt_setup_end");
  d.click(autoHuntSave());
  d.frames(framesOf(1.5));
  d.shot("auto_hunt_running");
  d.frames(framesOf(2));
  d.shot("auto_hunt_striking");
  d.waitFor("the auto-hunt's first kill", framesOf(90), [&] { return d.countLines("[play] kill entity") > kills; });
  const Rest after = d.rest();
  std::cout << "auto-hunt killed a rat from " << before.x << "," << before.y << " at " << after.x << "," << after.y
            << std::endl;
  d.shot("auto_hunt_kill");
  d.click(autoHuntToggle());
  d.frames(framesOf(1));
}

}  // namespace

void botLeg(Driver& d) {
  int rounds = 2;
  if (const char* v = std::getenv("VORTHUNE_ROAD_BOT_ROUNDS")) rounds = std::max(1, std::atoi(v));
  d.shot("bots_start");
  huntOneRat(d);
  for (int round = 1; round <= rounds; ++round) {
    // A hero that stood up at home in Vyre Watch takes the stair back up.
    toHeights(d);
    // Off the start's protected patch, where a spar may land.
    const Rest start = d.rest();
    if (!d.walkTo(105, 100, 0, framesOf(120))) fail("could not step off the start's protected ground");
    d.frames(framesOf(1));
    const Rest ready = d.rest();
    say(d, "/spawn tank 70 100 4");
    // The chat panel stays open; its Server Log holds "Spawned [Bot] Brawler".
    if (round == 1) {
      d.click(serverLogTab());
      d.frames(framesOf(0.5));
      d.shot("bots_spawned");
    }
    // Closed again by its button, so that the next round's Return opens it
    // (Return on an open, empty chat closes it, and the line would fall on
    // the hotkeys).
    d.click(chatButton());
    d.frames(framesOf(0.3));
    d.waitFor("the bot's first blow", framesOf(60), [&] { return d.rest().hp < ready.hp; });
    d.frames(framesOf(0.5));
    d.shot("bots_spar_" + std::to_string(round));
    // A later bot pairs with the first and the two spar with each other
    // (two tanks may never wound each other): only the first must fell the
    // hero; a later round starts over only if it fell again.
    const int64_t until = d.frame() + framesOf(round == 1 ? 120 : 30);
    while (d.rest().hp > 0 && d.frame() < until) d.frames(6);
    if (d.rest().hp > 0) {
      if (round == 1) fail("the bot never felled the hero");
      continue;
    }
    d.frames(framesOf(2));
    d.shot("bots_dead_" + std::to_string(round));
    const size_t rests = d.restCount();
    d.click(startOver());
    d.waitFor("the hero standing again", framesOf(60), [&] { return d.restCount() > rests && d.rest().hp > 0; });
    d.frames(framesOf(2));
    d.shot("bots_started_over_" + std::to_string(round));
    std::cout << "round " << round << ": fell at " << ready.x << "," << ready.y << " from " << start.x << ","
              << start.y << ", stood up at " << d.rest().x << "," << d.rest().y << std::endl;
  }
}

int botShots(Driver& d) { return playRoad(d, "bots", "brenna", {}, {{"bots", botLeg}}, "bot shots ok"); }

}  // namespace solo_road_drive
