#pragma once
#include <algorithm>

namespace vorthune {

struct Config {
  // Playback rate of a walk animation at `speed` against the speed it was drawn for.
  static double walkAnimSpeedFactor(double speed, double referenceSpeed) {
    // Also rejects NaN: comparisons with it are false.
    if (!(referenceSpeed > 0) || !(speed > 0)) return 1.0;
    double f = speed / referenceSpeed;
    if (f != f) return 1.0;  // infinity over infinity
    return std::clamp(f, 0.25, 4.0);
  }
};

}  // namespace vorthune
