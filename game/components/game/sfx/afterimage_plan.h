#pragma once
// The last ten spots a followed point left behind, each stamped when it was
// left (a spot is recorded once the point has moved 4 px from the last
// one), and the weight of a spot by its age: (1 - age / 0.5)^2.
#include <array>
#include <cstdint>

namespace vorthune {

struct AfterimageSample {
  double x = 0, y = 0, weight = 0;
};

class AfterimagePlan {
 public:
  static constexpr double kLife = 0.5, kMinStep = 4;
  static constexpr int kCapacity = 10;
  void update(double dt, double x, double y);
  // The i-th newest spot still showing; false past the count or the life.
  bool sample(int i, AfterimageSample& out) const;
  int count() const { return _count; }

 private:
  std::array<double, kCapacity> _xs{}, _ys{}, _times{};
  int _head = 0, _count = 0;
  double _lastX = 0, _lastY = 0;
  bool _hasLast = false;
  double _clock = 0;
};

}  // namespace vorthune
