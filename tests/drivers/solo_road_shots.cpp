// The solo road's picture modes (quests, forge, arena, glow, leap, ambient,
// snow, haunts, stash, market, reset): each plays its own starts in the real window.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "drivers/solo_road_stops.h"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace solo_road_drive {

// The rat hunt taken at Zezavu, played out: down to the Heights, five Rat
// Scavengers shot in the east meadow (each counted on the log), back up
// to her, and the task handed in on her board. The reward is the authored
// one, to the coin and the potion, and its card is pictured.
void huntRats(Driver& d) {
  const QuestBalanceEntry* quest = QuestCatalog::questById("first_blood_rats");
  if (!quest) fail("the catalogue holds no rat hunt");
  const auto toHeights = d.stairTo(100, [](const DungeonStair& s) { return s.toFloor == 101; });
  if (!toHeights) fail("no stair from Vyre Watch to the Heights");
  if (!d.walkTo(toHeights->x, toHeights->y, 0, framesOf(120))) fail("could not walk to the stair to the Heights");
  d.waitFor("the Heights", framesOf(60), [&] { return d.rest().floor == 101; });
  d.frames(framesOf(1.5));
  d.skipRead();
  const std::regex counted(R"(\[play\] quest progress first_blood_rats (\d+)/(\d+))");
  int64_t killed = 0;
  std::string line;
  // A level-40 archer fells a rat with an arrow or two: the five take well
  // under a minute of the game's time, the limit only catches a hunt that
  // stalls (no rat in reach, a counter that does not move).
  huntUntil(
      d, "five rats", 101, {{118, 102}, {quest->mapMarkers.at(0).tileX, quest->mapMarkers.at(0).tileY}},
      framesOf(150),
      [&] {
        while (d.next(counted, line)) {
          std::smatch m;
          std::regex_search(line, m, counted);
          std::cout << line << std::endl;
          if (std::stoll(m[1]) != killed + 1 || std::stoll(m[2]) != quest->count)
            fail("the rat hunt counted " + line.substr(line.find("[play]")) + " after " + std::to_string(killed));
          killed = std::stoll(m[1]);
          if (killed == 1) d.shot("rats_first");
        }
        return killed == quest->count;
      },
      [&] { return std::to_string(killed) + " of " + std::to_string(quest->count) + " rats counted"; });
  d.frames(framesOf(1));
  d.shot("rats_done");
  if (!d.walkTo(80, 116, 0, framesOf(120))) fail("could not walk back to the stair to Vyre Watch");
  d.waitFor("Vyre Watch again", framesOf(60), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(1.5));
  openNpcCard(d, cityNpc("zezavu"));
  // The task stands where it was taken, its Cancel now its hand-in.
  d.click(shotSpot("TASKS", 326, 164));
  d.frames(framesOf(1));
  d.shot("rats_ready");
  const Rest before = d.rest();
  d.skipRead();
  d.click(shotSpot("TURNIN2", 640, 431));
  const std::regex paid(R"(\[play\] quest reward first_blood_rats exp (\d+) gold (\d+))");
  const std::string reward = d.waitLine("the rat hunt's reward", paid, framesOf(30));
  std::cout << reward << std::endl;
  std::smatch m;
  std::regex_search(reward, m, paid);
  if (std::stoll(m[1]) != quest->rewardExperience || std::stoll(m[2]) != quest->rewardGold)
    fail("the rat hunt paid " + reward.substr(reward.find("exp")) + ", not its authored reward");
  // The rest line after the reward: the gold and the potions in the bag.
  int64_t stacked = 0;
  for (const QuestRewardStack& s : quest->rewardStacks) stacked += s.count;
  d.waitFor("the reward in the bag", framesOf(30), [&] {
    const Rest r = d.rest();
    return r.gold != before.gold || r.items != before.items;
  });
  const Rest after = d.rest();
  if (after.gold != before.gold + quest->rewardGold || after.items != before.items + stacked)
    fail("after the reward the hunter holds " + std::to_string(after.gold) + " gold and " +
         std::to_string(after.items) + " items, from " + std::to_string(before.gold) + " and " +
         std::to_string(before.items));
  // The reward's card holds the screen until Enter; tend pictures it.
  d.waitFor("the rat hunt's card", framesOf(10),
            [&] { return d.countLines("[play] card quest first_blood_rats") > 0; });
  d.tend();
  d.frames(framesOf(1));
  d.shot("rats_handed_in");
  d.click(shotSpot("BOARDCLOSE", 960, 120));
  d.frames(framesOf(1));
}

