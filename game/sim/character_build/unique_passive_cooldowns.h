#pragma once
// The saved cooldowns of the persistent unique passives. A save keeps only
// when each is ready again; a world that takes the character over turns
// those times back into running cooldowns, so a relog or a restart never
// resets one, and tells the player of every cooldown that runs.
#include <cstdint>
#include <vector>

#include "sim/progression/unique_proc_state.h"
#include "sim/protocol/event.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct CombatWorldState;
using SimEvents = std::vector<SimEventPtr>;

struct UniquePassiveCooldowns {
  // The longest saved cooldown taken back; a later ready time is not ours.
  static constexpr int64_t kMaxRestoredMs = 3'600'000;

  struct Restored {
    bool droppedAny = false;                     // an entry left the saved map
    std::vector<UniquePassiveCooldown> running;  // the passives a saved time set running
  };
  // Each saved ready time of a persistent passive: passed or too far ahead,
  // it is dropped; else its cooldown runs for what is left (a longer running
  // one is kept). Keys of other passives stay untouched. Tells nobody: the
  // caller sends `activeEventsFor`.
  static Restored restoreSaved(HeadlessDungeonState& world, HeadlessActor& actor, int64_t nowMs);
  static Restored restoreSaved(HeadlessDungeonState& world, HeadlessActor& actor);

  // One event per passive whose cooldown runs for the actor, in the passives'
  // order (only those of `only` when given). The Static recharge lives with
  // the combat rules: without `combat` it is not told.
  static SimEvents activeEventsFor(const HeadlessDungeonState& world, const HeadlessActor& actor,
                                   const CombatWorldState* combat = nullptr);
  static SimEvents activeEventsFor(const HeadlessDungeonState& world, const HeadlessActor& actor,
                                   const CombatWorldState* combat, const std::vector<UniquePassiveCooldown>& only);
};

}  // namespace vorthune
