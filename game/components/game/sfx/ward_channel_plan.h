#pragma once
// The deny-death ward: eight motes spiralling in from the circle to the
// centre, faster as the channel fills; the circle narrows from 20 to 15.
#include <array>
#include <optional>

#include "components/game/sfx/orb_plan.h"

namespace vorthune {

class WardChannelPlan {
 public:
  static constexpr int kOrbs = 8;
  explicit WardChannelPlan(std::optional<uint64_t> seed = std::nullopt);
  static double wardRadius(double progress) { return 20 * (1 - 0.25 * progress); }
  void sample(int i, int step, OrbSample& out, double t, double progress) const;
  double direction(int i) const { return i % 2 ? -1 : 1; }
  static uint32_t hue(double position);

 private:
  std::array<double, kOrbs> _phase{};
};

}  // namespace vorthune