// The errand of the square in pictures: Zezavu's board, the quests taken
// (the rat hunt's counter on the HUD, its pin on the minimap), the five
// rats hunted and handed in for their card, her directions, the word passed
// to Ulf, the quest handed in, and the Story tab after it; then the
// chronicle, the warp points, the world map, Captain Brann's chart and the
// Zorer Iziru panel, each from its control. Each step waits for the world's
// answer in the log, so a button that missed fails the run. It ends in
// Vyre Watch, where the masters leg (solo_road_masters.cpp) takes the
// cellar stair on the same hero.
void questLeg(Driver& d) {
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(1.5));
  const auto talkTo = [&](const std::string& id) {
    const std::string line = openNpcCard(d, cityNpc(id));
    std::cout << line << std::endl;
    return line;
  };
  const auto at = shotSpot;
  const auto expectLine = [&](const std::string& what, const std::string& pattern) {
    const std::string line = d.waitLine(what, std::regex(pattern), framesOf(30));
    std::cout << line << std::endl;
    return line;
  };
  // A button, the world's answer to it in the log, a moment to draw, a picture.
  const auto press = [&](Spot spot, const std::string& what, const std::string& answer, double settle,
                         const std::string& picture) {
    d.click(spot);
    expectLine(what, answer);
    d.frames(framesOf(settle));
    if (!picture.empty()) d.shot(picture);
  };
  // Her "What work is there?" opens her board on its Quests pane; the
  // log line lists both panes.
  const std::string first = talkTo("zezavu");
  if (first.find(" quests meet_ulf") == std::string::npos || first.find("first_blood_rats") == std::string::npos)
    fail("Zezavu's board lists other quests: " + first);
  d.frames(framesOf(1));
  d.shot("zezavu_board");
  // The board stands between the side panes under the top bar, narrow
  // there: each card's Accept runs under it, the tabs above the list.
  press(at("ACCEPT", 640, 398), "meet_ulf accepted", R"(\[play\] quest accepted meet_ulf)", 1, "zezavu_board_taken");
  d.click(at("TASKS", 326, 164));
  d.frames(framesOf(1));
  d.shot("zezavu_tasks");
  press(at("ACCEPT2", 640, 431), "first_blood_rats accepted", R"(\[play\] quest accepted first_blood_rats)", 1.5,
        "quests_taken");
  d.click(at("BOARDCLOSE", 960, 120));
  d.frames(framesOf(1));
  // The rat hunt's counter chip on the HUD and its pin on the minimap.
  d.shot("rats_chip_pin");
  // Her directions: she speaks first again, now with "Where do I go?".
  const std::string way = openNpcCard(d, cityNpc("zezavu"), {"where"},
                                      std::regex(R"(\[play\] npc dialogue zezavu where:0 answers.*)"));
  std::cout << way << std::endl;
  d.frames(framesOf(1));
  d.shot("directions");
  d.click(dialogueAnswerSpot(answersOf(way), {"more"}, "Zezavu"));
  const std::string more =
      expectLine("the way to the second quest", R"(\[play\] npc dialogue zezavu where:1 answers.*)");
  d.frames(framesOf(1));
  d.shot("directions_more");
  d.click(dialogueAnswerSpot(answersOf(more), {"thanks"}, "Zezavu"));
  d.frames(framesOf(1));
  // The hunt while the Heights are a short walk away (her directions name
  // the rats only while the hunt is open).
  huntRats(d);
  talkTo("ulf");
  d.shot("ulf_card");
  // His card (his shop beneath) runs from the top: the one row of words,
  // then the same row handing the quest in, then Close alone above the goods.
  press(at("SAY", 1050, 97), "the word for Ulf", R"(\[play\] quest progress meet_ulf 1/1)", 1.5, "word_passed");
  press(at("TURNIN", 1050, 97), "meet_ulf handed in at Ulf", R"(\[play\] quest reward meet_ulf exp \d+ gold \d+)", 2,
        "handed_in");
  // The reward's card over his: continued first.
  d.tend();
  d.click(at("CLOSE", kUlfCardClose.x, kUlfCardClose.y));
  d.frames(framesOf(1));
  // A key or a tap, a moment to draw, a picture.
  const auto keyShot = [&](const std::string& k, double settle, const std::string& picture) {
    d.key(k);
    d.frames(framesOf(settle));
    d.shot(picture);
  };
  const auto tapShot = [&](Spot spot, double settle, const std::string& picture) {
    d.click(spot);
    d.frames(framesOf(settle));
    d.shot(picture);
  };
  keyShot("c", 1, "character_panel");
  // The window's frame holds its tab strip: Skills, then Story.
  tapShot(at("SKILLSTAB", 464, 159), 1.5, "skills_tab");
  tapShot(at("STORYTAB", 932, 159), 1.5, "story_tab");
  d.key("c");
  d.frames(framesOf(1));
  // The chronicle on J and the warp points on T, each closed by its key.
  keyShot("j", 1.5, "chronicle");
  d.key("j");
  d.frames(framesOf(1));
  keyShot("t", 1.5, "warp_points");
  d.key("t");
  d.frames(framesOf(1));
  // The HUD with its minimap, then the world map from its corner button,
  // closed by Escape.
  d.shot("hud_minimap");
  tapShot(at("DOCKED_FULL_MAP", 1187, 115), 1.5, "world_map");
  d.key("Escape");
  d.frames(framesOf(1));
  // The players online, from their chip beside the docked pane's minimap.
  tapShot(at("PLAYERS", 1254, 115), 1, "online_players");
  d.click(at("PLAYERS", 1254, 115));
  d.frames(framesOf(1));
  // Captain Brann at the harbour shows his chart.
  const std::string chart = openNpcCard(d, cityNpc("captain_brann"), {"sail"});
  std::cout << chart << std::endl;
  d.frames(framesOf(1.5));
  d.shot("captain_chart");
  d.key("Escape");
  d.frames(framesOf(1));
  // The Zorer Iziru panel from the Events tab of the social card (O) and
  // its row's Open: its HUD chip shows only in the quarter hour before a
  // run, by the wall clock.
  d.key("o");
  d.frames(framesOf(1));
  tapShot(at("EVENTSTAB", 691, 192), 1, "social_events");
  tapShot(at("REIGN_OPEN", 831, 295), 1.5, "zorer_iziru");
  d.key("Escape");
  d.frames(framesOf(1));
}

