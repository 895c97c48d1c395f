// The solo road's stops: Ulf's shop, the goblin's salvage, an NPC's card
// and a new hero, played as a player does.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "drivers/solo_road_stops.h"

namespace solo_road_drive {

// Measured spots given as "x,y;x,y;..." in `variable`, in the order listed.
void readSpots(const char* variable, std::initializer_list<Spot*> spots) {
  const char* given = std::getenv(variable);
  if (!given) return;
  std::stringstream in(given);
  for (Spot* s : spots) {
    char comma = 0, semi = 0;
    in >> s->x >> comma >> s->y;
    in >> semi;
  }
}
ShopSpots ulfShopSpots() {
  ShopSpots out;
  readSpots("VORTHUNE_ROAD_SHOP_SPOTS", {&out.buyTab, &out.sellTab, &out.firstSlot, &out.potionCard, &out.close});
  return out;
}

// ---- Ulf's shop: a tap on him walks the hero over and opens his shop.
// He strolls about his home tile, so each tile of it and its ring is tapped
// in turn until it opens.
CityNpcEntry cityNpc(const std::string& id) {
  for (const CityNpcEntry& n : WorldStoryContent().cityNpcs())
    if (n.id == id) return n;
  fail("no " + id + " in the city");
}

// The answer ids of a "[play] npc dialogue" line, in the window's order.
std::vector<std::string> answersOf(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line.substr(line.find(" answers") + 8));
  for (std::string id; in >> id;) out.push_back(id);
  return out;
}

// Where the first of `wanted` among the answers stands. The window sits in
// the middle of the world's area under the top bar; its answers run down
// about its middle, kDialogueAnswerPitch apart.
// VORTHUNE_ROAD_DIALOGUE="x,middle,pitch" stands in while it is measured.
Spot dialogueAnswerSpot(const std::vector<std::string>& answers, std::initializer_list<const char*> wanted,
                        const std::string& who) {
  int x = kDialogueMiddle.x, middle = kDialogueMiddle.y, pitch = kDialogueAnswerPitch;
  if (const char* v = std::getenv("VORTHUNE_ROAD_DIALOGUE")) std::sscanf(v, "%d,%d,%d", &x, &middle, &pitch);
  for (const char* w : wanted)
    for (size_t i = 0; i < answers.size(); ++i)
      if (answers[i] == w) {
        // The frame grows both ways about the centre: half a pitch a row.
        const int rows = int(answers.size());
        const int last = middle + (rows - 1) * pitch / 2;
        return {x, last - (rows - 1 - int(i)) * pitch};
      }
  fail(who + " offers no way to the service");
}

