#pragma once
// One offline hunt a server world runs for an absent player: its settings,
// the brain's memory and its start and end on the world clock. The world
// keeps one per hunting actor; the auto-hunt rules (sim/bots) drive it.
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

#include "sim/protocol/auto_hunt_settings.h"

namespace vorthune {

inline constexpr double kAutoHuntSessionSeconds = 28800;
inline constexpr double kAutoHuntAsleepAfterSeconds = 180;

// The memory of one hunt; only the brain changes it.
struct AutoHuntRun {
  explicit AutoHuntRun(AutoHuntBasePoint basePoint) : base(basePoint) {}

  AutoHuntBasePoint base;
  std::optional<int64_t> lockedTargetId;
  std::optional<int64_t> selectedTargetId;
  std::optional<double> awaySince;
  bool returning = false;
  double lastHpPotionAt = -std::numeric_limits<double>::infinity();
  double lastMpPotionAt = -std::numeric_limits<double>::infinity();
  std::map<int64_t, double> keepActiveNextAt;
  std::optional<int64_t> stallTargetId;
  int64_t stallDistance = 0;
  double stallProgressAt = 0;
  std::map<int64_t, double> skipUntil;
};

struct AutoHuntSession {
  AutoHuntSettings settings;
  AutoHuntRun run;
  double startedAt = 0;
  double endsAt = 0;

  // A hunt sleeps once it has run for kAutoHuntAsleepAfterSeconds.
  bool asleepAt(double worldSeconds) const { return worldSeconds - startedAt >= kAutoHuntAsleepAfterSeconds; }
};

}  // namespace vorthune
