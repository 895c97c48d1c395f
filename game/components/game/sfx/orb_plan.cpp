/*
 * Blends linearly, channel by channel, between the two stops around a position on a closed ramp;
 * an empty ramp gives white.
 */
#include "components/game/sfx/orb_plan.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

uint32_t orbitHueAt(const std::vector<uint32_t>& hues, double position) {
  if (hues.empty()) return 0xFFFFFFFF;
  if (!std::isfinite(position)) position = 0;
  const size_t n = hues.size();
  const double s = (position - std::floor(position)) * double(n);
  // The modulo catches a tiny negative position, whose fraction rounds up to 1 and would index
  // past the end.
  const size_t i = size_t(std::floor(s)) % n, j = (i + 1) % n;
  const double k = s - std::floor(s);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double a = double((hues[i] >> shift) & 0xFF), b = double((hues[j] >> shift) & 0xFF);
    out |= uint32_t(std::clamp(std::round(a + (b - a) * k), 0.0, 255.0)) << shift;
  }
  return out;
}

}  // namespace vorthune