// Walks to the NPC's approach tile and taps it where the game last logged
// it standing (it strolls about its home tile), a few times, until its card
// (or a giver's quest board) opens; that log line. When the NPC speaks
// first, the first of `wanted` among its answers is tapped and `after` is
// the line waited for.
std::string openNpcCard(Driver& d, const CityNpcEntry& npc, std::initializer_list<const char*> wanted,
                        std::optional<std::regex> after) {
  const size_t walkFrom = d.lines().size();
  if (!d.walkTo(npc.approach.x, npc.approach.y, 0, framesOf(300))) fail("could not walk to " + npc.name);
  // Its last step, and the frame it began on: a step takes half a second,
  // and a tap on the tile it is still walking to misses the figure.
  const std::regex standsAt("\\[frame (\\d+)\\] \\[play\\] npc " + npc.id + " at (\\d+),(\\d+)");
  const auto whereNow = [&] {
    TileXY at = npc.spawn;
    int64_t since = 0;
    std::smatch m;
    for (const std::string& l : d.lines())
      if (std::regex_search(l, m, standsAt)) {
        since = std::stoll(m[1]);
        at = {std::stoll(m[2]), std::stoll(m[3])};
      }
    if (d.frame() - since < framesOf(0.8)) d.frames(framesOf(0.8) - (d.frame() - since));
    return at;
  };
  d.skipRead();
  // A vendor without an errand here opens its shop panel, a giver its board.
  const std::regex cardLine("\\[play\\] (npc card|shop open|quest board|chart open|arena open|marketplace open|occultist open|salvage open) " + npc.id + "( .*)?");
  const std::regex awaited = after ? *after : cardLine;
  const std::regex talkLine("\\[play\\] npc dialogue " + npc.id + " \\S+ answers(( \\S+)*)");
  std::string line;
  bool open = false;
  const auto answer = [&](std::string talk) {
    // The NPC speaks first: its answer that opens the shop or the board
    // hands over to its service.
    d.frames(framesOf(0.5));
    d.shot(npc.id + "_dialogue");
    d.click(dialogueAnswerSpot(answersOf(talk), wanted, npc.name));
    line = d.waitLine(npc.name + "'s answer", awaited, framesOf(5));
    open = true;
  };
  // A click of the walk that lands on the figure walks the hero to the NPC
  // and talks to it, as it does for a player: what opened then is what a
  // tap would open, and a tap into an open dialogue hits one of its answers.
  for (size_t i = walkFrom; i < d.lines().size() && !open; ++i)
    if (!after && std::regex_search(d.lines()[i], cardLine)) line = d.lines()[i], open = true;
    else if (std::regex_search(d.lines()[i], talkLine)) answer(d.lines()[i]);
  if (open) std::cerr << "solo-road: " << npc.name << " answered on the walk there\n";
  for (int tap = 1; tap <= 8 && !open; ++tap) {
    const Rest at = d.rest();
    const TileXY npcAt = whereNow();
    if (std::getenv("VORTHUNE_SHOTS_TAPS")) d.shot("tap_" + npc.id + "_" + std::to_string(tap));
    // The head first, as a player clicks a figure: on one two tiles tall,
    // the tile above the one it stands on. A speech bubble over it may
    // take that click; the next goes to its feet.
    const bool head = tap % 2 == 1 && Driver::npcFigureSize(npc).second >= 32;
    d.clickTile(at.x, at.y, npcAt.x, npcAt.y - (head ? 1 : 0));
    const int64_t until = d.frame() + framesOf(3);
    while (!open && d.frame() < until) {
      d.frames(6);
      open = !after && d.next(cardLine, line);
      if (!open && d.next(talkLine, line)) answer(line);
    }
    if (open) std::cerr << "solo-road: " << npc.name << " answered a click on its " << (head ? "head" : "feet") << "\n";
  }
  if (!open) fail(npc.name + "'s card did not open");
  d.frames(framesOf(1));
  return line;
}

void shopAtUlf(Driver& d, bool sellBack) {
  const ShopSpots spots = ulfShopSpots();
  openNpcCard(d, cityNpc("ulf"));
  std::string line;
  d.shot("ulf_shop");
  // A young hunter comes with what the meadow gave: the Sell pane takes the
  // bag's first row again and again until the purse holds a potion's price,
  // and the Buy pane's potion card buys one.
  const Rest at = d.rest();
  int64_t gold = at.gold;
  const std::regex soldLine(R"(\[play\] shop sold item \d+ gold (\d+))");
  d.click(spots.sellTab);
  d.frames(framesOf(1));
  bool shotSell = false;
  for (int sale = 0; sale < 30 && gold < kUlfCheapestGood; ++sale) {
    if (!shotSell) {
      d.shot("ulf_sell_pane");
      shotSell = true;
    }
    d.click(spots.firstSlot);
    const int64_t until = d.frame() + framesOf(3);
    bool sold = false;
    while (d.frame() < until && !(sold = d.next(soldLine, line))) d.frames(6);
    if (!sold) break;
    std::smatch m;
    if (std::regex_search(line, m, soldLine)) gold += std::stoll(m[1]);
    std::cout << line << std::endl;
    d.frames(framesOf(0.3));
  }
  d.shot("ulf_sold");
  d.click(spots.buyTab);
  d.frames(framesOf(1));
  if (gold < kUlfCheapestGood) {
    // What the meadow gave was not worth a potion: the Buy pane says so.
    std::cout << "Ulf: " << gold << " gold buys nothing yet" << std::endl;
    d.click(spots.potionCard);
    d.frames(framesOf(1));
    d.shot("ulf_short");
    d.click(spots.close);
    d.frames(framesOf(1));
    return;
  }
  d.frames(framesOf(1));
  d.click(spots.potionCard);
  const std::string bought =
      d.waitLine("Ulf's answer", std::regex(R"(\[play\] shop (bought item \d+|refused \w+))"), framesOf(30));
  std::cout << bought << std::endl;
  if (bought.find("bought") == std::string::npos) fail("Ulf refused the purchase: " + bought);
  d.frames(framesOf(1));
  d.shot("ulf_bought");
  if (sellBack) {
    // A hunter with nothing else to sell sells the potion back, for less.
    d.click(spots.sellTab);
    d.frames(framesOf(1));
    d.click(spots.firstSlot);
    const std::string sold = d.waitLine("Ulf's payment for the potion", soldLine, framesOf(10));
    std::cout << sold << std::endl;
    d.frames(framesOf(1));
    d.shot("ulf_sold_back");
  }
  d.click(spots.close);
  d.frames(framesOf(1));
}

