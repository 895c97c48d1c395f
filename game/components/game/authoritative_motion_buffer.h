#pragma once
// Smooth drawing of an actor the client does not control, from the step
// samples the simulation sends: steps play one after another, playback speeds
// up when samples pile up and slows when they run dry, a walk coasts a little
// past its last tile and resumes without a stop, and small disagreements fade
// out as a decaying offset instead of a jump. One buffer per drawn actor.
#include <cstdint>
#include <utility>
#include <vector>
#include <limits>
#include <optional>

namespace vorthune {

struct AuthoritativeMotionSample {
  int64_t sequence = 0;  // below 1: no sequence
  double tick = 0;
  int64_t floorId = 0;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;  // pixels
  double speed = 0;                               // pixels per second
  bool authoritative = true;

  bool isRest() const { return fromX == toX && fromY == toY; }
};

struct AuthoritativeMotionPose {
  int64_t floorId = 0;
  double x = 0, y = 0;
  bool moving = false;
  std::optional<double> targetX, targetY;
  int64_t headingX = 0, headingY = 0;
  bool coasting = false;
  friend bool operator==(const AuthoritativeMotionPose&, const AuthoritativeMotionPose&) = default;
};

struct MotionSmoothing {
  int64_t maxQueued = 4;
  double rateStepPerQueued = 0.25;
  double maxPlaybackRate = 1.6;
  double correctionDecayPerSecond = 12.0;  // 0 switches corrections, tail acceptance and trims off
  double maxCorrectionTilesPerSecond = 6.0;
  double coastMaxSeconds = 0.2;
  double resumeWindowSeconds = 0.25;
  double gapDecay = 0.9;
  double starvedRateFloor = 1.0;

  static const MotionSmoothing& creatures();      // monsters and NPCs
  static const MotionSmoothing& remotePlayers();
};

// The samples waiting behind the current step, first in first out. A ring
// that only grows: a deque takes and frees a block every few samples, and
// every walking actor feeds one several times a second.
class MotionSampleQueue {
 public:
  bool empty() const { return _count == 0; }
  size_t size() const { return _count; }
  const AuthoritativeMotionSample& front() const { return _slots[_head]; }
  const AuthoritativeMotionSample& back() const { return _slots[(_head + _count - 1) % _slots.size()]; }
  void clear() { _head = _count = 0; }
  void push_back(const AuthoritativeMotionSample& s) {
    if (_count == _slots.size()) grow();
    _slots[(_head + _count) % _slots.size()] = s;
    ++_count;
  }
  void pop_front() {
    _head = (_head + 1) % _slots.size();
    --_count;
  }
  void swap(MotionSampleQueue& o) noexcept {
    _slots.swap(o._slots);
    std::swap(_head, o._head);
    std::swap(_count, o._count);
  }

 private:
  void grow() {
    std::vector<AuthoritativeMotionSample> bigger(_slots.empty() ? 8 : _slots.size() * 2);
    for (size_t i = 0; i < _count; ++i) bigger[i] = _slots[(_head + i) % _slots.size()];
    _slots.swap(bigger);
    _head = 0;
  }
  std::vector<AuthoritativeMotionSample> _slots;
  size_t _head = 0, _count = 0;
};

enum class MotionSampleResult { started, queued, accepted, duplicate, stale, gap, corrected, trimmed };

class AuthoritativeMotionBuffer {
 public:
  explicit AuthoritativeMotionBuffer(const MotionSmoothing& settings = MotionSmoothing::creatures());

  void clear();
  MotionSampleResult push(const AuthoritativeMotionSample& sample, double drawnX, double drawnY);
  AuthoritativeMotionPose advance(double dt);

  const AuthoritativeMotionPose& pose() const { return _published; }
  double playbackRate() const { return _playbackRate; }
  size_t queued() const { return _queue.size(); }
  bool walking() const { return _current.has_value(); }
  // The speed the step in play was sent with, before any playback speed-up.
  std::optional<double> currentStepSpeed() const { return _current ? std::optional(_current->speed) : std::nullopt; }
  double correctionX() const { return _corrX; }
  double correctionY() const { return _corrY; }

  static double stepDuration(const AuthoritativeMotionSample& s);

 private:
  void reset();
  void setStep(const AuthoritativeMotionSample& s, double t);
  void setRest(int64_t floorId, double x, double y, bool arrived);
  const AuthoritativeMotionPose& publish();
  void start(const AuthoritativeMotionSample& s);
  void absorbCorrection(bool apply, int64_t floorBefore, double drawnX, double drawnY,
                        double snapDistanceTiles = 3.0);
  void skipCurrentStep(int64_t floorBefore, double drawnX, double drawnY);
  bool resumeAfterIdle(const AuthoritativeMotionSample& s);
  double targetPlaybackRate() const;
  double starvedRate() const;
  void easePlaybackRate(double dt);
  void decayCorrection(double dt);
  bool beginCoast(const AuthoritativeMotionSample& finished);
  double coastDistance() const;
  void advanceCoast(double dt);
  void endCoast() { _coast.reset(); _coastElapsed = 0; _coastDuration = 0; }

  MotionSmoothing _settings;
  int64_t _maxQueued;
  std::optional<AuthoritativeMotionSample> _current;
  MotionSampleQueue _queue;
  std::optional<AuthoritativeMotionSample> _lastPushed;
  std::optional<int64_t> _lastSequence;
  double _stepElapsed = 0;
  bool _hasPose = false;
  int64_t _poseFloor = 0;
  double _baseX = 0, _baseY = 0;
  bool _moving = false;
  std::optional<double> _targetX, _targetY;
  int64_t _headingX = 0, _headingY = 0;
  double _corrX = 0, _corrY = 0;
  std::optional<AuthoritativeMotionSample> _lastFinished, _coast;
  double _coastElapsed = 0, _coastDuration = 0;
  double _idleSeconds = 0, _gapEstimate = 0;
  int64_t _runLength = 0;
  double _playbackRate = 1.0;
  AuthoritativeMotionPose _published;
};

}  // namespace vorthune
