// The periodic effects tick: bleeding and burning on players and monsters,
// then the final traps.
#include "sim/spells/final_trap.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents DotAuthority::tickAll(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt) {
  SimEvents out = FinalTrapAuthority::tick(state, ports, dt);
  return out;
}

}  // namespace vorthune