SalvageSpots goblinSpots() {
  SalvageSpots out;
  readSpots("VORTHUNE_ROAD_SALVAGE_SPOTS", {&out.markAll, &out.go, &out.collect, &out.close, &out.weapon});
  return out;
}

// ---- the Greedy Goblin: a tap on him opens his salvage panel, with the
// bag and the gear beside it. A tap on the gear's weapon takes the starting
// bow off into the bag (once the wait for a second tap is over); Mark all
// selects it and the goblin pays gold and a gem for it.
void salvageAtGoblin(Driver& d) {
  const SalvageSpots spots = goblinSpots();
  openNpcCard(d, cityNpc("salvage_goblin"));
  d.shot("goblin_salvage");
  const Rest before = d.rest();
  d.click(spots.weapon);
  d.frames(framesOf(1));
  d.click(spots.markAll);
  d.frames(framesOf(0.5));
  d.shot("goblin_marked");
  d.click(spots.go);
  const std::regex answered(R"(\[play\] salvage (took|refused) item \d+ x\d+ gold \d+)");
  std::string line;
  int took = 0, refused = 0;
  for (const int64_t until = d.frame() + framesOf(10); d.frame() < until && took + refused == 0;) {
    d.frames(6);
    while (d.next(answered, line)) {
      std::cout << line << std::endl;
      (line.find(" took ") != std::string::npos ? took : refused)++;
    }
  }
  d.frames(framesOf(1));
  d.shot("goblin_salvaged");
  if (took == 0) fail(refused ? "the goblin refused the bow" : "the goblin never answered");
  // The summary lists each item it took, a row each, and grows both ways
  // about the centre: its Collect sits half a row lower for each past the
  // first (a hunter that came from the town's crafts sells three).
  d.click({spots.collect.x, spots.collect.y + (took - 1) * kSalvageRowPitch / 2});
  d.frames(framesOf(1));
  d.shot("goblin_collected");
  // Its close, when Collect left it open; a tap on the ground otherwise,
  // which the next walk overrides.
  d.click(spots.close);
  d.frames(framesOf(1));
  const Rest after = d.rest();
  std::cout << "salvaged at the goblin: gold " << before.gold << " -> " << after.gold << ", bag rows "
            << before.items << " -> " << after.items << std::endl;
  if (after.gold <= before.gold) fail("the salvage paid no gold");
}

// From the welcome page to a new hunter of the mainland at rest on the
// Heights; `shots` pictures each page on the way.
void say(Driver& d, const std::string& text) {
  d.key("Return");
  d.frames(framesOf(0.3));
  d.type(text);
  d.frames(framesOf(0.2));
  d.key("Return");
}

void newHero(Driver& d, const std::string& name, bool shots, int64_t floor) {
  if (shots) d.shot("welcome");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kCreateButton);
  d.frames(framesOf(2));
  d.click(kNameField);
  d.type(name);
  d.frames(framesOf(0.5));
  if (shots) d.shot("create");
  d.click(kCreateSubmit);
  d.frames(framesOf(3));
  d.click(kMainlandCard);
  d.frames(framesOf(0.8));
  if (shots) d.shot("residency");
  d.click(kResidencyConfirm);
  d.waitFor("the hero at rest on floor " + std::to_string(floor), framesOf(300),
            [&] { return d.rest().floor == floor; });
  d.frames(framesOf(2));
}