// A level-40 archer at full health and mana: the rats of the quest leg's
// hunt cannot wear it down, as they did a level-1 hunter, and the bats and
// slimes on the masters leg's way fall to its arrows.
int questShots(Driver& d) {
  return playRoad(d, "quests", "eowyn", {{"VORTHUNE_DEBUG_HERO", "40::archer"}},
                  {{"quests", questLeg}, {"masters", masterLeg}}, "quest shots ok");
}

// The holy forge of Vyre Watch in pictures: the hero walks up to it, Space
// opens the high forge on its Craft tab, its Crucible tab is shown and
// kindled with what it holds (nothing yet, so the flame stays cold);
// then Morwen the Occultist opens her infuse view. Last, the Greedy Goblin
// salvages the starting bow, and Ulf sells a potion for its gold and buys
// it back.
void forgeLeg(Driver& d) {
  toVyreWatch(d);
  if (!d.walkTo(88, 93, 1, framesOf(300))) fail("could not walk to the holy forge");
  d.frames(framesOf(1));
  d.key("space");
  d.frames(framesOf(1.5));
  d.shot("high_forge_craft_tab");
  const auto at = shotSpot;
  d.click(at("CRUCIBLE_TAB", 640, 177));
  d.frames(framesOf(1));
  d.shot("high_forge");
  d.click(at("KINDLE", 884, 517));
  d.frames(framesOf(2));
  d.shot("high_forge_kindled");
  // The Tin Ore dragged from the satchel onto the basin asks how many: four
  // of the six go in; the crucible's stack dragged back onto the satchel
  // asks how many return: one does.
  const auto moveAmount = [&](const std::string& what, Spot from, Spot to, const std::string& dialog,
                              const std::string& typed, const std::string& answer) {
    d.skipRead();
    d.drag(from, to);
    std::cout << d.waitLine(what + "'s amount dialog", std::regex(R"(\[play\] amount dialog )" + dialog), framesOf(5))
              << std::endl;
    d.frames(framesOf(0.5));
    d.shot("high_forge_" + what + "_amount");
    d.type(typed);
    d.key("Return");
    const std::string line =
        d.waitLine(what + "'s answer", std::regex(R"(\[play\] crucible \w+ \d+ x\d+ holds \d+)"), framesOf(5));
    std::cout << line << std::endl;
    if (line.find(answer) == std::string::npos) fail("the crucible's " + what + " moved otherwise: " + line);
    d.frames(framesOf(1));
    d.shot("high_forge_" + what + "_done");
  };
  moveAmount("offer", at("FORGE_ORE", 404, 616), at("FORGE_BASIN", 452, 353), "Offer Tin Ore max 6", "4",
             "crucible offer 10022 x4 holds 4");
  moveAmount("return", at("FORGE_BASIN_ORE", 340, 280), at("FORGE_SATCHEL", 640, 616), "Return Tin Ore max 4", "1",
             "crucible return 10022 x1 holds 3");
  d.key("Escape");
  d.frames(framesOf(1));
  // Morwen beside it binds rites into crafted gear: her infuse view.
  openNpcCard(d, cityNpc("occultist_vyre_watch"));
  d.shot("occultist_infuse");
  d.key("Escape");
  d.frames(framesOf(1));
}

