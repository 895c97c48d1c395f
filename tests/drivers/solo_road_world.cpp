// The world on screen, on one level-120 energy mage of one start (its heal
// on key 1) carrying a Hunter Bow +9 and a purse for a dungeon scroll and
// its portal (VORTHUNE_DEBUG_HERO, VORTHUNE_DEBUG_BAG, VORTHUNE_DEBUG_GOLD),
// screenshots/world:
// pickup: the Small Health Potion laid on the Heights at 123,108 is tapped
//   and goes into the bag.
// wounded: the Training Doll of the Heights' spawn node is shot a few
//   times; the game is left (its save names the wounded doll), started
//   again, and its next save finds the doll as wounded as it was.
// hole: in Vyre Watch's square the cellars show through the hole at
//   110,106 (the map is given the floor below on arrival).
// scroll: a Rat Warrens Boss Scroll bought from Ulf and, the bow worn, read
//   from the side bag, opens the Rat Warrens and lands the hero before the
//   Rat King.
// chest: the Rat King shot down; the boss chest he leaves is drawn on his
//   tile, and a step onto it opens it.
// learn: the rite scroll the chest gave is read from the bag, and the world
//   teaches its rite: a defensive one, for armour.
// infuse: out of the den by its exit, Morwen the Occultist infuses that rite
//   into the forged boots the hero carries, for the price her view asks.
// unbind: down in the cellars Grizzle Ashtooth burns it out of them again.
// Each step waits for the world's answer in the log.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "drivers/solo_road_stops.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_rites.h"

