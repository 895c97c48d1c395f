// The bar, the bag and the character window in pictures
// (screenshots/controls): a level-20 hunter with a Health Potion on its
// bar's second slot (VORTHUNE_DEBUG_HERO) carrying a rite scroll, a vest
// with a crystal shard set in it and five potions (VORTHUNE_DEBUG_BAG).
// The bar's potion is hovered for its name; the scroll is read from the bag
// and its rite listed on the Rites tab; the bag panel shows its stats row
// and gear glyphs, the vest's card its shard banner; the Skills tab's tree
// moves on its clock; in an arena match the potion's slot says it cannot be
// used there and its key drinks nothing; and on the Heights after it, once
// a rat has bitten, the potion drunk from the bar sweeps its slot while its
// tooltip counts down. Each step waits for the game's answer in the log.
// VORTHUNE_SHOTS_CONTROLS_<spot>="x,y" stand in for the measured spots.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>

#include "drivers/solo_road_stops.h"

namespace solo_road_drive {

namespace {

constexpr int64_t kBarPotion = 289;  // Health Potion
const std::string kDrunk = "[play] potion " + std::to_string(kBarPotion);

void controlsLeg(Driver& d) {
  const auto at = shotSpot;
  const Spot potionSlot = at("CONTROLS_BAR_POTION", 421, 659);
  d.frames(framesOf(1));
  // The bar's potion by its name.
  d.hover(potionSlot);
  d.shot("bar_potion_name");
  d.hover(at("CONTROLS_AWAY", 640, 300));
  // The rite scroll in the side bag's first slot: a tap reads it.
  d.skipRead();
  d.click(at("CONTROLS_SCROLL", 35, 157));
  std::cout << d.waitLine("the rite learned", std::regex(R"(\[play\] forge learn ok recipe 10200)"), framesOf(10))
            << std::endl;
  d.frames(framesOf(1));
  // The bag panel: its stats row and the glyphs of the empty gear slots;
  // the vest's card its shard's banner (the scroll gone, it leads the bag).
  d.key("i");
  d.frames(framesOf(1.5));
  d.shot("bag_stats_glyphs");
  d.key("i");
  d.frames(framesOf(1));
  const size_t cards = d.countLines("[play] item card 7832");
  d.doubleClick(at("CONTROLS_VEST", 35, 157));
  d.waitFor("the vest's card", framesOf(3), [&] { return d.countLines("[play] item card 7832") > cards; });
  d.frames(framesOf(1));
  d.shot("vest_shard_banner");
  d.key("Escape");
  d.frames(framesOf(1));
  // The Rites tab lists the learned rite; the Skills tab's tree moves.
  d.key("c");
  d.frames(framesOf(1.5));
  d.click(at("CONTROLS_RITES_TAB", 558, 159));
  d.frames(framesOf(1));
  d.shot("rites_tab");
  d.click(at("CONTROLS_SKILLS_TAB", 464, 159));
  d.frames(framesOf(1.5));
  d.shot("skill_tree");
  d.frames(framesOf(1.2));
  d.shot("skill_tree_later");
  d.key("c");
  d.frames(framesOf(1));
  // In an arena match the potion waits: its slot says so, its key drinks nothing.
  enterArenaMatch(d, false);
  d.frames(framesOf(2));
  d.hover(potionSlot);
  d.shot("bar_potion_arena");
  const size_t inArena = d.countLines(kDrunk);
  d.key("2");
  d.frames(framesOf(1.5));
  if (d.countLines(kDrunk) != inArena) fail("a potion was drunk in the arena");
  // Out on the Heights after the match, a rat's bite, and the potion drunk
  // from the bar: its slot sweeps.
  d.waitFor("the way out on the Heights", framesOf(130), [&] { return d.rest().floor == 101; });
  d.frames(framesOf(1));
  if (!d.walkTo(112, 102, 1, framesOf(120))) fail("could not walk to the rats' meadow");
  d.key("space");
  int64_t pressed = d.frame();
  d.waitFor("a bite", framesOf(60), [&] {
    const Rest r = d.rest();
    if (r.hp < r.maxHp) return true;
    if (d.frame() - pressed > framesOf(15)) d.key("space"), pressed = d.frame();
    return false;
  });
  d.hover(potionSlot);
  const size_t before = d.countLines(kDrunk);
  d.key("2");
  d.waitFor("the bar's potion drunk", framesOf(3), [&] { return d.countLines(kDrunk) > before; });
  d.frames(framesOf(0.3));
  d.shot("bar_potion_sweep");
  // The hovered slot's tooltip counts down with the sweep.
  d.frames(framesOf(0.8));
  d.shot("bar_potion_sweep_later");
}

}  // namespace

int controlsShots(Driver& d) {
  return playRoad(d, "controls", "oswin",
                  {{"VORTHUNE_DEBUG_HERO", "20:9001,289"}, {"VORTHUNE_DEBUG_BAG", "10200,7832s9600,289x5"}},
                  {{"controls", controlsLeg}},
                  "controls road ok: the bar's potion, the bag's stats and shard, the Rites tab, the tree, the arena");
}

}  // namespace solo_road_drive
