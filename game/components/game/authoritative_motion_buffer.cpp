/*
 * Turns discrete tile steps into a continuous drawn position. push sorts an incoming sample into a
 * rest, a continuation of the queue or a fresh start; advance spends frame time on the current
 * step, then the queue, then a coast. Both move a base position, and publish adds the correction
 * offset to it. That offset must be taken after the base has moved, since it is the distance from
 * the new base back to what was on screen. Waits measured while idle feed a gap estimate, which
 * sets the length of a coast and the slowdown on an empty queue.
 */
#include "components/game/authoritative_motion_buffer.h"

#include <algorithm>
#include <cmath>

#include "core/tile_geometry.h"

namespace vorthune {

namespace {

constexpr double kTile = 16.0;
// Seconds; a shorter wait between two steps does not count as a gap.
constexpr double kMinGap = 0.02;
constexpr double kCoastFactor = 1.5;
constexpr double kCoastCapPx = 4.0;
constexpr double kResumeFractionCap = 0.9;
// Seconds of one frame that may carry over past the end of a step.
constexpr double kMaxLeftover = 1.0 / 30.0;
constexpr double kPointEpsilon = 0.001;
constexpr double kAdjacentTiles = 1.01;

int64_t sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Compares per axis with a tolerance, because pixel positions are doubles; a NaN coordinate
// matches nothing.
bool samePoint(double ax, double ay, double bx, double by) {
  return std::fabs(ax - bx) <= kPointEpsilon && std::fabs(ay - by) <= kPointEpsilon;
}

// Diagonal neighbours count too: each axis may differ by up to 16.16 pixels, but the two points
// must not coincide.
bool adjacent(double ax, double ay, double bx, double by) {
  return std::fabs(ax - bx) <= kAdjacentTiles * kTile && std::fabs(ay - by) <= kAdjacentTiles * kTile &&
         !samePoint(ax, ay, bx, by);
}

double stepLength(const AuthoritativeMotionSample& s) { return std::hypot(s.toX - s.fromX, s.toY - s.fromY); }

bool sameHeading(const AuthoritativeMotionSample& a, const AuthoritativeMotionSample& b) {
  return sign(a.toX - a.fromX) == sign(b.toX - b.fromX) && sign(a.toY - a.fromY) == sign(b.toY - b.fromY);
}

}  // namespace

// The values follow the field order of MotionSmoothing. The last one, a starved rate floor of 1.0,
// means creatures do not slow down on an empty queue.
const MotionSmoothing& MotionSmoothing::creatures() {
  static const MotionSmoothing s{4, 0.25, 1.6, 12.0, 6.0, 0.2, 0.25, 0.9, 1.0};
  return s;
}

// Compared with creatures: a longer queue, a longer resume window, and playback that may slow to
// 0.7 when no step is waiting.
const MotionSmoothing& MotionSmoothing::remotePlayers() {
  static const MotionSmoothing s{8, 0.25, 1.8, 12.0, 6.0, 0.2, 0.6, 0.95, 0.7};
  return s;
}

AuthoritativeMotionBuffer::AuthoritativeMotionBuffer(const MotionSmoothing& settings)
    : _settings(settings), _maxQueued(std::max<int64_t>(settings.maxQueued, 0)) {}

double AuthoritativeMotionBuffer::stepDuration(const AuthoritativeMotionSample& s) {
  const bool diagonal = s.toX != s.fromX && s.toY != s.fromY;
  return gridStepSeconds(s.speed, diagonal);
}

// The settings survive. Forgetting the last sequence lets the next sample in whatever its number,
// and a zero gap estimate means no coasting until a new gap has been measured.
void AuthoritativeMotionBuffer::reset() {
  _current.reset();
  _queue.clear();
  _lastPushed.reset();
  _lastSequence.reset();
  _stepElapsed = 0;
  _hasPose = false;
  _poseFloor = 0;
  _baseX = _baseY = 0;
  _moving = false;
  _targetX.reset();
  _targetY.reset();
  _headingX = _headingY = 0;
  _corrX = _corrY = 0;
  _lastFinished.reset();
  endCoast();
  _idleSeconds = _gapEstimate = 0;
  _runLength = 0;
  _playbackRate = 1.0;
  _published = AuthoritativeMotionPose{};
}

void AuthoritativeMotionBuffer::clear() { reset(); }

// Writes the base pose only; the caller publishes. A t that is not finite counts as the start of
// the step. The heading is taken from the base to the target, so it is zero at t = 1.
void AuthoritativeMotionBuffer::setStep(const AuthoritativeMotionSample& s, double t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  _hasPose = true;
  _poseFloor = s.floorId;
  _baseX = s.fromX + (s.toX - s.fromX) * t;
  _baseY = s.fromY + (s.toY - s.fromY) * t;
  _moving = t < 1;
  _targetX = s.toX;
  _targetY = s.toY;
  _headingX = sign(s.toX - _baseX);
  _headingY = sign(s.toY - _baseY);
}

// An arrival keeps the tile as its target, while a rest the simulation sent has no target.
void AuthoritativeMotionBuffer::setRest(int64_t floorId, double x, double y, bool arrived) {
  _hasPose = true;
  _poseFloor = floorId;
  _baseX = x;
  _baseY = y;
  _moving = false;
  if (arrived) {
    _targetX = x;
    _targetY = y;
  } else {
    _targetX.reset();
    _targetY.reset();
  }
  _headingX = _headingY = 0;
}

const AuthoritativeMotionPose& AuthoritativeMotionBuffer::publish() {
  _published = AuthoritativeMotionPose{_poseFloor, _baseX + _corrX, _baseY + _corrY, _moving, _targetX,
                                       _targetY,   _headingX,       _headingY,       _coast.has_value()};
  return _published;
}

// Drops the queue and any coast, and sets the run length to 1; a caller that continues a run has
// to save these first and put them back. The correction offset stays as it was.
void AuthoritativeMotionBuffer::start(const AuthoritativeMotionSample& s) {
  _current = s;
  _queue.clear();
  endCoast();
  _stepElapsed = 0;
  _runLength = 1;
  setStep(s, 0);
  publish();
}

// Sets the offset so that the published position equals the drawn one: drawn at 100 with the base
// now at 96 gives 4, which then decays. A changed floor, or a distance above the limit (48 pixels
// by default), leaves no offset and the figure jumps.
void AuthoritativeMotionBuffer::absorbCorrection(bool apply, int64_t floorBefore, double drawnX, double drawnY,
                                                 double snapDistanceTiles) {
  _corrX = _corrY = 0;
  if (_settings.correctionDecayPerSecond > 0 && apply && floorBefore == _poseFloor) {
    const double dx = drawnX - _baseX, dy = drawnY - _baseY;
    // A drawn position that is not a number never passes this test.
    if (std::hypot(dx, dy) <= snapDistanceTiles * kTile) {
      _corrX = dx;
      _corrY = dy;
    }
  }
  publish();
}

// Needs a non-empty queue. The queue is swapped out first because start clears it.
void AuthoritativeMotionBuffer::skipCurrentStep(int64_t floorBefore, double drawnX, double drawnY) {
  const int64_t run = _runLength;
  MotionSampleQueue waiting;
  waiting.swap(_queue);
  const AuthoritativeMotionSample first = waiting.front();
  waiting.pop_front();
  start(first);
  _queue = std::move(waiting);
  _runLength = run;
  // With a finite correction speed, any distance is glided over; without one, the usual three
  // tiles apply.
  const double snap = std::isfinite(_settings.maxCorrectionTilesPerSecond)
                          ? std::numeric_limits<double>::infinity()
                          : 3.0;
  absorbCorrection(true, floorBefore, drawnX, drawnY, snap);
}

// Continues a walk when the new step leaves from the tile where the last one ended, on the same
// floor and within the resume window. On false nothing has changed, and the caller starts afresh.
bool AuthoritativeMotionBuffer::resumeAfterIdle(const AuthoritativeMotionSample& s) {
  if (!_lastFinished || _lastFinished->floorId != s.floorId) return false;
  if (!samePoint(s.fromX, s.fromY, _lastFinished->toX, _lastFinished->toY)) return false;
  if (!(_idleSeconds <= _settings.resumeWindowSeconds)) return false;
  // A longer wait raises the estimate at once, a shorter one lowers it slowly: with decay 0.9, an
  // estimate of 0.10 and a wait of 0.05 give 0.09.
  _gapEstimate = _idleSeconds >= kMinGap ? std::max(_idleSeconds, _gapEstimate * _settings.gapDecay)
                                         : _gapEstimate * _settings.gapDecay;
  const int64_t run = _runLength;
  // Read before start, which ends the coast.
  const double coasted = (_coast && sameHeading(*_coast, s)) ? coastDistance() : 0;
  start(s);
  _runLength = run + 1;
  if (coasted > 0) {
    const double length = stepLength(s);
    // Ground already covered by the coast counts towards the step: 4 of 16 pixels starts it at
    // 0.25.
    const double fraction = length > 0 ? std::min(coasted / length, kResumeFractionCap) : 0;
    _stepElapsed = fraction * stepDuration(s);
    setStep(s, fraction);
    publish();
  }
  return true;
}

MotionSampleResult AuthoritativeMotionBuffer::push(const AuthoritativeMotionSample& sample, double drawnX,
                                                   double drawnY) {
  bool gap = false;
  // Samples with a sequence below 1 skip the order checks and leave the last sequence alone.
  if (sample.sequence >= 1 && _lastSequence) {
    if (sample.sequence == *_lastSequence) return MotionSampleResult::duplicate;
    if (sample.sequence < *_lastSequence) return MotionSampleResult::stale;
    gap = sample.sequence - *_lastSequence > 1;
  }
  if (sample.sequence > 0) _lastSequence = sample.sequence;
  _lastPushed = sample;
  // Taken before the pose changes, so that absorbCorrection can tell a floor change. Without a
  // pose the sample's own floor stands in.
  const int64_t floorBefore = _hasPose ? _poseFloor : sample.floorId;

  if (sample.isRest()) {
    _current.reset();
    _queue.clear();
    endCoast();
    _stepElapsed = 0;
    _runLength = 0;
    // Without a finished step, the next sample cannot resume the walk and starts a new one.
    _lastFinished.reset();
    setRest(sample.floorId, sample.toX, sample.toY, false);
    absorbCorrection(true, floorBefore, drawnX, drawnY);
    return gap ? MotionSampleResult::gap : MotionSampleResult::corrected;
  }

  if (!gap && _current && _poseFloor == sample.floorId) {
    // The step in play was reported again; it goes on undisturbed, as does the queue.
    if (samePoint(sample.toX, sample.toY, _current->toX, _current->toY)) return MotionSampleResult::accepted;
    const AuthoritativeMotionSample& tail = _queue.empty() ? *_current : _queue.back();
    if (_settings.correctionDecayPerSecond > 0 && !_queue.empty() &&
        samePoint(sample.toX, sample.toY, tail.toX, tail.toY))
      return MotionSampleResult::accepted;
    // A sample joins the queue only if it leaves from the end of the last waiting step, or of the
    // current one when none waits. Anything else restarts from the sample.
    if (samePoint(sample.fromX, sample.fromY, tail.toX, tail.toY) &&
        adjacent(sample.toX, sample.toY, tail.toX, tail.toY)) {
      if (static_cast<int64_t>(_queue.size()) < _maxQueued) {
        _queue.push_back(sample);
        ++_runLength;
        // The step came before the walk ran dry, so the expected gap shrinks.
        _gapEstimate *= _settings.gapDecay;
        return MotionSampleResult::queued;
      }
      // The queue is full: the new step goes in and the current one is dropped, which brings the
      // queue back to its limit. The jump in the base becomes a correction.
      if (_settings.correctionDecayPerSecond > 0) {
        _queue.push_back(sample);
        ++_runLength;
        skipCurrentStep(floorBefore, drawnX, drawnY);
        return MotionSampleResult::trimmed;
      }
    }
    start(sample);
    absorbCorrection(true, floorBefore, drawnX, drawnY);
    return MotionSampleResult::corrected;
  }

  // Reached after a sequence gap, on a floor change during a step, or with no step in play; only
  // the last may resume.
  if (gap || _current) {
    start(sample);
  } else if (!resumeAfterIdle(sample)) {
    start(sample);
  }
  absorbCorrection(true, floorBefore, drawnX, drawnY);
  return gap ? MotionSampleResult::gap : MotionSampleResult::started;
}

// Stretches the step over the expected wait: a 0.3 second step with a 0.1 second gap plays at
// 0.75. The floor bounds this from below.
double AuthoritativeMotionBuffer::starvedRate() const {
  if (_settings.starvedRateFloor >= 1 || !_current || _gapEstimate < kMinGap) return 1.0;
  const double d = stepDuration(*_current);
  return std::max(_settings.starvedRateFloor, d / (_gapEstimate + d));
}

// One waiting step is normal and plays at 1. For creatures three give 1.5, and four would give
// 1.75 but are capped at 1.6.
double AuthoritativeMotionBuffer::targetPlaybackRate() const {
  const size_t n = _queue.size();
  if (n == 0) return starvedRate();
  if (n == 1 || _settings.rateStepPerQueued <= 0) return 1.0;
  return std::min(_settings.maxPlaybackRate, 1 + _settings.rateStepPerQueued * static_cast<double>(n - 1));
}

void AuthoritativeMotionBuffer::easePlaybackRate(double dt) {
  const double target = targetPlaybackRate();
  if (_playbackRate == target) return;
  _playbackRate += (target - _playbackRate) * (1 - std::exp(-8 * dt));
  if (std::fabs(target - _playbackRate) < 0.005) _playbackRate = target;
}

void AuthoritativeMotionBuffer::decayCorrection(double dt) {
  if (_corrX == 0 && _corrY == 0) return;
  double k = std::exp(-_settings.correctionDecayPerSecond * dt);
  const double magnitude = std::hypot(_corrX, _corrY);
  const double limit = _settings.maxCorrectionTilesPerSecond * kTile * dt;
  // Caps the glide speed. For creatures at 1/60 second, a 20 pixel offset would lose about 3.6
  // pixels, but the limit is 1.6, so k becomes 0.92.
  if (std::isfinite(_settings.maxCorrectionTilesPerSecond) && (1 - k) * magnitude > limit) k = 1 - limit / magnitude;
  _corrX *= k;
  _corrY *= k;
  // Ends the exponential tail, so that an idle advance can return early.
  if (std::fabs(_corrX) < 0.05 && std::fabs(_corrY) < 0.05) _corrX = _corrY = 0;
}

// A single step does not coast, nor does a walk without a measured gap. An estimate of 0.10 gives
// 0.15 seconds, subject to the settings' maximum.
bool AuthoritativeMotionBuffer::beginCoast(const AuthoritativeMotionSample& finished) {
  if (_settings.coastMaxSeconds <= 0 || _runLength <= 1 || _gapEstimate < kMinGap) return false;
  const double duration = std::min(_gapEstimate * kCoastFactor, _settings.coastMaxSeconds);
  if (!(duration > 0)) return false;
  _coast = finished;
  _coastElapsed = 0;
  _coastDuration = duration;
  return true;
}

double AuthoritativeMotionBuffer::coastDistance() const {
  if (!_coast || _coastDuration <= 0) return 0;
  const double t = std::min(_coastElapsed, _coastDuration);
  // At 40 pixels a second and a 0.15 second coast the figure ends 3 pixels past the tile, half of
  // what full speed would cover.
  const double v = stepLength(*_coast) / stepDuration(*_coast);
  // Decelerates to rest at the end of the coast.
  return std::min(v * (t - t * t / (2 * _coastDuration)), kCoastCapPx);
}

void AuthoritativeMotionBuffer::advanceCoast(double dt) {
  _coastElapsed += dt;
  // A copy, because endCoast clears the coast while its tile is still needed.
  const AuthoritativeMotionSample c = *_coast;
  // A finished coast holds its furthest point until the resume window has passed, so a late step
  // can still pick it up from there.
  if (_coastElapsed >= _coastDuration && _idleSeconds >= _settings.resumeWindowSeconds) {
    const double drawnX = _baseX + _corrX, drawnY = _baseY + _corrY;
    endCoast();
    _runLength = 0;
    setRest(c.floorId, c.toX, c.toY, true);
    absorbCorrection(true, c.floorId, drawnX, drawnY);  // glide back onto the tile
    return;
  }
  const double length = stepLength(c);
  const double ux = length > 0 ? (c.toX - c.fromX) / length : 0, uy = length > 0 ? (c.toY - c.fromY) / length : 0;
  const double d = coastDistance();
  _baseX = c.toX + ux * d;
  _baseY = c.toY + uy * d;
  _poseFloor = c.floorId;
  _moving = _coastElapsed < _coastDuration;
  _targetX = c.toX;
  _targetY = c.toY;
  _headingX = sign(c.toX - c.fromX);
  _headingY = sign(c.toY - c.fromY);
}

AuthoritativeMotionPose AuthoritativeMotionBuffer::advance(double dt) {
  if (!std::isfinite(dt) || dt <= 0) return _published;
  if (!_current) {
    _idleSeconds += dt;
    if (!_coast && _corrX == 0 && _corrY == 0) return _published;
    // Decays before the coast advances, so an offset created by the coast's end is first published
    // whole, without a jump.
    decayCorrection(dt);
    if (_coast) advanceCoast(dt);
    return publish();
  }
  decayCorrection(dt);
  easePlaybackRate(dt);
  while (_current) {
    const double duration = stepDuration(*_current);
    // Real seconds left at the current rate: 0.1 seconds of step at rate 1.25 take 0.08.
    const double remaining = (duration - _stepElapsed) / _playbackRate;
    if (dt < remaining) {
      _stepElapsed += dt * _playbackRate;
      setStep(*_current, _stepElapsed / duration);
      break;
    }
    const AuthoritativeMotionSample finished = *_current;
    _lastFinished = finished;
    _idleSeconds = 0;
    setRest(finished.floorId, finished.toX, finished.toY, true);
    _current.reset();
    if (!_queue.empty()) {
      _current = _queue.front();
      _queue.pop_front();
    }
    _stepElapsed = 0;
    const double leftover = dt - remaining;
    // A long frame cannot race through several queued steps: of 0.4 seconds left over, the next
    // step gets 1/30.
    dt = std::min(leftover, kMaxLeftover);
    if (!_current) {
      // The idle clock takes the uncapped remainder, since it measures the true wait.
      _idleSeconds = leftover;
      if (beginCoast(finished)) advanceCoast(dt);
      break;
    }
    setStep(*_current, 0);
  }
  return publish();
}

}  // namespace vorthune
