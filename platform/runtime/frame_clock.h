#pragma once
#include <cstdint>

#include "platform/runtime/executor.h"

namespace engine {

// Turns frame timestamps into frame deltas. The first frame has dt 0.
class FrameClock {
 public:
  // Returns dt in seconds since the previous frame.
  double beginFrame(Duration timestamp) {
    double dt = 0;
    if (_frames > 0) {
      dt = static_cast<double>((timestamp - _last).count()) / 1e6;
      if (dt < 0) dt = 0;  // clocks can step back after a suspend
    }
    _last = timestamp;
    ++_frames;
    _elapsed += dt;
    return dt;
  }
  int64_t frameCount() const { return _frames; }
  double elapsedSeconds() const { return _elapsed; }
  Duration lastTimestamp() const { return _last; }

 private:
  Duration _last{0};
  int64_t _frames = 0;
  double _elapsed = 0;
};

}  // namespace engine
