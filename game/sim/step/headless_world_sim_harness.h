#pragma once
// What a server shard drives: one world state, its world step and the event
// applier. Every result is applied back onto the state before it is
// returned for delivery, so the state always matches what clients were told.
#include <memory>

#include "sim/combat/world_combat_ports.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/world/headless_event_applier.h"

namespace vorthune {

class HeadlessWorldSimHarness {
 public:
  explicit HeadlessWorldSimHarness(HeadlessDungeonState& state, WorldStepFamilies families = {});

  // One intent; its events, already applied to the state. A combat sheet
  // intent is answered here (test and in-process use; shards refuse it).
  SimEvents submit(const SimIntentPtr& intent);
  // One world step; its events, already applied.
  SimEvents tickStep(double dt);

  HeadlessDungeonState& state() { return _state; }
  MutableWorldSim& worldStep() { return _step; }
  CombatAuthorityPortsBase& combatPorts() { return _ports; }

 private:
  HeadlessDungeonState& _state;
  HeadlessWorldCombatPorts _ports;
  MutableWorldSim _step;
  HeadlessEventApplier _applier;
};

}  // namespace vorthune