// Hunts on floor `floor` about `ground` until `done` holds, the way a
// player does: Space targets the nearest monster and the bow shoots it
// until it falls; after each kill Space picks the next, so the monsters
// fall one at a time. With nothing in range for a while the hero walks the
// ground's other end. The hunter is meant to outmatch its ground (a start
// through VORTHUNE_DEBUG_HERO): a fall, or `frameLimit` frames without
// `done`, fails the road with `progress()`'s account of how far it got.
void huntUntil(Driver& d, const std::string& what, int64_t floor, std::initializer_list<TileXY> ground,
               int64_t frameLimit, const std::function<bool()>& done, const std::function<std::string()>& progress) {
  const std::vector<TileXY> spots(ground);
  size_t spot = 0;
  const auto walkOn = [&] {
    const TileXY to = spots[spot];
    spot = (spot + 1) % spots.size();
    if (!d.walkTo(to.x, to.y, 1, framesOf(60)))
      fail("could not walk to the hunting ground at " + std::to_string(to.x) + "," + std::to_string(to.y));
  };
  const int64_t began = d.frame(), until = began + frameLimit;
  size_t kills = d.countLines("[play] kill entity");
  int64_t pressed = -framesOf(3600);
  walkOn();
  while (!done()) {
    if (!d._program->alive()) fail("the program ended in the hunt for " + what + " (" + progress() + ")");
    if (d.frame() >= until) {
      d.shot("hunt_timeout");
      fail("the hunt for " + what + " ran past its limit of " + std::to_string(frameLimit) + " frames (" +
           std::to_string(d.frame() - began) + " since it began, " + progress() + ")");
    }
    const Rest at = d.rest();
    if (at.hp <= 0 || at.floor != floor) {
      d.shot("hunt_fallen");
      fail("the hunter fell or left floor " + std::to_string(floor) + " in the hunt for " + what + " (" +
           progress() + ")");
    }
    d.tend();
    const auto off = [&](const TileXY& t) { return std::max(std::abs(at.x - t.x), std::abs(at.y - t.y)); };
    if (std::min(off(spots.front()), off(spots.back())) > 6) {
      std::cerr << "solo-road: the hunter is off its ground at " << at.x << "," << at.y << "; back to it\n";
      walkOn();
      pressed = -framesOf(3600);
      continue;
    }
    const size_t now = d.countLines("[play] kill entity");
    if (now != kills) kills = now, pressed = -framesOf(3600);
    if (d.frame() - pressed > framesOf(8)) {
      // A second Space before the target fell would switch targets; this
      // long without a kill means nothing was in range.
      if (pressed >= 0) walkOn();
      // A kill on that walk is no reason for a second Space.
      kills = d.countLines("[play] kill entity");
      run("xdotool keyup w a s d");
      d.key("space");
      pressed = d.frame();
    }
    d.heal();
    d.frames(12);
  }
}

void boltFight(Driver& d, const std::string& what, int64_t frameLimit, const std::function<bool()>& done) {
  const int64_t until = d.frame() + frameLimit, floor = d.rest().floor;
  const size_t before = d.countLines("[play] kill entity");
  size_t kills = before;
  int64_t pressed = -framesOf(3600), bolted = -framesOf(3600);
  while (!done()) {
    if (!d._program->alive()) fail("the program ended in the fight with " + what);
    const Rest at = d.rest();
    if (d.frame() >= until || at.hp <= 0 || at.floor != floor) {
      d.shot("fight_end");
      fail("the fight with " + what + " did not end (" + std::to_string(d.countLines("[play] kill entity") - before) +
           " kills, hp " + std::to_string(at.hp) + ", floor " + std::to_string(at.floor) + ")");
    }
    d.tend();
    const size_t now = d.countLines("[play] kill entity");
    if (now != kills || d.frame() - pressed > framesOf(20)) {
      kills = now;
      run("xdotool keyup w a s d");
      d.key("space");
      pressed = d.frame();
    }
    d.heal();
    if (d.frame() - bolted >= framesOf(2.2)) {
      d.key("2");
      bolted = d.frame();
    }
    d.frames(12);
  }
}

