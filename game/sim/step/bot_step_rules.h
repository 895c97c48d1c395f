#pragma once
// The world step's bot family: spawn and despawn of bots and their
// per-tick decisions, under the spawn policy of the world that runs them,
// and the worn pets that fetch loot for their owners.
#include "sim/bots/auto_hunt_authority.h"
#include "sim/bots/bat_pet_authority.h"
#include "sim/bots/virtual_player_authority.h"
#include "sim/step/world_step_families.h"

namespace vorthune {

class StepBotRulesFromBots final : public StepBotRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& world) override;
  std::vector<SimIntentPtr> decideVirtualPlayers(HeadlessDungeonState& world, PathFrameBudget& budget,
                                                 const CombatWorldState* combat) override;
  std::vector<SimIntentPtr> decideAutoHunters(HeadlessDungeonState& world, PathFrameBudget& budget,
                                              const CombatWorldState* combat) override;
  SimEvents tickAutoHuntSleep(HeadlessDungeonState& world) override;
  void notePlayerDrops(const SimEvents& events) override { _pets.notePlayerDrops(events); }
  SimEvents tickBatPets(HeadlessDungeonState& world, double dt) override;

  // A new family serves a shared world; the solo host and the co-op host say so.
  VirtualPlayerSpawnPolicy& spawnPolicy() { return _policy; }
  // The arena's answers (none: nobody is in a match).
  void setArenaPort(const VirtualPlayerArena* arena) { _arena = arena; }
  // Path expansions the bots spent in the last decision pass.
  int64_t lastPassExpansions() const { return _lastPassExpansions; }

 private:
  VirtualPlayerSpawnPolicy _policy;
  const VirtualPlayerArena* _arena = nullptr;
  int64_t _lastPassExpansions = 0;
  BatPetAuthority _pets;
};

}  // namespace vorthune
