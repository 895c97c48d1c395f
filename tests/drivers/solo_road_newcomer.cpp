// A newcomer's second half hour in the real window, as legs of a road on a
// hunter at the Heights' rats (screenshots <leg>_*): two Health Potions
// drunk on R in one fight, each told by the world's heal; the worn quiver
// taken off by a tap in the docked gear and the bow's "Out of arrows", then
// put back on from the bag and shot empty, and "Out of arrows" again; the
// rule the bag panel states ("Click to use / equip, double-click for
// details"): a double click on a sword in the docked backpack opens its
// card and puts nothing on, then a single click does; the second sword the
// same way, and the world's hits of the left hand's blow and the right
// one's; and a walk set going from the world map to the rat hunt's pin in
// the meadow that a rat's bite breaks off ("Under attack: the walk
// stopped"). The hunter carries kNewcomerBag, a quiver of kNewcomerQuiver
// arrows and the hunt.
#include "components/game/player/character.h"
#include "drivers/solo_road_stops.h"

namespace solo_road_drive {
namespace {

constexpr int64_t kHealthPotion = 289;
constexpr int64_t kShortSword = 8700;
constexpr int64_t kArrow = 436;

// The docked backpack's cell `i` (four to a row) and the docked gear's
// quiver in the 1280x720 window; the docked minimap's corner button, which
// opens the world map.
Spot gearQuiver() { return shotSpot("GEAR_QUIVER", 1243, 546); }
Spot dockedFullMap() { return shotSpot("DOCKED_FULL_MAP", 1187, 115); }

// Waits for the hands' gear the world reports next and returns its line.
std::string nextGear(Driver& d, size_t before, const std::string& what) {
  d.waitFor(what, framesOf(3), [&] { return d.countLines("[play] gear hands") > before; });
  return lastLineWith(d, "[play] gear hands");
}

// The cell of the first `classId` in the bag of a gear line.
int bagCellOf(const std::string& gearLine, int64_t classId) {
  const size_t at = gearLine.find(" bag ");
  if (at == std::string::npos) fail("no bag in the gear line: " + gearLine);
  std::stringstream bag(gearLine.substr(at + 5));
  int i = 0;
  for (std::string c; std::getline(bag, c, ','); ++i)
    if (!c.empty() && std::stoll(c) == classId) return i;
  fail("no " + std::to_string(classId) + " in the bag: " + gearLine);
}

bool told(Driver& d, size_t before, const std::string& banner) {
  return d.countLines("[play] banner " + banner) > before;
}

}  // namespace

void potionLeg(Driver& d) {
  toHeights(d);
  if (!d.walkTo(112, 102, 1, framesOf(120))) fail("could not walk to the rats' meadow");
  // Space: the nearest rat; the bow shoots it and it bites back.
  d.key("space");
  const std::string drunkLine = "[play] potion " + std::to_string(kHealthPotion);
  for (int drink = 1; drink <= 2; ++drink) {
    const std::string n = std::to_string(drink);
    int64_t pressed = d.frame();
    // Bitten down to four fifths, so the heal shows.
    d.waitFor("bites before potion " + n, framesOf(90), [&] {
      const Rest r = d.rest();
      if (r.hp * 5 <= r.maxHp * 4) return true;
      if (d.frame() - pressed > framesOf(15)) d.key("space"), pressed = d.frame();
      return false;
    });
    const Rest hurt = d.rest();
    const size_t before = d.countLines(drunkLine);
    d.key("r");
    d.waitFor("potion " + n + " drunk", framesOf(3), [&] { return d.countLines(drunkLine) > before; });
    std::smatch m;
    const std::string line = lastLineWith(d, drunkLine);
    if (!std::regex_search(line, m, std::regex(R"(hp (\d+))")) || std::stoll(m[1]) <= hurt.hp)
      fail("potion " + n + " healed nothing: " + line + " after " + std::to_string(hurt.hp) + " hp");
    std::cout << "potion " << n << ": hp " << hurt.hp << " -> " << m[1] << " of " << hurt.maxHp << std::endl;
    d.frames(framesOf(0.3));
    d.shot("potion_" + n);
    // The potions' shared cooldown.
    d.frames(framesOf(2.1));
  }
}

void quiverLeg(Driver& d) {
  const size_t gear = d.countLines("[play] gear hands");
  const size_t before = d.countLines("[play] banner " + std::string(kOutOfArrowsText));
  // A tap on the worn quiver takes it off into the bag.
  d.click(gearQuiver());
  const std::string off = nextGear(d, gear, "the quiver taken off");
  if (off.find("quiver 0") == std::string::npos) fail("the quiver is still worn: " + off);
  d.key("space");
  d.waitFor("\"Out of arrows\"", framesOf(3), [&] { return told(d, before, std::string(kOutOfArrowsText)); });
  d.frames(framesOf(0.2));
  d.shot("out_of_arrows");
  // A click on the arrows in the bag puts them back on; shot at the rats
  // down to the last, the quiver empties (each shot is a word of the gear)
  // and the bow says so.
  const size_t back = d.countLines("[play] gear hands");
  d.click(dockedBagCell(bagCellOf(off, kArrow)));
  const std::string on = nextGear(d, back, "the quiver back on");
  if (on.find("quiver " + std::to_string(kArrow) + " ") == std::string::npos) fail("the arrows are not worn: " + on);
  const size_t said = d.countLines("[play] banner " + std::string(kOutOfArrowsText));
  const size_t shots = d.countLines("[play] gear hands");
  d.key("space");
  int64_t pressed = d.frame();
  d.waitFor("the quiver shot empty", framesOf(200), [&] {
    if (lastLineWith(d, "[play] gear hands").find(" quiver 0 ") != std::string::npos) return true;
    d.heal();
    // A rat felled or out of reach: Space takes the next.
    if (d.frame() - pressed > framesOf(6)) d.key("space"), pressed = d.frame();
    return false;
  });
  std::cout << "quiver: " << d.countLines("[play] gear hands") - shots << " arrows shot to the last" << std::endl;
  d.waitFor("\"Out of arrows\" after the last arrow", framesOf(3),
            [&] { return told(d, said, std::string(kOutOfArrowsText)); });
  d.frames(framesOf(0.2));
  d.shot("quiver_empty");
}

void bagLeg(Driver& d) {
  // The bag panel (I) states the rule both grids follow.
  d.key("i");
  d.frames(framesOf(0.8));
  d.shot("bag_panel_rule");
  d.key("i");
  d.frames(framesOf(0.5));
  // A double click on a sword opens its card over the screen and puts
  // nothing on; Escape closes the card.
  const size_t gear = d.countLines("[play] gear hands");
  const int cell = bagCellOf(lastLineWith(d, "[play] gear hands"), kShortSword);
  const size_t cards = d.countLines("[play] item card " + std::to_string(kShortSword));
  d.doubleClick(dockedBagCell(cell));
  d.waitFor("the sword's card", framesOf(1),
            [&] { return d.countLines("[play] item card " + std::to_string(kShortSword)) > cards; });
  d.frames(framesOf(0.5));
  d.shot("double_click_card");
  if (d.countLines("[play] gear hands") != gear) fail("a double click on the sword in the bag put it on");
  d.key("Escape");
  d.frames(framesOf(0.5));
  d.shot("card_closed");
  // A single click puts it on.
  d.click(dockedBagCell(cell));
  const std::string on = nextGear(d, gear, "the sword in hand");
  if (on.find("hands " + std::to_string(kShortSword) + ",") == std::string::npos) fail("no sword in hand: " + on);
  d.frames(framesOf(0.3));
  d.shot("click_equipped");
}

void dualWieldLeg(Driver& d) {
  const size_t gear = d.countLines("[play] gear hands");
  const std::string sword = std::to_string(kShortSword);
  // The bag closes up behind what was put on: the second sword is where
  // the world's last word on the gear puts it.
  d.click(dockedBagCell(bagCellOf(lastLineWith(d, "[play] gear hands"), kShortSword)));
  const std::string both = nextGear(d, gear, "the second sword in hand");
  if (both.find("hands " + sword + "," + sword) == std::string::npos) fail("not a sword in each hand: " + both);
  // The hands whose swing the world answered with a hit on its target, in
  // order: "L" for the left, "R" for the right.
  const size_t from = d.lines().size();
  auto handsThatHit = [&] {
    static const std::regex swing(R"(\[play\] attack entity (\d+) kind (\S+))"),
        hit(R"(\[play\] hit entity (\d+) damage (\d+))");
    std::string order, pending, entity;
    const auto& all = d.lines();
    for (size_t i = from; i < all.size(); ++i) {
      const std::string& l = all[i];
      std::smatch m;
      if (l.find("[play] attack entity") != std::string::npos && std::regex_search(l, m, swing)) {
        pending = m[2] == "melee_left" ? "L" : m[2] == "melee_right" ? "R" : "";
        entity = m[1];
      } else if (!pending.empty() && l.find("[play] hit entity") != std::string::npos && std::regex_search(l, m, hit) &&
                 m[1] == entity && std::stoll(m[2]) > 0) {
        order += pending;
        pending.clear();
      }
    }
    return order;
  };
  // The rats bite beside the hero: Space takes the nearest and each swing
  // is both hands'. One that keeps off is met a few steps east.
  d.key("space");
  int64_t pressed = d.frame();
  int steps = 0;
  d.waitFor("a hit of each hand", framesOf(40), [&] {
    const std::string hits = handsThatHit();
    if (hits.find('L') != std::string::npos && hits.find('R') != std::string::npos) return true;
    d.heal();
    if (d.frame() - pressed > framesOf(8)) {
      const Rest at = d.rest();
      if (steps++ < 4) d.tapToward(at.x, at.y, at.x + 1, at.y);
      d.key("space");
      pressed = d.frame();
    }
    return false;
  });
  // The right hand follows the left a fifth of a second later.
  std::string order;
  for (size_t i = from; i < d.lines().size(); ++i)
    if (d.lines()[i].find("kind melee_left") != std::string::npos) order += "L";
    else if (d.lines()[i].find("kind melee_right") != std::string::npos) order += "R";
  std::cout << "dual wield: swings " << order << ", hits " << handsThatHit() << std::endl;
  if (order.find("LR") == std::string::npos) fail("no left blow followed by a right one: " + order);
  d.shot("dual_wield");
}

void mapWalkLeg(Driver& d) {
  // Back west of the meadow; what was stirred follows.
  if (!d.walkTo(105, 103, 1, framesOf(120))) fail("could not walk back from the meadow");
  const std::shared_ptr<MapLayer> ground = d.obstacles(101);
  const std::string brokenOff = "[play] banner " + std::string(kWalkBrokenOffBanner);
  // Whether the world map is open, by the last word of it in the log.
  auto mapOpen = [&] { return lastLineWith(d, "[play] world map ").find("[play] world map open") != std::string::npos; };
  auto openMap = [&] {
    if (mapOpen()) return;
    d.click(dockedFullMap());
    d.waitFor("the world map", framesOf(1), mapOpen);
    d.frames(framesOf(0.3));
  };
  // The map's frame, from a first tap anywhere on it; the walk it set going
  // is ended by a step.
  openMap();
  const size_t taps = d.countLines("[play] map tap");
  d.click({640, 420});
  d.waitFor("the map's answer to a tap", framesOf(2), [&] { return d.countLines("[play] map tap") > taps; });
  std::smatch m;
  const std::string tap = lastLineWith(d, "[play] map tap");
  if (!std::regex_search(tap, m, std::regex(R"(at ([-\d.]+),([-\d.]+) local ([-\d.]+),([-\d.]+) of ([\d.]+)x([\d.]+))")))
    fail("no frame in the map's tap line: " + tap);
  const double left = std::stod(m[1]) - std::stod(m[3]), top = std::stod(m[2]) - std::stod(m[4]);
  const double cellX = std::stod(m[5]) / double(ground->width()), cellY = std::stod(m[6]) / double(ground->height());
  // A bite on that walk closes the map itself; Escape would open the
  // settings then.
  if (mapOpen()) d.key("Escape");
  {
    const Rest at = d.rest();
    d.tapToward(at.x, at.y, at.x - 1, at.y);
    d.frames(framesOf(1));
  }
  auto spotOf = [&](TileXY t) {
    return Spot{int(left + (double(t.x) + 0.5) * cellX), int(top + (double(t.y) + 0.5) * cellY)};
  };
  auto openNear = [&](int64_t x, int64_t y) {
    for (int64_t dx = 0; dx <= 4; ++dx)
      for (int64_t dy = 0; dy <= 2; ++dy)
        if (ground->inBounds(x + dx, y + dy) && ground->isWalkable(x + dx, y + dy)) return TileXY{x + dx, y + dy};
    fail("no open tile near " + std::to_string(x) + "," + std::to_string(y));
  };
  // The rat hunt's pin, where the map draws it (the hero carries the hunt).
  std::smatch pinAt;
  const std::string pinLine = lastLineWith(d, "[play] map pin first_blood_rats ");
  if (!std::regex_search(pinLine, pinAt, std::regex(R"(at (\d+),(\d+))"))) fail("no pin of the rat hunt on the map");
  const TileXY pin{std::stoll(pinAt[1]), std::stoll(pinAt[2])};
  // To the pin and back: the rats are slower than a walking hero, so a walk
  // that leaves them behind arrives, they gather round it, and the next walk
  // starts among them; one of them bites it on its way. Only a walk to the
  // pin counts.
  const TileXY ends[] = {pin, openNear(104, 102)};
  std::optional<TileXY> broken;
  for (int attempt = 0; attempt < 8 && !broken; ++attempt) {
    const TileXY goal = ends[attempt % 2];
    const size_t before = d.countLines(brokenOff);
    openMap();
    if (attempt == 0) d.shot("map_open");
    d.click(spotOf(goal));
    std::cout << "map walk " << attempt + 1 << " from " << d.rest().x << "," << d.rest().y << ": "
              << lastLineWith(d, "[play] map tap") << std::endl;
    const int64_t until = d.frame() + framesOf(40);
    while (d.frame() < until) {
      d.tend();
      d.heal();
      if (d.countLines(brokenOff) > before) {
        if (attempt % 2 == 0) broken = goal;
        break;
      }
      const Rest r = d.rest();
      if (std::max(std::abs(r.x - goal.x), std::abs(r.y - goal.y)) <= 1) break;
      d.frames(6);
    }
    if (broken) break;
    // Arrived: the pack comes up and bites (the map gives way to that too).
    const int64_t hp = d.rest().hp;
    const int64_t gather = d.frame() + framesOf(12);
    while (d.frame() < gather && d.rest().hp >= hp) d.frames(6);
  }
  if (!broken) fail("no walk from the map to the rat hunt's pin was broken off by a bite in four");
  d.frames(framesOf(1));
  d.shot("walk_stopped");
  const Rest stopped = d.rest();
  std::cout << "map walk stopped at " << stopped.x << "," << stopped.y << " toward " << broken->x << ","
            << broken->y << std::endl;
  if (mapOpen()) fail("the map still covers the fight");
  if (std::max(std::abs(stopped.x - broken->x), std::abs(stopped.y - broken->y)) <= 1)
    fail("the walk went on to its end");
  // A click in the world walks the hero out of the pack.
  if (!d.walkTo(106, 103, 1, framesOf(120))) fail("could not walk out of the meadow");
  d.frames(framesOf(0.5));
  if (d.rest().hp <= 0) fail("the hero fell in the meadow");
}

int newcomerShots(Driver& d) {
  return playRoad(d, "newcomer", "nerys",
                  {{"VORTHUNE_DEBUG_BAG", kNewcomerBag},
                   {"VORTHUNE_DEBUG_QUIVER", kNewcomerQuiver},
                   {"VORTHUNE_DEBUG_QUESTS", kNewcomerQuests}},
                  {{"potions", potionLeg},
                   {"quiver", quiverLeg},
                   {"bag", bagLeg},
                   {"dual_wield", dualWieldLeg},
                   {"map_walk", mapWalkLeg}},
                  "newcomer shots ok");
}

}  // namespace solo_road_drive
