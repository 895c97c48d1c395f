#pragma once
// The monster step: once per simulation step every awake monster counts its
// timers down, keeps, drops or picks a target, chases, kites, roams or walks
// home under its share of the step's path budget, strikes and shoots; then
// the heal pass, the landing of shots in flight and the special spells run.
// A static rule set: all state lives in the world model.
//
// Speed: one pass builds per-floor actor and roster lists in reused buffers;
// targeting asks those lists, never the whole actor table or monster table
// per monster, and a step allocates nothing per monster beyond its events.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/monsters/monster_spell_seam.h"
#include "sim/path_search.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class CombatAuthorityPortsBase;
struct HeadlessMonsterSnapshot;

struct MonsterAuthority {
  // How near (Chebyshev tiles) a player must come for an idle monster to
  // take it as its target.
  static constexpr int64_t kAcquireRadiusTiles = 12;

  // One step of dt seconds. `healMonsterIds`: the live monsters of the
  // watched floors for the heal pass, or none to offer it every monster.
  // `budget`: what is left of the step's path budget after the players' own
  // searches; the monsters share it. The events come in the order produced.
  static SimEvents tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                        const std::vector<int64_t>* healMonsterIds, PathFrameBudget& budget, double dt,
                        MonsterSpellSeam& spells = MonsterSpellSeam::neutral());

  // A monster's share of the budget: 0 when nothing is left; everything
  // left (at most 96) for the last monster; else an even split of 8 to 96.
  static int64_t pathShare(int64_t remaining, int64_t monstersLeft);

  // Creature 1213 steps on floors nobody stands on, with a 16-tile leash.
  static bool ticksWhenFloorUnobserved(const HeadlessMonsterSnapshot& monster);
  static int64_t roamMaxDistanceTilesFor(const HeadlessMonsterSnapshot& monster);
  // Lost connection, admin invisibility, night dash, or stalking 2+ tiles away.
  static bool hiddenFromMonsters(const HeadlessActor& actor, int64_t distanceTiles);
};

}  // namespace vorthune
