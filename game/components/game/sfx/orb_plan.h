#pragma once
// The orb vocabulary the marks, auras and glows share: one sampled orb
// (offset from an anchor, depth, size, alpha, colour) and the cyclic colour
// ramp they are coloured from. The plans that place orbs live beside the
// glows (components/game/sfx/).
#include <cstdint>
#include <vector>

namespace vorthune {

struct OrbSample {
  double x = 0, y = 0, depth = 1, size = 1, alpha = 1;
  uint32_t color = 0xFFFFFFFF;
};

// The position wraps at 1, the stops lie evenly spaced and the last blends
// back into the first; the stops' alpha is ignored and the result is opaque.
uint32_t orbitHueAt(const std::vector<uint32_t>& hues, double position);

}  // namespace vorthune
