// The world on screen, on one level-40 energy mage of one start (its heal
// on key 1) carrying a Rat Warrens Boss Scroll, a Hunter Bow +9 and a purse
// for the scroll's portal (VORTHUNE_DEBUG_HERO, VORTHUNE_DEBUG_BAG,
// VORTHUNE_DEBUG_GOLD), screenshots/world:
// pickup: the Small Health Potion laid on the Heights at 123,108 is tapped
//   and goes into the bag.
// wounded: the Training Doll of the Heights' spawn node is shot a few
//   times; the game is left (its save names the wounded doll), started
//   again, and its next save finds the doll as wounded as it was.
// hole: in Vyre Watch's square the cellars show through the hole at
//   110,106 (the map is given the floor below on arrival).
// scroll: the bow worn, the scroll, read from the side bag's first slot,
//   opens the Rat Warrens and lands the hero before the Rat King.
// Each step waits for the world's answer in the log.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "drivers/solo_road_stops.h"

namespace solo_road_drive {
namespace {

// The potion the Heights' map lays, and the hole in Vyre Watch's square.
constexpr TileXY kHeightsPotion{123, 108};
constexpr int64_t kSmallHealthPotion = 288;
constexpr TileXY kBesideTheHole{111, 105};
// The Training Doll's spawn node on the Heights.
constexpr TileXY kTrainingDoll{97, 104};

// A line of the log since the last read that matches, or the road fails.
std::smatch expect(Driver& d, const std::string& what, const std::regex& re, int64_t frames) {
  static std::string line;  // the match points into it
  line = d.waitLine(what, re, frames);
  std::cout << line << std::endl;
  std::smatch m;
  std::regex_search(line, m, re);
  return m;
}

void pickupLeg(Driver& d) {
  toHeights(d);
  if (!d.walkTo(kHeightsPotion.x - 1, kHeightsPotion.y, 0, framesOf(300))) fail("could not walk beside the potion");
  d.frames(framesOf(1));
  d.shot("heights_potion");
  d.skipRead();
  const Rest at = d.rest();
  d.clickTile(at.x, at.y, kHeightsPotion.x, kHeightsPotion.y);
  expect(d, "pickup of the map's potion",
         std::regex("\\[play\\] pickup item " + std::to_string(kSmallHealthPotion) + " x1"), framesOf(20));
  d.frames(framesOf(1));
  d.shot("heights_potion_taken");
}

void woundedLeg(Driver& d) {
  toHeights(d);
  if (!d.walkTo(kTrainingDoll.x + 3, kTrainingDoll.y, 0, framesOf(300))) fail("could not walk to the Training Doll");
  d.frames(framesOf(1));
  const Rest at = d.rest();
  d.clickTile(at.x, at.y, kTrainingDoll.x, kTrainingDoll.y);
  d.frames(framesOf(3));
  d.shot("doll_shot");
  // The doll's first hit may open its spotlight, which a tap anywhere closes;
  // the tap also ends the shooting.
  d.click({640, 600});
  d.frames(framesOf(1));
  // The leave: Escape, the settings sheet, its exit at the foot; its save
  // names the wounded doll.
  d.skipRead();
  d.key("Escape");
  d.frames(framesOf(1.5));
  d.scroll(kSheetMiddle, 40);
  d.click(kExitButton);
  const std::regex wounded(R"(\[play\] wounded node monster (\S+) hp (\d+)/(\d+))");
  const std::smatch left = expect(d, "wounded doll in the leave's save", wounded, framesOf(120));
  const std::string key = left[1];
  const std::string hp = left[2];
  d.waitLine("end of the leave's save", std::regex(R"(leave: persist done)"), framesOf(120));
  d.frames(framesOf(2));
  playFirstHeroAgain(d, "the leave", "world_again", 101);
  d.shot("doll_after_restart");
  // The next autosave (every 20 s of play) takes the doll again.
  for (;;) {
    const std::smatch again = expect(d, "doll in a save after the restart", wounded, framesOf(40));
    if (again[1] != key) continue;
    if (again[2] != hp) fail("the doll came back with " + again[2].str() + " hit points, not the " + hp + " it had");
    break;
  }
}

void holeLeg(Driver& d) {
  d.skipRead();
  toVyreWatch(d);
  expect(d, "cellars under the square", std::regex(R"(\[play\] floors below 100: -1\b)"), framesOf(10));
  if (!d.walkTo(kBesideTheHole.x, kBesideTheHole.y, 0, framesOf(300))) fail("could not walk beside the hole");
  d.frames(framesOf(1.5));
  d.shot("city_hole");
}

void scrollLeg(Driver& d) {
  toVyreWatch(d);
  // The Hunter Bow of the side bag's second slot goes on by a tap, for the
  // den's rats.
  d.click(shotSpot("WORLD_BOW", 104, 186));
  d.frames(framesOf(1));
  d.shot("hunter_bow_worn");
  d.skipRead();
  d.click(shotSpot("WORLD_SCROLL", 41, 186));
  const std::regex openLine(R"(\[play\] instance (\w+) seed (\d+) floors ([-0-9,]+))");
  const std::smatch opened = expect(d, "dungeon opened by the scroll", openLine, framesOf(60));
  if (opened[1] != "rat_warrens") fail("the scroll opened " + opened[1].str() + ", not the Rat Warrens");
  std::vector<int64_t> warrenFloors;
  std::stringstream list(opened[3].str());
  for (std::string f; std::getline(list, f, ',');) warrenFloors.push_back(std::stoll(f));
  if (warrenFloors.empty()) fail("the dungeon opened without floors");
  d.openInstance(opened[1], std::stoll(opened[2]), warrenFloors);
  d.fightFloors = {warrenFloors.begin(), warrenFloors.end()};
  d.waitFor("the Rat King's floor", framesOf(300), [&] { return d.rest().floor == warrenFloors.back(); });
  d.frames(framesOf(1.5));
  d.shot("rat_kings_den");
}

}  // namespace

int worldRoad(Driver& d) {
  return playRoad(d, "world", "eirik",
                  {{"VORTHUNE_DEBUG_HERO", "40:9001,9002:energyMage"}, {"VORTHUNE_DEBUG_BAG", "12391,9191+9"},
                   {"VORTHUNE_DEBUG_GOLD", "100000"}},
                  {{"pickup", pickupLeg},
                   {"wounded", woundedLeg},
                   {"hole", holeLeg},
                   {"scroll", scrollLeg}},
                  "world road ok: pickup, wounded, hole and scroll");
}

}  // namespace solo_road_drive