// The hero's bow goes to the goblin for gold (and a gem, when the roll
// gives one); Ulf sells a potion for the gold and buys it back. The bag
// and purse after each.
void goblinLeg(Driver& d) {
  toVyreWatch(d);
  salvageAtGoblin(d);
}
void shopLeg(Driver& d) {
  toVyreWatch(d);
  shopAtUlf(d, true);
  d.key("i");
  d.frames(framesOf(1.5));
  d.shot("bag_and_gold");
  d.key("i");
  d.frames(framesOf(1));
}

int forgeShots(Driver& d) {
  // The vest stands before the ore in the satchel, as in the town road.
  return playRoad(d, "forge", "brokk", {{"VORTHUNE_DEBUG_BAG", "7832," + kForgeOre}},
                  {{"forge", forgeLeg}, {"goblin", goblinLeg}, {"shop", shopLeg}},
                  "solo road ok to the holy forge, the goblin and Ulf");
}

// The Arena Master's match in pictures (screenshots/arena): her hall, her
// panel, the match on floor 103 with its countdown, and the way out on the
// Heights once it is over (won, lost or timed out), then the Auction House
// at the Auctioneer beside it.
// VORTHUNE_SHOTS_ARENA_ENTER="x,y" stands in for the panel's "Enter the Arena".
void enterArenaMatch(Driver& d, bool pictures) {
  if (!d.walkTo(111, 100, 0, framesOf(300))) fail("could not walk to the stair to the Arena Master's hall");
  d.waitFor("the Arena Master's hall", framesOf(300), [&] { return d.rest().floor == 102; });
  d.frames(framesOf(1.5));
  if (pictures) d.shot("arena_hall");
  std::cout << openNpcCard(d, cityNpc("arena_master")) << std::endl;
  if (pictures) d.shot("arena_panel");
  d.click(shotSpot("ARENA_ENTER", 640, 502));
  d.waitFor("the match on floor 103", framesOf(20), [&] { return d.rest().floor == 103; });
}

void arenaLeg(Driver& d) {
  enterArenaMatch(d, true);
  d.frames(framesOf(3));
  d.shot("arena_match");
  d.waitFor("the way out on the Heights", framesOf(130), [&] { return d.rest().floor == 101; });
  d.frames(framesOf(2));
  d.shot("arena_after");
  const Rest out = d.rest();
  if (out.x != 101 || out.y != 107) fail("the match ended elsewhere than the way out of the arena");
  // The Auctioneer beside the way out opens the Auction House.
  std::cout << openNpcCard(d, cityNpc("auctioneer")) << std::endl;
  d.frames(framesOf(1.5));
  d.shot("auction_house");
  d.key("Escape");
  d.frames(framesOf(1));
}

int arenaShots(Driver& d) {
  return playRoad(d, "arena", "ajax", {}, {{"arena", arenaLeg}},
                  "solo road ok to the arena, back and to the Auction House");
}

// The skill bursts of a fight in pictures (screenshots/glow): a swordsman
// of level 40 at the meadow's edge by day, "Enhanced lightning" on, with
// pull and ground slam on keys 1 and 2 cast among its rats.
int glowShots(Driver& d) {
  ::setenv("VORTHUNE_DEBUG_HERO", "40:9051,9050:swordsman:ground_slam,enemy_pull", 1);
  ::setenv("VORTHUNE_WORLD_HOUR", "12", 1);
  d.start("glow");
  newHero(d, "brega", false);
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.frames(framesOf(1));
  // Space targets the nearest monster, which the pull needs.
  d.key("space");
  d.frames(framesOf(0.6));
  const auto cast = [&](const std::string& key, double after, const std::string& picture) {
    run("xdotool keyup w a s d");
    d.key(key);
    d.frames(framesOf(after));
    d.shot(picture);
  };
  d.shot("glow_meadow");
  cast("1", 0.15, "glow_pull");
  d.frames(framesOf(0.35));
  d.shot("glow_pull_late");
  d.frames(framesOf(1));
  cast("2", 0.1, "glow_slam");
  d.frames(framesOf(0.2));
  d.shot("glow_slam_late");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the glow fight");
  std::cout << "solo road ok through the glow fight" << std::endl;
  return 0;
}

