#pragma once
// The saved cooldowns of the persistent unique passives. A save keeps only
// when each is ready again; a world that takes the character over turns
// those times back into running cooldowns, so a relog or a restart never
// resets one.
#include <cstdint>

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

struct UniquePassiveCooldowns {
  // The longest saved cooldown taken back; a later ready time is not ours.
  static constexpr int64_t kMaxRestoredMs = 3'600'000;

  // Each saved ready time of a persistent passive: passed or too far ahead,
  // it is dropped; else its cooldown runs for what is left (a longer running
  // one is kept) and the player is told of it. Keys of other passives stay
  // untouched. True when an entry was dropped.
  static bool restoreSaved(HeadlessDungeonState& world, HeadlessActor& actor, int64_t nowMs);
  static bool restoreSaved(HeadlessDungeonState& world, HeadlessActor& actor);
};

}  // namespace vorthune
