#pragma once
// Eight motes arcing from a reviver to a fallen one along a raised
// quadratic curve, swaying across it; phases and sways drawn once.
#include <algorithm>
#include <array>
#include <optional>

#include "components/game/sfx/orb_plan.h"

namespace vorthune {

class ReviveStreamPlan {
 public:
  static constexpr int kMotes = 8;
  explicit ReviveStreamPlan(std::optional<uint64_t> seed = std::nullopt);
  // The arc's raise for ends `distance` apart.
  static double lift(double distance) { return std::min(0.2 * distance + 4, 14.0); }
  // Absolute world position of mote i at a trail step.
  void sample(int i, int step, OrbSample& out, double t, double sx, double sy, double tx, double ty) const;
  // Progress 0..1 along the arc at a time (the reviver's end is 0).
  double progress(int i, double t) const;
  double sway(int i) const { return _sway[size_t(i)]; }
  static uint32_t hue(double position);

 private:
  std::array<double, kMotes> _phase{}, _sway{};
};

}  // namespace vorthune