// The leap in pictures (screenshots/leap): a swordsman of level 40 with
// leap on key 1 walks from the start toward the meadow by day, "Enhanced
// lightning" on. On the way, past the yard, each second Space targets the nearest rat and
// key 1 leaps at it, while the pack is still a few tiles off: a rat that
// has closed in gives a leap onto the hero's own tile (the tile beside the
// target nearest the hero), nothing in reach gives no answer. The first
// leap of two tiles or more is pictured in the air and landed; the world's answer
// names its tiles.
int leapShots(Driver& d) {
  ::setenv("VORTHUNE_DEBUG_HERO", "40:9049:swordsman:leap", 1);
  ::setenv("VORTHUNE_WORLD_HOUR", "12", 1);
  d.start("leap");
  ::unsetenv("VORTHUNE_DEBUG_HERO");
  newHero(d, "leander", false);
  const std::regex answered(R"(\[play\] (leap from (\d+),(\d+) to (\d+),(\d+)|cast refused 9049 \S+))");
  bool leapt = false;
  int64_t tried = -framesOf(60);
  const auto tryLeap = [&] {
    // Past the start yard's training doll, which Space would pick first.
    if (d.rest().x < 108 || d.frame() - tried < framesOf(1)) return false;
    tried = d.frame();
    d.skipRead();
    run("xdotool keyup w a s d");
    d.key("space");
    // The world answers in the frame the key lands in; key() then runs
    // 0.2 s on, near the top of the 0.45 s arc.
    d.key("1");
    std::string line;
    if (!d.next(answered, line)) return false;
    std::cout << line << std::endl;
    std::smatch m;
    std::regex_search(line, m, answered);
    // A leap of two tiles or more shows its arc.
    if (!m[2].matched || std::max(std::abs(std::stoll(m[2]) - std::stoll(m[4])),
                                  std::abs(std::stoll(m[3]) - std::stoll(m[5]))) < 2)
      return false;
    d.shot("leap_air");
    d.frames(framesOf(0.4));
    d.shot("leap_landed");
    return leapt = true;
  };
  for (int approach = 0; approach < 4 && !leapt; ++approach) {
    if (approach > 0 && !d.walkTo(104, 106, 1, framesOf(60))) fail("could not walk back from the meadow");
    d.walkTo(122, 102, 1, framesOf(60), tryLeap);
  }
  if (!leapt) fail("no leap of two tiles or more in four walks to the meadow");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the leap");
  std::cout << "solo road ok through the leap" << std::endl;
  return 0;
}

// The living world in pictures (screenshots/ambient): the start area and
// the meadow's edge at dusk, then the city by day, where its cats are.
int ambientShots(Driver& d) {
  // 18:42, darkness about 0.3: critters still out, wisps starting.
  ::setenv("VORTHUNE_WORLD_HOUR", "18.7", 1);
  d.start("dusk");
  newHero(d, "fenna", false);
  d.frames(framesOf(4));
  d.shot("dusk_start");
  // Birds fly in one by one and the first wisp comes out within half a
  // minute: the hero stands while they do. A flock crosses the view in
  // three seconds or so, so the pictures come every two.
  for (int i = 1; i <= 15; ++i) {
    d.frames(framesOf(2));
    d.shot("dusk_start_" + std::to_string(i * 2) + "s");
  }
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  d.frames(framesOf(4));
  d.shot("dusk_meadow");
  if (!d.walkTo(80, 116, 0, framesOf(300))) fail("could not walk to the stair to Vyre Watch");
  d.waitFor("Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(2));
  d.shot("city_dusk");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the dusk");
  // The city by day, where its cats sit and trot among the stones.
  ::setenv("VORTHUNE_WORLD_HOUR", "11", 1);
  d.start("cats");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kFirstCard);
  d.waitFor("the hero back in Vyre Watch", framesOf(300), [&] { return d.rest().floor == 100; });
  d.frames(framesOf(6));
  d.shot("city_cats");
  const Rest at = d.rest();
  d.walkTo(at.x + 6, at.y - 6, 1, framesOf(60));
  d.frames(framesOf(6));
  d.shot("city_cats_square");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly in the city");
  return 0;
}

