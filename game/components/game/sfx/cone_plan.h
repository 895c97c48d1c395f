#pragma once
// The geometry and timing of a breath cone: seven orbs racing out with
// short trails and weaving, nine lanes of light shooting along the cone.
// Delays are the same for every breath; speeds and weave phases are drawn
// once. Samples are pure functions of the normalised time.
#include <array>
#include <optional>

namespace vorthune {

struct ConeSample {
  double distance = 0, offset = 0, size = 1, alpha = 1, tone = 0.4;
};

class ConePlan {
 public:
  static constexpr int kOrbs = 7, kLanes = 9;
  ConePlan(double halfAngle, double reach, std::optional<uint64_t> seed = std::nullopt);
  static double envelope(double x);
  double reach(double u) const;
  void orb(int i, int k, ConeSample& s, double u) const;
  void lane(int i, ConeSample& s, double u) const;
  double delay(int i) const { return _delay[size_t(i)]; }
  double laneDelay(int i) const { return _laneDelay[size_t(i)]; }

  double halfAngle, fullReach;

 private:
  std::array<double, kOrbs> _delay{}, _speed{}, _phase{};
  std::array<double, kLanes> _laneDelay{};
};

}  // namespace vorthune
