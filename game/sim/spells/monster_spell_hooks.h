#pragma once
// What the monster AI asks of the spell rules each world tick: taunts that
// force a monster's target, and the lifecycle of player-owned summons.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct PathFrameBudget;
struct HeadlessMonsterSnapshot;
using SimEvents = std::vector<SimEventPtr>;

struct ChallengeTaunt {
  // Taunts the monsters around the taunter; their entity ids, ascending.
  static std::vector<int64_t> apply(HeadlessDungeonState& state, const HeadlessActor& taunter, int64_t radiusTiles,
                                    double seconds);
  // The actor the monster must target; an invalid taunter's taunt is dropped.
  static std::optional<std::string> forcedTarget(HeadlessDungeonState& state, const HeadlessMonsterSnapshot& monster);
  // Once per world tick, before monsters act.
  static void tick(HeadlessDungeonState& state, double dt);
};

// The kinds of summon: "goblin_fighter" (1148), "goblin_occultist" (1149)
// and "creature_<n>"; every one is leashed at 9 tiles.
struct SummonDefinitions {
  static std::optional<int64_t> creatureFor(const std::string& summonId);
  static std::string summonIdFor(int64_t creatureId);
};

struct SummonAuthority {
  struct Lifecycle {
    bool finished = false;
    SimEvents events;
    bool follow = false;
  };
  static Lifecycle tickLifecycle(HeadlessDungeonState& state, HeadlessMonsterSnapshot& summon, double dt);
  static SimEvents followOwner(HeadlessDungeonState& state, HeadlessMonsterSnapshot& summon,
                               PathFrameBudget* pathBudget, int64_t maxExpansions);
  // The owner's summon leaves the world (a second Conjure Summon, a logout).
  static SimEvents revokeSummon(const std::string& ownerActorId, HeadlessDungeonState& state);
  static bool canSpawnGoblin(const HeadlessDungeonState& state, const std::string& actorId);
  static SimEvents castCapturedSummon(HeadlessActor& caster, HeadlessDungeonState& state);
  static SimEvents captureMonster(const std::string& actorId, int64_t entityId, HeadlessDungeonState& state);
};

}  // namespace vorthune