// A run `run` at `hour` whose new hero starts on `land`'s harbour landing
// (VORTHUNE_START_SHORE); the land's harbour.
const ShipPort& newHeroOnShore(Driver& d, const char* run, const char* land, const char* hour,
                               const std::string& name) {
  ::setenv("VORTHUNE_WORLD_HOUR", hour, 1);
  ::setenv("VORTHUNE_START_SHORE", land, 1);
  d.start(run);
  const ShipPort* port = ShipTravel::portFor(land);
  if (!port) fail(std::string("no harbour on ") + land);
  newHero(d, name, false, port->floorId());
  return *port;
}

// A new hero's steps in Niflheim's snow by day (screenshots/snow).
int snowShots(Driver& d) {
  newHeroOnShore(d, "snow", "niflheim", "11", "sigrun");
  d.frames(framesOf(1));
  d.shot("snow_shore");
  // Walks inland, pictured while the hero is still on its way: each step
  // kicks up snow that settles within a second.
  const std::pair<int, int> legs[] = {{0, 4}, {4, 0}, {0, -4}, {-4, 0}};
  int n = 0;
  for (const auto& [dx, dy] : legs) {
    const Rest from = d.rest();
    d.clickTile(from.x, from.y, from.x + dx, from.y + dy);
    // A tile or two on: the puffs of the tiles left still hang.
    d.frames(framesOf(0.45));
    d.shot("snow_steps_" + std::to_string(++n));
    d.walkTo(from.x + dx, from.y + dy, 1, framesOf(10));
  }
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly on Niflheim");
  return 0;
}

// The account stash of Vyre Watch across a restart (screenshots/stash): a
// new hunter carrying five potions (VORTHUNE_DEBUG_BAG) walks up to the
// city's stash chest, opens it by a tap and deposits them all; the window
// closes (the game saves), the game starts again, the hero opens the stash
// where it quit, and the five potions are there. Each step waits for the
// world's answer in the log ("[play] stash units N gold G").
// VORTHUNE_SHOTS_STASH_DEPOSIT_ALL="x,y" stands in for "Deposit all".
void stashLeg(Driver& d) {
  const std::regex stashLine(R"(\[play\] stash units (\d+) gold (\d+))");
  const auto units = [&](const std::string& line) {
    std::smatch m;
    return std::regex_search(line, m, stashLine) ? std::stoll(m[1]) : int64_t(-1);
  };
  const auto openStash = [&](const char* what) {
    const Rest at = d.rest();
    d.skipRead();
    d.clickTile(at.x, at.y, 130, 98);
    const std::string line = d.waitLine(what, stashLine, framesOf(20));
    std::cout << line << std::endl;
    d.frames(framesOf(1.5));
    return units(line);
  };
  toVyreWatch(d);
  if (!d.walkTo(130, 100, 0, framesOf(300))) fail("could not walk to the stash");
  d.frames(framesOf(1));
  if (openStash("the stash opened") != 0) fail("a new hunter's stash is not empty");
  d.shot("stash_open");
  d.skipRead();
  d.click(shotSpot("STASH_DEPOSIT_ALL", 815, 241));
  std::string line = d.waitLine("the potions deposited", stashLine, framesOf(10));
  std::cout << line << std::endl;
  if (units(line) != 5) fail("the deposit left " + std::to_string(units(line)) + " units in the stash, not 5");
  d.frames(framesOf(1));
  d.shot("stash_deposited");
  d.key("Escape");
  d.frames(framesOf(1));
  playFirstHeroAgain(d, "the deposit", "stash_again", 100);
  if (openStash("the stash opened after the restart") != 5) fail("the potions did not survive the restart");
  d.shot("stash_after_restart");
  d.key("Escape");
  d.frames(framesOf(1));
}

int stashShots(Driver& d) {
  return playRoad(d, "stash", "tove", {{"VORTHUNE_DEBUG_BAG", "288x5"}}, {{"stash", stashLeg}},
                  "solo road ok: five potions in the stash across a restart");
}

