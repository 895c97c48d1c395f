#pragma once
// Turns irregular frame intervals into whole world steps of a fixed length.
// A tolerance of 1e-9 lets intervals that add up to one step in floating
// point still count as one.
namespace vorthune {

class FixedStepAccumulator {
 public:
  static constexpr double kWorldStepSeconds = 0.05;
  static constexpr double kTolerance = 1e-9;

  explicit FixedStepAccumulator(double step = kWorldStepSeconds) : _step(step) {}

  // Adds `dt` (only a finite positive value counts) and answers whether one
  // step is due; at most one step per call (call again with 0 for more).
  bool consume(double dt);
  double accumulated() const { return _accumulated; }
  // Drops carried time beyond `maxSeconds` (a finite positive bound).
  void capAccumulated(double maxSeconds) {
    if (maxSeconds > 0 && _accumulated > maxSeconds) _accumulated = maxSeconds;
  }
  double step() const { return _step; }

 private:
  double _step;
  double _accumulated = 0;
};

}  // namespace vorthune
