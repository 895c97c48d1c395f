/*
 * Gathers frame time and pays it out one step at a time, carrying the rest.
 */
#include "sim/step/fixed_step_accumulator.h"

#include <cmath>

namespace vorthune {

bool FixedStepAccumulator::consume(double dt) {
  if (std::isfinite(dt) && dt > 0) _accumulated += dt;
  if (_accumulated + kTolerance < _step) return false;
  // Subtracting keeps the surplus: 0.07 gathered leaves 0.02 after a 0.05 step.
  _accumulated -= _step;
  return true;
}

}  // namespace vorthune
