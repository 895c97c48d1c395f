/*
 * Routes bot intents and the bots' decisions in a step to the authorities that carry them out. The
 * object itself keeps what must last between calls: the spawn policy, the arena port, the pets'
 * memory and the path count of the last pass. Decisions come back as intents for the caller and
 * are not applied here.
 */
#include "sim/step/bot_step_rules.h"

#include "sim/items/loot_authority.h"
#include "sim/step/forge_loot_world.h"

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
    // A kind outside this family is no error; it yields no events.
    default:
      return {};
  }
}

SimEvents StepBotRulesFromBots::tickBatPets(HeadlessDungeonState& world, double dt) {
  // What a pet brings reaches the bag as the owner's own pickup: the
  // filter knows the owner's recipes and a new one is read, not carried.
  const ForgeLootWorld view(world);
  // The loot authority is a temporary over the local view, so neither may be kept by the pets
  // beyond this call.
  return _pets.tick(world, items::LootAuthority(view), dt);
}

std::vector<SimIntentPtr> StepBotRulesFromBots::decideVirtualPlayers(HeadlessDungeonState& world,
                                                                     PathFrameBudget& budget,
                                                                     const CombatWorldState* combat) {
  // The pass writes its path spending straight into _lastPassExpansions, which
  // lastPassExpansions() then reports. A null arena means nobody is in a match.
  return VirtualPlayerAuthority::decideAll(world, budget, _policy, _arena, &_lastPassExpansions, combat);
}

std::vector<SimIntentPtr> StepBotRulesFromBots::decideAutoHunters(HeadlessDungeonState& world, PathFrameBudget& budget,
                                                                  const CombatWorldState* combat) {
  // Auto hunters take neither the spawn policy nor the arena, and their path spending does not go
  // into _lastPassExpansions.
  return AutoHuntAuthority::decideAll(world, budget, combat);
}

SimEvents StepBotRulesFromBots::tickAutoHuntSleep(HeadlessDungeonState& world) {
  return AutoHuntAuthority::tickSleep(world);
}

}  // namespace vorthune
