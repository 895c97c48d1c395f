// The roads that play several legs on one hero of one start: what each leg
// asserts is its own (see its mode), only the start, the new hero and the
// walks between the legs are shared.
#include "drivers/solo_road_stops.h"

namespace solo_road_drive {

// The town's crafts on one hunter: the sword forged from a learned pattern,
// the vest tempered at Hrolf Vyrehand and kindled in the crucible, the holy
// forge's cards, the goblin's salvage and Ulf's shop. It carries both
// legs' bags, the craft's first (the pattern in the side bag's first slot);
// the craft's 250 gold come before the temper's 23,000, which its checks
// count to the coin. One fixed forge draw serves both: 0.5 forges the
// sword (a draw of 0.5 or more) and passes both tempers' chances.
int townRoad(Driver& d) {
  return playRoad(
      d, "town", "sigrun",
      {{"VORTHUNE_DEBUG_BAG", kCraftBag + "," + kTemperBag + "," + kForgeOre},
       {"VORTHUNE_DEBUG_GOLD", "23250"},
       {"VORTHUNE_DEBUG_FORGE_ROLL", "0.5"}},
      {{"craft", craftLeg}, {"temper", temperLeg}, {"forge", forgeLeg}, {"goblin", goblinLeg}, {"shop", shopLeg}},
      "town road ok: craft, temper, forge, goblin and shop");
}

// Five potions through the Auction House and back into the bag, then into
// the stash across a restart: the market's round trip leaves the bag as it
// was, which the stash's count of five needs.
int marketStashRoad(Driver& d) {
  return playRoad(d, "market_stash", "halvar", {{"VORTHUNE_DEBUG_BAG", "288x5"}},
                  {{"market", marketLeg}, {"stash", stashLeg}}, "market and stash road ok");
}

// The Arena Master's match; from the way out of the arena, which is the
// Heights' start tile, a newcomer's fights at the rats' meadow (its two
// potions, the empty quiver, the bag's click rule, both hands and the map
// walk a bite stops); then the auto-hunt and the bots, which fell the hero
// whatever it holds (its potions are drunk by then).
int arenaBotRoad(Driver& d) {
  return playRoad(d, "arena_bots", "ajax",
                  {{"VORTHUNE_DEBUG_BAG", kNewcomerBag},
                   {"VORTHUNE_DEBUG_QUIVER", kNewcomerQuiver},
                   {"VORTHUNE_DEBUG_QUESTS", kNewcomerQuests}},
                  {{"arena", arenaLeg},
                   {"potions", potionLeg},
                   {"quiver", quiverLeg},
                   {"bag", bagLeg},
                   {"dual_wield", dualWieldLeg},
                   {"map_walk", mapWalkLeg},
                   {"bots", botLeg}},
                  "arena, newcomer and bot road ok");
}

}  // namespace solo_road_drive
