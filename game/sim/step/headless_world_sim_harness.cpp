/*
 * Wraps a world step so that each call drains the step's queue and applies the drained events to
 * the state before handing them back to the caller.
 */
#include "sim/step/headless_world_sim_harness.h"

#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

HeadlessWorldSimHarness::HeadlessWorldSimHarness(HeadlessDungeonState& state, WorldStepFamilies families)
    : _state(state), _ports(state), _step(state, _ports, families), _applier(state) {}

SimEvents HeadlessWorldSimHarness::submit(const SimIntentPtr& intent) {
  if (!intent) return {};
  SimEvents events;
  // This branch never touches the step, so whatever the step still has pending stays queued until
  // the next drain.
  if (auto sheet = intentAs<CombatSheetIntent>(intent)) {
    _state.applyTestCombatSheet(*sheet);
    const HeadlessActor* actor = _state.actorState(sheet->actorId);
    if (actor && _state.levelOf(*actor) > 2) events = _state.maybeUnlockHunterIdentity(sheet->actorId);
  } else {
    _step.submitIntent(intent);
    events = _step._takeEvents();
  }
  _applier.apply(events);
  return events;
}

SimEvents HeadlessWorldSimHarness::tickStep(double dt) {
  _step._tick(dt);
  SimEvents events = _step._takeEvents();
  _applier.apply(events);
  return events;
}

}  // namespace vorthune
