/*
 * Writes the spots a moving point leaves into a ring buffer, stamped by its own clock, and reads
 * them back newest first.
 */
#include "components/game/sfx/afterimage_plan.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

void AfterimagePlan::update(double dt, double x, double y) {
  _clock += dt;
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (!_hasLast) {
    _hasLast = true;
    _lastX = x;
    _lastY = y;
    return;
  }
  const double dx = x - _lastX, dy = y - _lastY;
  if (dx * dx + dy * dy < kMinStep * kMinStep) return;
  _xs[size_t(_head)] = _lastX;
  _ys[size_t(_head)] = _lastY;
  _times[size_t(_head)] = _clock;
  _head = (_head + 1) % kCapacity;
  _count = std::min(_count + 1, kCapacity);
  _lastX = x;
  _lastY = y;
}

bool AfterimagePlan::sample(int i, AfterimageSample& out) const {
  if (i < 0 || i >= _count) return false;
  // The head is the next slot to write, so the newest spot is one behind it: head 0 and i 0 give
  // -1, which wraps to slot 9.
  const size_t slot = size_t(((_head - 1 - i) % kCapacity + kCapacity) % kCapacity);
  const double a = _clock - _times[slot];
  if (a >= kLife) return false;
  const double w = 1 - a / kLife;
  out = {_xs[slot], _ys[slot], w * w};
  return true;
}

}  // namespace vorthune
