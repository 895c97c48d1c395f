#pragma once
// What the monster step asks of its neighbours: of the player spell rules
// challenge taunts, the owned-summon lifecycle, wild growth and the hostile
// line of effect; of the story rules the truce. Every answer has a neutral
// default (no taunts, summons left to the monster step, no wild growth, the
// plain projectile line with magic walls, no truce), so the monster rules run
// before those rules are wired; they override the calls they serve.
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessDungeonState;
struct HeadlessMonsterSnapshot;
struct PathFrameBudget;
using SimEvents = std::vector<SimEventPtr>;

class MonsterSpellSeam {
 public:
  virtual ~MonsterSpellSeam() = default;

  // Counts the challenge taunts down once per step.
  virtual void tickTaunts(HeadlessDungeonState&, double /*dt*/) {}
  // The actor a taunt forces on the monster (alive, connected, on its floor,
  // not protected), else none.
  virtual std::optional<std::string> forcedTarget(const HeadlessDungeonState&, const HeadlessMonsterSnapshot&) const {
    return std::nullopt;
  }

  // One step of an owned summon's lifecycle: its cooldowns, its owner's
  // targets, or a move to its owner. `handled` ends the summon's step;
  // `followOwner` sends it after its owner instead of fighting.
  struct SummonLifecycle {
    SimEvents events;
    bool handled = false;
    bool followOwner = false;
  };
  // Neutral: the monster step counts the summon's cooldowns itself and lets
  // it fight its current target.
  virtual SummonLifecycle tickSummonLifecycle(HeadlessDungeonState&, HeadlessMonsterSnapshot& summon, double dt);
  virtual SimEvents followOwner(HeadlessDungeonState&, HeadlessMonsterSnapshot& /*summon*/, PathFrameBudget&,
                                int64_t /*share*/) {
    return {};
  }

  // Thorn roots and wild growth hold a monster in place.
  virtual bool onWildGrowth(const HeadlessDungeonState&, int64_t /*floorId*/, int64_t /*x*/, int64_t /*y*/) const {
    return false;
  }
  // No magic wall on either end tile and a clear projectile line.
  virtual bool hostileSpellLineClear(const HeadlessDungeonState&, int64_t floorId, int64_t fromX, int64_t fromY,
                                     int64_t toX, int64_t toY) const;

  // The truce of a wild monster, once per step before it acts: counts the
  // truce timers, may start or break a truce (appending its events) and
  // answers whether the monster is calmed this step. Neutral: no truce.
  virtual bool tickTruce(HeadlessDungeonState&, HeadlessMonsterSnapshot& /*monster*/, SimEvents& /*events*/,
                         double /*dt*/) {
    return false;
  }

  // The answers of a world without the spell rules.
  static MonsterSpellSeam& neutral();
};

}  // namespace vorthune
