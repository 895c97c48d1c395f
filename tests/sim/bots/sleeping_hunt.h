#pragma once
// An offline hunt left running long enough that its hunter sleeps, as the
// world's own clock decides: put it in a world's sessions to sleep a hunter.
#include "sim/world/auto_hunt_session.h"

namespace vorthune::test {

inline AutoHuntSession sleepingHunt(double worldSeconds) {
  return AutoHuntSession{.settings = {},
                         .run = AutoHuntRun(AutoHuntBasePoint{}),
                         .startedAt = worldSeconds - kAutoHuntAsleepAfterSeconds,
                         .endsAt = worldSeconds + kAutoHuntSessionSeconds};
}

}  // namespace vorthune::test