namespace solo_road_drive {
namespace {

// The potion the Heights' map lays, and the hole in Vyre Watch's square.
constexpr TileXY kHeightsPotion{123, 108};
constexpr int64_t kSmallHealthPotion = 288;
constexpr TileXY kBesideTheHole{111, 105};
// The Training Doll's spawn node on the Heights.
constexpr TileXY kTrainingDoll{97, 104};
// The Rat Warrens Boss Scroll Ulf sells.
constexpr int64_t kBossScroll = 12391;
// What the rite from the chest goes into, carried behind the bow from the
// start: forged boots with no rite yet, and what Morwen asks for a first
// rite in them (soul shards and the other lands' essences; gold below).
constexpr int64_t kForgedBoots = 7836;
const std::string kInfuseRows = "7836f,8536x10,10011x4,10014x4,10017x4";
constexpr int kInfuseRowCount = 5;
// The boss scroll's price, the infusion's and the burning's, and some.
const std::string kWorldGold = "320000";

// Where the scroll landed the hero in the den (its exit opens there once
// the king falls), and the rite the chest taught.
TileXY denLanding;
int64_t chestRite = 0;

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
  // Ulf's boss scroll: the Buy pane's cards run by price, and the scroll's
  // stands first in the third row.
  openNpcCard(d, cityNpc("ulf"));
  d.shot("ulf_shop");
  d.click(ulfShopSpots().buyTab);
  d.frames(framesOf(1));
  d.shot("ulf_buy_pane");
  d.skipRead();
  d.click(shotSpot("WORLD_SCROLL_CARD", 365, 580));
  const std::smatch bought = expect(d, "Ulf's answer", std::regex(R"(\[play\] shop (bought item (\d+)|refused \w+))"),
                                    framesOf(30));
  if (bought[2] != std::to_string(kBossScroll)) fail("Ulf sold no boss scroll: " + bought[0].str());
  d.frames(framesOf(1));
  d.shot("ulf_scroll_bought");
  d.click(ulfShopSpots().close);
  d.frames(framesOf(1));
  // The Hunter Bow of the side bag's first slot goes on by a tap, for the
  // den's rats and their king.
  d.click(shotSpot("WORLD_BOW", 35, 157));
  d.frames(framesOf(1));
  d.shot("hunter_bow_worn");
  d.skipRead();
  // The bow's hand held the starting bow, which goes to the bag's end: the
  // scroll stands behind the carried rows and the Heights' potion.
  const Spot scroll = dockedBagCell(kInfuseRowCount + 1);
  d.click(shotSpot("WORLD_SCROLL", scroll.x, scroll.y));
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

void chestLeg(Driver& d) {
  // The king and his rats come at the hero where it lands: Space picks the
  // nearest, which the bow shoots and the energy bolt on key 2 strikes as
  // often as it may (every two seconds); after each kill, or a long while
  // without one, Space picks the next.
  const Rest landing = d.rest();
  denLanding = {landing.x, landing.y};
  const std::regex chestLine(R"(\[play\] boss chest (\S+) on floor (-?\d+) at (\d+),(\d+) items (\d+) (open|sealed))");
  std::string line;
  // Two pictures of the fight, five seconds apart.
  int looks = 0;
  int64_t nextLook = d.frame() + framesOf(3);
  boltFight(d, "the Rat King", framesOf(300), [&] {
    if (looks < 2 && d.frame() >= nextLook) {
      d.shot("rat_king_fight_" + std::to_string(++looks));
      nextLook += framesOf(5);
    }
    return d.next(chestLine, line);
  });
  std::cout << line << std::endl;
  std::smatch chest;
  std::regex_search(line, chest, chestLine);
  if (chest[6] != "open") fail("the Rat King's chest is sealed to its slayer");
  const int64_t cx = std::stoll(chest[3]), cy = std::stoll(chest[4]);
  d.frames(framesOf(1));
  d.shot("boss_chest");
  d.skipRead();
  const std::regex openedLine("\\[play\\] boss chest opened " + chest[1].str() + " (ok|refused \\S+) taken (\\d+)");
  bool opened = false;
  if (!d.walkTo(cx, cy, 0, framesOf(120), [&] { return opened = opened || d.next(openedLine, line); }) && !opened)
    fail("could not walk onto the boss chest at " + std::to_string(cx) + "," + std::to_string(cy));
  if (!opened) line = d.waitLine("the chest's answer", openedLine, framesOf(30));
  std::cout << line << std::endl;
  if (line.find(" ok ") == std::string::npos) fail("the boss chest refused: " + line);
  d.frames(framesOf(1));
  d.shot("boss_chest_opened");
}

// The bag's rows as the world last listed them, with what was picked up
// since appended (a stack of a kind already carried joins its row; coins
// go to the purse).
std::vector<int64_t> bagRows(Driver& d) {
  std::vector<int64_t> rows;
  size_t from = 0;
  const auto& all = d.lines();
  for (size_t i = all.size(); i-- > 0;)
    if (all[i].find("[play] gear hands ") != std::string::npos) {
      std::stringstream list(all[i].substr(all[i].rfind(' ') + 1));
      for (std::string id; std::getline(list, id, ',');) rows.push_back(std::stoll(id));
      from = i + 1;
      break;
    }
  const std::regex picked(R"(\[play\] pickup item (\d+) x\d+ gold 0$)");
  std::smatch m;
  for (size_t i = from; i < all.size(); ++i)
    if (std::regex_search(all[i], m, picked)) {
      const int64_t id = std::stoll(m[1]);
      if (std::find(rows.begin(), rows.end(), id) == rows.end()) rows.push_back(id);
    }
  return rows;
}

// learn: the rite scroll the Rat King's chest gave, read from the docked
// bag by a click: the world teaches its rite.
void learnLeg(Driver& d) {
  const std::vector<int64_t> rows = bagRows(d);
  std::optional<size_t> slot;
  for (size_t i = 0; i < rows.size() && !slot; ++i)
    if (const ForgeRecipeDef* r = ForgeCrafting::recipeFor(rows[i]); r && r->type == ForgeRecipeType::passive) slot = i;
  if (!slot) fail("the boss chest gave no rite scroll");
  const int64_t rite = rows[*slot];
  std::cout << "chest rite " << rite << " in bag slot " << *slot << std::endl;
  d.skipRead();
  d.click(dockedBagCell(int(*slot)));
  const std::smatch learnt =
      expect(d, "the rite learned", std::regex(R"(\[play\] forge learn (ok|refused \S*) recipe (\d+))"), framesOf(10));
  if (learnt[1] != "ok" || learnt[2] != std::to_string(rite)) fail("the rite was not learned: " + learnt[0].str());
  if (ForgeCrafting::riteCategory(rite) != RiteCategory::defensive)
    fail("the chest's rite " + std::to_string(rite) + " is no armour's rite");
  chestRite = rite;
  d.frames(framesOf(1));
  d.shot("chest_rite_learned");
}

// infuse: out through the den's exit, which opened where the hero landed,
// back to Vyre Watch; Morwen's infuse view takes the forged boots (the only
// crafted piece, so first in her list), the rite the chest taught (the only
// armour's rite known), and her Infuse button pays for it.
void infuseLeg(Driver& d) {
  if (!chestRite) fail("no rite from the chest to infuse");
  if (d.rest().floor != 100) {
    if (!d.walkTo(denLanding.x, denLanding.y, 0, framesOf(120)) && d.rest().floor != 100)
      fail("could not walk onto the den's exit at " + std::to_string(denLanding.x) + "," +
           std::to_string(denLanding.y));
    d.waitFor("Vyre Watch through the den's exit", framesOf(300), [&] { return d.rest().floor == 100; });
    d.frames(framesOf(1.5));
  }
  // The cleared den grants its reward as the hero leaves it; the card is
  // claimed as it shows (Driver::tend).
  d.waitFor("the Rat Warrens' reward card", framesOf(30),
            [&] { return d.countLines("[play] card dungeon rat_warrens") > 0; });
  openNpcCard(d, cityNpc("occultist_vyre_watch"));
  d.shot("morwen_infuse");
  d.click(shotSpot("INFUSE_ITEM", 435, 200));
  d.frames(framesOf(1));
  d.shot("morwen_infuse_boots");
  d.click(shotSpot("INFUSE_RITE", 780, 396));
  d.frames(framesOf(1));
  d.shot("morwen_infuse_rite");
  const Rest before = d.rest();
  d.skipRead();
  d.click(shotSpot("INFUSE_BUTTON", 435, 672));
  const std::smatch infused =
      expect(d, "the rite infused", std::regex(R"(\[play\] forge (\w+) (ok|refused \S*) recipe (\d+) item (\d+) gold)"),
             framesOf(10));
  if (infused[2] != "ok" || infused[3] != std::to_string(chestRite) || infused[4] != std::to_string(kForgedBoots))
    fail("Morwen infused no rite into the boots: " + infused[0].str());
  d.waitFor("the infusion's price paid", framesOf(10), [&] { return d.rest().gold < before.gold; });
  d.frames(framesOf(1));
  d.shot("morwen_infused");
  d.key("Escape");
  d.frames(framesOf(1));
}

// unbind: the rite Morwen bound burnt out of the boots at Grizzle's.
void unbindRiteLeg(Driver& d) {
  if (!chestRite) fail("no rite in the boots to burn out");
  burnOutAtGrizzle(d, kForgedBoots, chestRite);
}

}  // namespace

int worldRoad(Driver& d) {
  return playRoad(d, "world", "eirik",
                  {{"VORTHUNE_DEBUG_HERO", kWorldHero},
                   {"VORTHUNE_DEBUG_BAG", kWorldBow + "," + kInfuseRows},
                   {"VORTHUNE_DEBUG_GOLD", kWorldGold},
                   {"VORTHUNE_DEBUG_FLAGS", "story.met_grizzle_ashtooth"},
                   {"VORTHUNE_DEBUG_QUESTS", kMossQuests}},
                  {{"pickup", pickupLeg},
                   {"wounded", woundedLeg},
                   {"hole", holeLeg},
                   {"scroll", scrollLeg},
                   {"chest", chestLeg},
                   {"learn", learnLeg},
                   {"infuse", infuseLeg},
                   {"unbind", unbindRiteLeg}},
                  "world road ok: pickup, wounded, hole, scroll, chest, learn, infuse and unbind");
}

}  // namespace solo_road_drive
