// The solo road's tempering mode: a Block rite in a fight, Hrolf
// Vyrehand's temper and the holy forge's crucible tempering.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "drivers/solo_road_stops.h"

#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>

namespace solo_road_drive {

// Tempering and a forged rite in play (screenshots/temper): a new hunter
// carrying Leather Vest +8, Leather Boots with the Hollow Shieldwall's Block
// rite, 16 Soul Gems, 11 Blessed Gems and 23,000 gold (VORTHUNE_DEBUG_BAG,
// VORTHUNE_DEBUG_GOLD) puts the boots on, takes the meadow rats' bites with
// the rite's chip counting them, walks to Hrolf Vyrehand, tempers the vest
// to +9 and opens its card. Then at the holy forge the vest and three of
// the gems go into the crucible, whose revelation card names the tempering
// to +10, and the kindling tempers it (VORTHUNE_DEBUG_FORGE_ROLL fixes the
// draw under the 90% chance). Each step waits for the world's answer in the
// log ("[play] rite ...", "[play] forge temper ...", "[play] crucible ...").
// VORTHUNE_SHOTS_TEMPER_<spot>="x,y" stand in for the measured spots.
void temperLeg(Driver& d) {
  const auto at = shotSpot;
  // The boots on, by a tap in the bag (a tap on bag gear wears it).
  d.key("i");
  d.frames(framesOf(1.5));
  d.shot("bag_before");
  d.click(at("TEMPER_BOOTS", 712, 259));
  d.frames(framesOf(1));
  d.shot("boots_worn");
  d.key("i");
  d.frames(framesOf(1));
  // The rats at the meadow's edge bite; the first bite shows the chip.
  toHeights(d);
  if (!d.walkTo(115, 103, 0, framesOf(300))) fail("could not walk to the meadow's edge");
  const std::regex riteLine(R"(\[play\] rite block stacks (\d+)/5)");
  std::string line;
  int64_t lastSpace = -framesOf(3600);
  d.waitFor("a bite counted by the Block rite", framesOf(120), [&] {
    if (!d._program->alive()) fail("the program ended in the fight");
    if (d.next(riteLine, line)) return true;
    if (d.frame() - lastSpace > framesOf(30)) d.key("space"), lastSpace = d.frame();
    d.heal();
    return false;
  });
  std::cout << line << std::endl;
  d.frames(framesOf(0.3));
  d.shot("rite_chip");
  // To Vyre Watch and Hrolf Vyrehand.
  toVyreWatch(d);
  std::cout << openNpcCard(d, cityNpc("temperer_vyre_watch"), {"temper", "shop"}) << std::endl;
  d.frames(framesOf(1.5));
  d.shot("temper_view");
  d.click(at("TEMPER_VEST", 470, 235));
  d.frames(framesOf(1));
  d.shot("temper_picked");
  d.skipRead();
  d.click(at("TEMPER_BUTTON", 800, 335));
  line = d.waitLine("the temper's answer", std::regex(R"(\[play\] forge temper (ok|refused \w*) recipe \d+ item 7832 gold (-?\d+))"),
                    framesOf(10));
  std::cout << line << std::endl;
  if (line.find("forge temper ok ") == std::string::npos || line.find(" item 7832 gold 22000") == std::string::npos)
    fail("the vest was not tempered for 1,000 gold");
  d.frames(framesOf(1));
  d.shot("temper_done");
  d.key("Escape");
  d.frames(framesOf(1));
  // The vest's card from the bag: a double tap shows it.
  d.key("i");
  d.frames(framesOf(1.5));
  d.doubleClick(at("TEMPER_BAG_VEST", 644, 259));
  d.frames(framesOf(1.5));
  d.shot("item_card");
  d.key("Escape");
  d.frames(framesOf(1));
  // The bag open beside the forge's card shows the vest's level after.
  d.key("i");
  d.frames(framesOf(1));
  // The holy forge beside him: the vest and three gems in its crucible.
  if (!d.walkTo(88, 93, 1, framesOf(300))) fail("could not walk to the holy forge");
  d.frames(framesOf(1));
  d.key("space");
  d.frames(framesOf(1.5));
  // The forge opens on its Craft tab; the rite is the crucible's.
  d.click(at("CRUCIBLE_TAB", 640, 177));
  d.frames(framesOf(1));
  d.shot("crucible_open");
  d.click(at("CRUCIBLE_VEST", 339, 615));
  d.frames(framesOf(0.5));
  for (int n = 0; n < 3; ++n) {
    d.click(at("CRUCIBLE_GEMS", 405, 615));
    d.frames(framesOf(0.5));
  }
  d.frames(framesOf(1));
  d.shot("crucible_revelation");
  d.skipRead();
  d.click(at("CRUCIBLE_KINDLE", 884, 517));
  line = d.waitLine("the crucible's answer", std::regex(R"(\[play\] crucible temper (ok|failed) item (\d+) level (\d+))"),
                    framesOf(10));
  std::cout << line << std::endl;
  if (line.find("[play] crucible temper ok item 7832 level 10") == std::string::npos) fail("the crucible did not temper the vest to +10");
  d.frames(framesOf(1.5));
  d.shot("crucible_tempered");
  // The success card holds the screen until Enter, the forge until Escape.
  d.key("Return");
  d.frames(framesOf(1));
  d.key("Escape");
  d.frames(framesOf(1));
}

int temperShots(Driver& d) {
  // The desk takes 13 Soul and 11 Blessed Gems and 1,000 gold; the
  // crucible's tempering of a +9 vest 3 gems and 18,000 gold.
  return playRoad(d, "temper", "hilda",
                  {{"VORTHUNE_DEBUG_BAG", kTemperBag}, {"VORTHUNE_DEBUG_GOLD", "23000"},
                   {"VORTHUNE_DEBUG_FORGE_ROLL", "0.5"}},
                  {{"temper", temperLeg}},
                  "solo road ok: a Block rite in a fight, a vest tempered to +9 and kindled to +10");
}

}  // namespace solo_road_drive
