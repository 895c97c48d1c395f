#pragma once
// The spell rules' timed work in one world step: first the pending spell
// impacts, later (inside the buff tick) the cooldowns and the effects over
// time on every actor and monster.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/combat/combat_ports.h"

namespace vorthune {

class HeadlessDungeonState;

// A rule that failed while resolving one actor's deferred work.
struct PlayerSimulationFault : std::runtime_error {
  PlayerSimulationFault(std::string actorId, std::string operation, const std::string& error)
      : std::runtime_error(error), actorId(std::move(actorId)), operation(std::move(operation)) {}
  std::string actorId;
  std::string operation;  // "deferred_spell:<spell id>"
};

struct SpellImpactTick {
  using Present = std::function<bool(const std::string& actorId)>;
  // Resolves every impact of the state's queue that falls due in this step.
  // A failing impact is dropped and reported in `faults` for it alone; the
  // others of the step still resolve. `present` defaults to "the actor is
  // in the state".
  static SimEvents tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt,
                        std::vector<PlayerSimulationFault>* faults = nullptr, const Present& present = {});
};

struct DotAuthority {
  // Bleeding and burning on players and monsters, channels, auras, zones
  // and traps, in that order.
  static SimEvents tickAll(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt);
};

}  // namespace vorthune