// The Auction House in pictures (screenshots/market): a new hunter carrying
// five health potions (VORTHUNE_DEBUG_BAG) taps the Auctioneer on the
// Heights, lists the five at 40 gold each from the bag, sees them in the
// Market tab's order book and under My Offers, withdraws them into the
// Mailbox and collects them back into the bag. Each step waits for the
// world's answer in the log ("[play] market sells S buys B listed N
// parcels P units U gold G"). The buttons' places in the 1280x720 window
// stand in VORTHUNE_SHOTS_MARKET_* while a changed panel is measured.
void marketLeg(Driver& d) {
  const std::regex marketLine(
      R"(\[play\] market sells (\d+) buys (\d+) listed (\d+) parcels (\d+) units (\d+) gold (\d+))");
  struct Answer {
    int64_t sells = -1, listed = -1, parcels = -1, units = -1;
  };
  const auto read = [&](const std::string& line) {
    std::smatch m;
    Answer a;
    if (std::regex_search(line, m, marketLine))
      a = {std::stoll(m[1]), std::stoll(m[3]), std::stoll(m[4]), std::stoll(m[5])};
    return a;
  };
  const auto answer = [&](const std::string& what) {
    const std::string line = d.waitLine(what, marketLine, framesOf(10));
    std::cout << line << std::endl;
    d.frames(framesOf(1));
    return read(line);
  };
  // A button, a moment to draw, a picture; or a button and the market's answer.
  const auto tap = [&](const char* name, int x, int y, const std::string& picture) {
    d.click(shotSpot(name, x, y));
    d.frames(framesOf(1));
    if (!picture.empty()) d.shot(picture);
  };
  const auto send = [&](const char* name, int x, int y, const std::string& what) {
    d.skipRead();
    d.click(shotSpot(name, x, y));
    return answer(what);
  };
  const Rest before = d.rest();
  // The panel asks for the market when it opens.
  std::cout << openNpcCard(d, cityNpc("auctioneer")) << std::endl;
  const Answer opened = answer("the market's first snapshot");
  if (opened.sells != 0 || opened.parcels != 0) fail("a new hunter already trades at the Auction House");
  d.shot("market_open");
  tap("MARKET_MY_OFFERS", 642, 173, "market_my_offers_empty");
  tap("MARKET_LIST_FROM_BAG", 687, 231, "market_bag_picker");
  // The potions are the bag's first stack; the dialog starts at the whole
  // stack, its price field empty with no offer in the book. The dialogs are
  // as high as their content and centred, so their buttons sit mid-window.
  tap("MARKET_PICK_FIRST", 392, 222, "");
  d.click(shotSpot("MARKET_PRICE_FIELD", 653, 340));
  d.type("40");
  d.frames(framesOf(0.5));
  d.shot("market_sell_dialog");
  // With a price in, the "Set a price per unit" hint goes and the fitted
  // dialog closes up round its buttons: Post Offer is tapped where it is then.
  const Answer listed = send("MARKET_POST_OFFER", 785, 563, "the sell offer posted");
  if (listed.sells != 1 || listed.listed != 5) fail("the Auctioneer did not list the five potions");
  d.shot("market_my_offers");
  tap("MARKET_MARKET_TAB", 411, 173, "market_order_book");
  d.click(shotSpot("MARKET_MY_OFFERS", 642, 173));
  // The posted notice (4 s) pushes the list down while it shows: the
  // withdraw is tapped on the row once it has gone.
  d.frames(framesOf(4.5));
  tap("MARKET_WITHDRAW_FIRST", 949, 322, "market_withdraw_dialog");
  const Answer withdrawn = send("MARKET_WITHDRAW_CONFIRM", 766, 434, "the offer withdrawn");
  if (withdrawn.sells != 0 || withdrawn.parcels != 1 || withdrawn.units != 5)
    fail("the withdrawn potions are not waiting in the Mailbox");
  tap("MARKET_MAILBOX", 868, 173, "market_mailbox");
  // Collect All stands under the withdrawn notice, which shows 4 s.
  const Answer collected = send("MARKET_COLLECT_ALL", 907, 273, "the parcel collected");
  if (collected.parcels != 0) fail("the parcel is still in the Mailbox after Collect All");
  d.shot("market_collected");
  d.key("Escape");
  d.frames(framesOf(1));
  const Rest after = d.rest();
  if (after.items != before.items) fail("the bag after the round trip differs from the bag before it");
  d.key("i");
  d.frames(framesOf(1.5));
  d.shot("market_bag_after");
  d.key("i");
  d.frames(framesOf(1));
}

int marketShots(Driver& d) {
  return playRoad(d, "market", "halvar", {{"VORTHUNE_DEBUG_BAG", "288x5"}}, {{"market", marketLeg}},
                  "solo road ok: five potions listed, withdrawn and collected");
}

