#include "sim/step/bot_step_rules.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents StepBotRulesFromBots::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  switch (intent.kind()) {
    case SimIntentKind::spawnVirtualPlayer:
      return VirtualPlayerAuthority::applySpawn(static_cast<const SpawnVirtualPlayerIntent&>(intent), world, _policy);
    case SimIntentKind::despawnVirtualPlayer:
      return VirtualPlayerAuthority::applyDespawn(static_cast<const DespawnVirtualPlayerIntent&>(intent), world,
                                                  _policy);
    case SimIntentKind::startOfflineAutoHunt:
      return AutoHuntAuthority::applyStart(static_cast<const StartOfflineAutoHuntIntent&>(intent), world);
    case SimIntentKind::setAutoAcceptPartyInvites:
      return AutoHuntAuthority::applySetAutoAcceptPartyInvites(
          static_cast<const SetAutoAcceptPartyInvitesIntent&>(intent), world);
    default:
      return {};
  }
}

std::vector<SimIntentPtr> StepBotRulesFromBots::decideVirtualPlayers(HeadlessDungeonState& world,
                                                                     PathFrameBudget& budget,
                                                                     const CombatWorldState* combat) {
  return VirtualPlayerAuthority::decideAll(world, budget, _policy, _arena, &_lastPassExpansions, combat);
}

std::vector<SimIntentPtr> StepBotRulesFromBots::decideAutoHunters(HeadlessDungeonState& world, PathFrameBudget& budget,
                                                                  const CombatWorldState* combat) {
  return AutoHuntAuthority::decideAll(world, budget, combat);
}

SimEvents StepBotRulesFromBots::tickAutoHuntSleep(HeadlessDungeonState& world) {
  return AutoHuntAuthority::tickSleep(world);
}

}  // namespace vorthune
