#pragma once
// Lowers the lighting quality (3 full .. 0) before frames are lost: it
// smooths the measured frame work and, once that stayed above the budget
// for 3 s, drops one level, then waits 10 s before it may drop again. The
// first drop is announced once; later ones are silent.
#include <optional>

namespace vorthune {

class FrameWatchdog {
 public:
  // A frame's own work (update plus render) above 14 ms leaves too little of
  // a 60 Hz frame; a frame's interval is only a late sign (vsync hides the
  // work until frames are already dropped), so it is judged against 20 ms.
  static constexpr double kWorkBudgetMs = 14;
  static constexpr double kIntervalBudgetMs = 20;
  static constexpr double kSlowSeconds = 3;
  static constexpr double kCooldownSeconds = 10;

  // Level 3 again; the notice stays spent for the life of the watchdog.
  void reset();
  // True exactly when this tick made the first drop (post the notice then).
  // `workMs`: the frame's measured work; none judges by the interval dt,
  // less the part of it the view let pass on purpose (`rested`).
  bool tick(double dt, std::optional<double> workMs = std::nullopt, double rested = 0);

  int level = 3;
  double averageMs = 16;
  double slowFor = 0;
  double cooldown = 0;
  bool announced = false;
};

}  // namespace vorthune