void playFirstHeroAgain(Driver& d, const std::string& after, const std::string& run, int64_t floor) {
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after " + after);
  d.start(run);
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kFirstCard);
  d.waitFor("the hero at rest on floor " + std::to_string(floor), framesOf(300), [&] { return d.rest().floor == floor; });
  d.frames(framesOf(2));
}

void toVyreWatch(Driver& d) {
  if (d.rest().floor == 100) return;
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(1.5));
}

void toCellars(Driver& d) {
  if (d.rest().floor == -1) return;
  toVyreWatch(d);
  if (!d.walkTo(130, 101, 0, framesOf(300))) fail("could not walk to the cellar stair");
  d.waitFor("the cellars", framesOf(300), [&] { return d.rest().floor == -1; });
  d.frames(framesOf(1.5));
}

std::string echoed(const std::string& line) {
  std::cout << line << std::endl;
  return line;
}

std::string lineSince(Driver& d, size_t from, const std::string& what, const std::regex& re, int64_t frames) {
  std::string found;
  d.waitFor(what, frames, [&] {
    for (size_t i = from; i < d.lines().size() && found.empty(); ++i)
      if (std::regex_search(d.lines()[i], re)) found = d.lines()[i];
    return !found.empty();
  });
  return echoed(found);
}

void stairTo(Driver& d, int64_t floor, const std::string& name) {
  if (d.rest().floor == floor) return;
  const auto stair = d.stairTo(d.rest().floor, [&](const DungeonStair& s) { return s.toFloor == floor; });
  if (!stair) fail("no stair to " + name + " from floor " + std::to_string(d.rest().floor));
  if (!d.walkTo(stair->x, stair->y, 0, framesOf(400))) fail("could not walk to the stair to " + name);
  d.waitFor(name, framesOf(300), [&] { return d.rest().floor == floor; });
  d.frames(framesOf(1.5));
}

void toHeights(Driver& d) { stairTo(d, 101, "the Heights"); }

int playRoad(Driver& d, const std::string& run, const std::string& hero,
             std::initializer_list<std::pair<const char*, std::string>> debug, std::initializer_list<Leg> legs,
             const std::string& done) {
  legsAfter.clear();
  for (const Leg& leg : legs) legsAfter.push_back(leg.name);
  // The start and the new hero count as the first leg's.
  currentLeg = legsAfter.front();
  legsAfter.erase(legsAfter.begin());
  // The legs check the world's answers, not its look: the colour grade and
  // bloom (the solo and world roads keep them on) are off, and with them
  // nearly half of each frame the sanitized program draws.
  setRoadPreference("ui_lighting_color_grade_v1", false);
  for (const auto& [name, value] : debug) ::setenv(name, value.c_str(), 1);
  d.start(run);
  for (const auto& [name, value] : debug) ::unsetenv(name);
  newHero(d, hero, false);
  for (const Leg& leg : legs) {
    currentLeg = leg.name;
    if (legs.size() > 1) shotPrefix = std::string(leg.name) + "_";
    if (!legsAfter.empty() && legsAfter.front() == leg.name) legsAfter.erase(legsAfter.begin());
    std::cout << "[" << d.elapsed() << "] leg " << leg.name << ": begins" << std::endl;
    leg.play(d);
    if (legsAfter.empty()) {
      // The last leg ends with a clean exit.
      d.close();
      if (d._program->wait(60) != 0) fail(std::string("the program did not end cleanly after the ") + leg.name);
    }
    std::cout << "[" << d.elapsed() << "] leg " << leg.name << ": PASS" << std::endl;
  }
  currentLeg.clear();
  std::cout << done << std::endl;
  return 0;
}

// A button's place in the window: VORTHUNE_SHOTS_<name>="x,y" stands in
// for the measured one while a changed panel is measured again.
// The last log line that holds `text` (empty: none).
std::string lastLineWith(Driver& d, const std::string& text) {
  const auto& all = d.lines();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->find(text) != std::string::npos) return *it;
  return {};
}

Spot shotSpot(const char* name, int fallbackX, int fallbackY) {
  Spot s{fallbackX, fallbackY};
  if (const char* v = std::getenv((std::string("VORTHUNE_SHOTS_") + name).c_str())) std::sscanf(v, "%d,%d", &s.x, &s.y);
  return s;
}

}  // namespace solo_road_drive
