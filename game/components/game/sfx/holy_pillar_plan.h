#pragma once
// The timing and motes of a rebirth's golden pillar: a column that rises
// and fades, a flash, (arriving) rays and a crown, and ten gold motes
// spiralling up, each after its own delay. Pure functions of the time.
#include <array>
#include <optional>

#include "components/game/sfx/orb_plan.h"

namespace vorthune {

class HolyPillarPlan {
 public:
  static constexpr int kMotes = 10;
  explicit HolyPillarPlan(bool arrival, std::optional<uint64_t> seed = std::nullopt);
  bool arrival() const { return _arrival; }
  double span() const { return _arrival ? 3.4 : 1.6; }
  static double pulse(double t, double start, double peak, double end);
  double column(double t) const;
  double flash(double t) const;
  double rays(double t) const;
  double grow(double t) const;
  static int motesFor(int level) { return level < 2 ? 5 : 10; }
  void sample(int i, int step, OrbSample& out, double t) const;
  static uint32_t gold(int i);
  double delay(int i) const { return _delay[size_t(i)]; }

 private:
  bool _arrival;
  std::array<double, kMotes> _phase{}, _delay{}, _reach{};
};

}  // namespace vorthune
