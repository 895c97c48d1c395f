#pragma once
// One offline hunt a server world runs for an absent player: its settings,
// the brain's memory and its start and end on the world clock.
#include "sim/bots/auto_hunt_brain.h"

namespace vorthune {

inline constexpr double kAutoHuntSessionSeconds = 28800;
inline constexpr double kAutoHuntAsleepAfterSeconds = 180;

struct AutoHuntSession {
  AutoHuntSettings settings;
  AutoHuntRun run;
  double startedAt = 0;
  double endsAt = 0;
};

}  // namespace vorthune