// A trainer's skill reset offer in pictures (screenshots/reset): Wick's
// offer opened at entry through the program's debug seam, as his respec
// answer opens it, the window on the Skills tab with the bar under the
// header, and the bar after a press on its button (a hero with no point
// spent is blocked: the press arms nothing), the tree a second later, and
// the hero's bag panel.
int resetShots(Driver& d) {
  ::setenv("VORTHUNE_DEBUG_RESET_OFFER", "wick", 1);
  // Past level 3 the world gives the hero its class, and with it the tree
  // the bar stands over.
  ::setenv("VORTHUNE_DEBUG_HERO", "20", 1);
  d.start("reset");
  newHero(d, "erkenbrand", false);
  d.frames(framesOf(1.5));
  d.shot("reset_offer");
  const auto at = shotSpot;
  // The doll step holds the window on Stats; the Skills tab shows the bar.
  d.click(at("SKILLSTAB", 464, 159));
  d.frames(framesOf(1.5));
  d.shot("reset_bar");
  d.click(at("RESET_BUTTON", 897, 268));
  d.frames(framesOf(1));
  d.shot("reset_pressed");
  // The tree moves on its own clock: a second later its dust, rings and
  // pulses stand elsewhere.
  d.frames(framesOf(1));
  d.shot("reset_tree_later");
  d.key("c");
  d.frames(framesOf(1));
  // The bag panel of the same hero, its stats row and gear glyphs.
  d.key("i");
  d.frames(framesOf(1));
  d.shot("reset_bag");
  d.key("i");
  d.frames(framesOf(1));
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly after the reset offer");
  std::cout << "reset shots ok" << std::endl;
  return 0;
}


// The settings each start reads: a road's own folder, never the user's.
// The one key is set among the others: the same file holds the saves, so
// writing it alone would lose the hero the next start plays.
void setRoadPreference(const std::string& key, boost::json::value value) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (!config) fail("no XDG_CONFIG_HOME: the road needs a settings folder of its own");
  const fs::path file = fs::path(config) / "vorthune" / "preferences.json";
  fs::create_directories(file.parent_path());
  boost::json::object prefs;
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    boost::system::error_code failed;
    boost::json::value read = boost::json::parse(text.str(), failed);
    if (failed || !read.is_object()) fail("the road's preferences are not a JSON object: " + file.string());
    prefs = std::move(read.as_object());
  }
  prefs[key] = std::move(value);
  std::ofstream(file) << boost::json::serialize(prefs);
}

// Hallowmere's shore at night in rain (screenshots/haunts): a new hero on
// Lanternfall's pier (VORTHUNE_START_SHORE), the rain begun over the land
// as the world opens (VORTHUNE_WORLD_RAIN); the sea fog and street lamps at
// the landing, the ward ring's runes inside the town, the graveyard's fog
// and soul flames west of it and the lighthouse's beam up the beach. Then
// the same hero again with "Enhanced lightning" off: none of it.
int hauntShots(Driver& d) {
  setRoadPreference("ui_enhanced_lightning_v1", true);
  ::setenv("VORTHUNE_WORLD_RAIN", "hallowmere", 1);
  const int64_t floor = newHeroOnShore(d, "haunts", "hallowmere", "23", "hollis").floorId();
  // The rain fades in over five seconds.
  d.frames(framesOf(6));
  d.shot("haunt_pier");
  const std::pair<std::pair<int, int>, const char*> stops[] = {
      {{158, 104}, "haunt_ward_ring"}, {{128, 104}, "haunt_graves_edge"}, {{116, 103}, "haunt_graves"}};
  for (const auto& [tile, picture] : stops) {
    if (!d.walkTo(tile.first, tile.second, 1, framesOf(300))) fail(std::string("could not walk to ") + picture);
    d.frames(framesOf(3));
    d.shot(picture);
  }
  // Back past the ring to the beach under the northern lighthouse.
  if (!d.walkTo(186, 70, 2, framesOf(400))) fail("could not walk to the lighthouse");
  d.frames(framesOf(3));
  d.shot("haunt_lighthouse");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly on Hallowmere");
  ::unsetenv("VORTHUNE_START_SHORE");

  // The same night with enhanced lighting off.
  setRoadPreference("ui_enhanced_lightning_v1", false);
  d.start("haunts_off");
  d.click(kSoloButton);
  d.frames(framesOf(3));
  d.click(kFirstCard);
  d.waitFor("the hero back on Hallowmere", framesOf(300), [&] { return d.rest().floor == floor; });
  d.frames(framesOf(6));
  d.shot("haunt_lighthouse_off");
  d.close();
  if (d._program->wait(60) != 0) fail("the program did not end cleanly with the lighting off");
  ::unsetenv("VORTHUNE_WORLD_RAIN");
  std::cout << "haunt shots ok" << std::endl;
  return 0;
}

}  // namespace solo_road_drive
