// The cellars' quest masters in the real window, on a level-40 archer of
// their own (its debug seams give what a long play would have given:
// the truce errand taken with its briar token, two of Grizzle Ashtooth's
// contracts handed in, crafted boots with a rite, a gamble's and a burning's
// price, and a pity count one roll short of its lift):
// truce: down the cellar stair to the Thornqueen; she lowers her thorns for
//   the token's bearer and opens her parley, and its "truce" answer
//   completes the errand and sets the truce's flag.
// gamble: Grizzle's table through his own dialogue; the roll takes its
//   price and pays a rite scroll (a hero under the unique items' level
//   always wins a scroll once the pity count lifts the roll).
// unbind: Grizzle's unbinding through his dialogue, in the occultist's
//   view in his name: the rite of the crafted boots the hero carries is
//   burnt out for its price.
#include <regex>

#include "drivers/solo_road_stops.h"
#include "sim/forge/forge_crafting.h"
#include "sim/character_build/holy_forge_authority.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/gamble_authority.h"

namespace solo_road_drive {

void truceLeg(Driver& d) {
  toCellars(d);
  const NpcCatalogEntry* queen = NpcCatalog::byId("thornqueen_sylvara");
  if (!queen) fail("no Thornqueen in the NPC catalogue");
  const TileXY near = queen->approachTile();
  // An arrow at her breaks the truce: nothing on the way is shot.
  const std::set<int64_t> fights = std::exchange(d.fightFloors, {});
  d.skipRead();
  const std::regex parley(R"(\[play\] npc dialogue thornqueen_sylvara parley answers(( \S+)*))");
  std::string line;
  bool open = false;
  d.walkTo(near.x, near.y, 1, framesOf(400), [&] { return open = open || d.next(parley, line); });
  if (!open) line = d.waitLine("the Thornqueen's parley", parley, framesOf(10));
  echoed(line);
  d.frames(framesOf(0.5));
  d.shot("thornqueen_parley");
  const size_t answered = d.lines().size();
  d.click(dialogueAnswerSpot(answersOf(line), {"truce"}, queen->name));
  lineSince(d, answered, "the truce's errand done",
            std::regex(R"(\[play\] quest progress faction_truce_of_thorns (\d+)/\1)"), framesOf(10));
  lineSince(d, answered, "the truce's flag", std::regex(R"(\[play\] story flags .*\bstory\.sylvara_truce\b)"),
            framesOf(10));
  const std::string terms =
      lineSince(d, answered, "her terms", std::regex(R"(\[play\] npc dialogue thornqueen_sylvara terms answers.*)"),
                framesOf(10));
  d.frames(framesOf(1));
  d.shot("thornqueen_terms");
  d.click(dialogueAnswerSpot(answersOf(terms), {"bye"}, queen->name));
  d.frames(framesOf(1));
  d.fightFloors = fights;
}

void gambleLeg(Driver& d) {
  d.fightFloors = {-1};
  toCellars(d);
  const Rest before = d.rest();
  d.skipRead();
  const size_t from = d.lines().size();
  const std::regex won(R"(\[play\] banner A win: (.*)\. )");
  const std::string win = echoed(openNpcCard(d, cityNpc("grizzle_ashtooth"), {"gamble"}, won));
  if (win.find("A win: a unique passive scroll.") == std::string::npos) fail("the roll paid no rite scroll: " + win);
  // The bag as the world left it after the roll, logged in the banner's
  // frame (before or after it): the hero carried no rite scroll before.
  size_t rolled = d.lines().size();
  while (rolled > from && d.lines()[rolled - 1] != win) --rolled;
  const std::string frame = win.substr(0, win.find(']') + 1);
  while (rolled > from && d.lines()[rolled - 1].starts_with(frame)) --rolled;
  const std::string bag =
      lineSince(d, rolled, "the bag after the roll", std::regex(R"(\[play\] gear hands .* bag )"), framesOf(10));
  std::optional<int64_t> prize;
  std::stringstream rows(bag.substr(bag.rfind(' ') + 1));
  for (std::string id; std::getline(rows, id, ',');)
    if (const ForgeRecipeDef* r = ForgeCrafting::recipeFor(std::stoll(id)); r && r->type == ForgeRecipeType::passive)
      prize = std::stoll(id);
  if (!prize) fail("no rite scroll in the bag after the roll: " + bag);
  std::cout << "gamble prize " << *prize << std::endl;
  const int64_t price = GambleAuthority::bandFor(0).cost;
  d.waitFor("the roll's price paid", framesOf(10), [&] { return d.rest().gold == before.gold - price; });
  d.frames(framesOf(1));
  d.shot("grizzle_gamble_won");
}

void burnOutAtGrizzle(Driver& d, int64_t item, int64_t rite) {
  toCellars(d);
  d.skipRead();
  openNpcCard(d, cityNpc("grizzle_ashtooth"), {"unbind"}, std::regex(R"(\[play\] occultist unbind Grizzle Ashtooth)"));
  d.shot("grizzle_unbind_view");
  // The crafted piece heads the list on the left; its rite in force heads
  // the right; Burn out stands at the list's foot.
  d.click(shotSpot("UNBIND_ITEM", 435, 200));
  d.frames(framesOf(1));
  d.click(shotSpot("UNBIND_RITE", 780, 205));
  d.frames(framesOf(1));
  d.shot("grizzle_unbind_picked");
  const Rest before = d.rest();
  d.click(shotSpot("UNBIND_BURN", 435, 672));
  const std::string burnt = echoed(d.waitLine(
      "the rite burnt out",
      std::regex(R"(\[play\] forge unbind (ok|refused \S*) recipe (\d+) item (\d+) gold (-?\d+))"), framesOf(10)));
  if (burnt.find("forge unbind ok recipe " + std::to_string(rite) + " item " + std::to_string(item)) ==
      std::string::npos)
    fail("Grizzle burnt out no rite: " + burnt);
  const int64_t price = RiteUnbinding::goldFor(item);
  d.waitFor("the burning's price paid", framesOf(10), [&] { return d.rest().gold == before.gold - price; });
  d.frames(framesOf(1));
  d.shot("grizzle_unbind_done");
  d.click(shotSpot("UNBIND_CLOSE", 960, 120));
  d.frames(framesOf(1));
}

void unbindLeg(Driver& d) { burnOutAtGrizzle(d, kRiteBoots, kBootsRite); }

// The cellar road: its own start, as the trust and the story's step it
// carries change the boards the quest road reads.
int cellarShots(Driver& d) {
  return playRoad(d, "cellars", "thorn",
                  {{"VORTHUNE_DEBUG_HERO", "40::archer"},
                   {"VORTHUNE_DEBUG_BAG", kCellarBag},
                   {"VORTHUNE_DEBUG_GOLD", kCellarGold},
                   {"VORTHUNE_DEBUG_FLAGS", kCellarFlags},
                   {"VORTHUNE_DEBUG_QUESTS", kCellarQuests}},
                  {{"truce", truceLeg}, {"gamble", gambleLeg}, {"unbind", unbindLeg}, {"oath", oathLeg}},
                  "cellars: PASS");
}

}  // namespace solo_road_drive
