/*
 * Routes the two bot intents and the per-tick decision pass to VirtualPlayerAuthority, adding the
 * stored policy. The static casts rely on the kind the switch has just tested, and other kinds
 * yield no events.
 */
#include "sim/bots/bot_step_rules.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents StepBotRulesFromBots::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  switch (intent.kind()) {
    case SimIntentKind::spawnVirtualPlayer:
      return VirtualPlayerAuthority::applySpawn(static_cast<const SpawnVirtualPlayerIntent&>(intent), world, _policy);
    case SimIntentKind::despawnVirtualPlayer:
      return VirtualPlayerAuthority::applyDespawn(static_cast<const DespawnVirtualPlayerIntent&>(intent), world,
                                                  _policy);
    default:
      return {};
  }
}

std::vector<SimIntentPtr> StepBotRulesFromBots::decideVirtualPlayers(HeadlessDungeonState& world,
                                                                     PathFrameBudget& budget) {
  // _lastPassExpansions is overwritten on each pass, not summed over passes.
  return VirtualPlayerAuthority::decideAll(world, budget, _policy, _arena, &_lastPassExpansions);
}

}  // namespace vorthune
