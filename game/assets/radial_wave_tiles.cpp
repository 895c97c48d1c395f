#include "assets/radial_wave_tiles.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vorthune {

namespace {
constexpr double kZero = 1e-12;
constexpr double kTie = 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

RadialWaveWalk::RadialWaveWalk(int64_t originX, int64_t originY, double angle)
    : _ox(originX), _oy(originY), _x(originX), _y(originY) {
  double c = std::cos(angle), s = std::sin(angle);
  // A NaN or infinite angle has no direction: nothing to walk.
  if (!std::isfinite(c) || !std::isfinite(s) || (std::abs(c) < kZero && std::abs(s) < kZero)) {
    _ended = true;
    return;
  }
  _stepX = c >= 0 ? 1 : -1;
  _stepY = s >= 0 ? 1 : -1;
  _dX = std::abs(c) >= kZero ? 1 / std::abs(c) : kInf;
  _dY = std::abs(s) >= kZero ? 1 / std::abs(s) : kInf;
  _tX = std::abs(c) >= kZero ? 0.5 / std::abs(c) : _dX;
  _tY = std::abs(s) >= kZero ? 0.5 / std::abs(s) : _dY;
}

bool RadialWaveWalk::within(int64_t x, int64_t y) const {
  return std::max(std::abs(x - _ox), std::abs(y - _oy)) <= kReach;
}

std::optional<RadialTile> RadialWaveWalk::next() {
  if (_queueAt < _queued) return _queue[_queueAt++];
  if (_endAfterQueue) _ended = true;
  while (!_ended) {
    if (_tX < _tY - kTie) {
      int64_t nx = _x + _stepX;
      if (!within(nx, _y)) break;
      _x = nx;
      _tX += _dX;
      return RadialTile{_x, _y};
    }
    if (_tY < _tX - kTie) {
      int64_t ny = _y + _stepY;
      if (!within(_x, ny)) break;
      _y = ny;
      _tY += _dY;
      return RadialTile{_x, _y};
    }
    // Within the tie tolerance of a corner: both sides, then the diagonal.
    int64_t nx = _x + _stepX, ny = _y + _stepY;
    _queued = _queueAt = 0;
    if (within(nx, _y)) _queue[_queued++] = {nx, _y};
    if (within(_x, ny)) _queue[_queued++] = {_x, ny};
    if (!within(nx, ny)) {
      _endAfterQueue = true;
    } else {
      // The diagonal goes last; it is the queue's tail, so hold it separately.
      RadialTile diag{nx, ny};
      _x = nx;
      _y = ny;
      _tX += _dX;
      _tY += _dY;
      // Both sides are inside whenever the diagonal is.
      RadialTile first = _queue[0];
      _queue[0] = _queue[1];
      _queue[1] = diag;
      _queued = 2;
      _queueAt = 0;
      return first;
    }
    if (_queueAt < _queued) return _queue[_queueAt++];
    _ended = true;
  }
  _ended = true;
  return std::nullopt;
}

}  // namespace vorthune
