// The craft leg of the holy forge in pictures (screenshots/craft): a new
// hunter carrying the Novice Sword Pattern and what a first-group sword
// takes (VORTHUNE_DEBUG_BAG, VORTHUNE_DEBUG_GOLD) walks to Vyre Watch's
// holy forge, learns the pattern from the bag, forges the sword on the
// forge's Craft tab (its header: the strength ring round the sword, the
// tier's power line; its footer: the purse) and finds it in the bag. The forge's draws are fixed
// (VORTHUNE_DEBUG_FORGE_ROLL) so the forging ends alike on every run; each
// step waits for the forge's answer in the log ("[play] forge <action> ok
// ..."). The buttons' places in the 1280x720 window stand in
// VORTHUNE_SHOTS_CRAFT_* while a changed panel is measured.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "drivers/solo_road_stops.h"

namespace solo_road_drive {

void craftLeg(Driver& d) {
  toVyreWatch(d);
  if (!d.walkTo(88, 93, 1, framesOf(300))) fail("could not walk to the holy forge");
  d.frames(framesOf(1));
  const auto at = shotSpot;
  // The side bag's first slot holds the pattern: a tap reads it.
  d.skipRead();
  d.click(at("CRAFT_PATTERN", 35, 157));
  std::cout << d.waitLine("the pattern learned", std::regex(R"(\[play\] forge learn ok recipe 10100)"), framesOf(10))
            << std::endl;
  d.frames(framesOf(1));
  // The forge opens on its Craft tab.
  d.key("space");
  d.frames(framesOf(1.5));
  d.shot("high_forge_craft_tab");
  d.click(at("CRAFT_SWORD", 364, 414));
  d.frames(framesOf(1));
  d.shot("high_forge_craft");
  d.skipRead();
  d.click(at("CRAFT_KINDLE", 880, 680));
  d.frames(framesOf(0.5));
  d.shot("high_forge_craft_forging");
  const std::string forged =
      d.waitLine("the forge's answer", std::regex(R"(\[play\] forge craft (ok|refused \w+) .*)"), framesOf(10));
  std::cout << forged << std::endl;
  if (forged.find("forge craft ok") == std::string::npos) fail("the forge refused the sword: " + forged);
  d.frames(framesOf(1));
  d.shot("high_forge_craft_forged");
  d.key("Escape");
  d.frames(framesOf(1));
  d.key("i");
  d.frames(framesOf(1.5));
  d.shot("craft_bag");
  d.key("i");
  d.frames(framesOf(1));
}

int craftShots(Driver& d) {
  // The pattern, then 7 Copper Ore and 7 each of Timber, Sandstone and
  // Frost Flake, and the 250 gold of the forging.
  return playRoad(d, "craft", "sigrun",
                  {{"VORTHUNE_DEBUG_BAG", kCraftBag}, {"VORTHUNE_DEBUG_GOLD", "250"},
                   {"VORTHUNE_DEBUG_FORGE_ROLL", "0.75"}},
                  {{"craft", craftLeg}}, "solo road ok: a sword forged at the holy forge from a learned pattern");
}

}  // namespace solo_road_drive
