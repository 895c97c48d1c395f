/*
 * Judges a connection from the times of the last message, the last look at the clock and the start
 * of the current waiting window. Timer ticks and incoming messages alike first pass through
 * `suspended`, which notices when the program itself stopped running. Frozen is reported on
 * change, unresponsive and dead once a run. After dead, messages no longer revive the monitor;
 * only `start` does.
 */
#include "net/client/sim_heartbeat.h"

#include <cmath>

namespace vorthune {

SimPingLevel simPingLevelFor(bool frozen, std::optional<int64_t> ms) {
  if (frozen) return SimPingLevel::poor;
  if (!ms) return SimPingLevel::fair;
  if (*ms <= 150) return SimPingLevel::good;
  return *ms <= 400 ? SimPingLevel::fair : SimPingLevel::poor;
}

SimHeartbeatMonitor::~SimHeartbeatMonitor() {
  _pingTimer.cancel();
  _evaluateTimer.cancel();
}

engine::Duration SimHeartbeatMonitor::now() const { return engine::Executor::current().now(); }

void SimHeartbeatMonitor::start() {
  stop();
  const auto t = now();
  _lastAliveAt = _lastCheckAt = _windowStart = t;
  _dead = _unresponsiveReported = _frozen = false;
  _smoothedRoundTripMs.reset();
  auto& ex = engine::Executor::current();
  _pingTimer = ex.addPeriodicTimer(kPingInterval, [this] { sendPing(); });
  _evaluateTimer = ex.addPeriodicTimer(kEvaluateInterval, [this] { evaluate(); });
  sendPing();
}

void SimHeartbeatMonitor::stop() {
  _pingTimer.cancel();
  _evaluateTimer.cancel();
  _lastAliveAt.reset();
  _windowStart.reset();
  _lastCheckAt.reset();
  _pingSentAt.reset();
  _smoothedRoundTripMs.reset();
  setFrozen(false);
}

void SimHeartbeatMonitor::setFrozen(bool value) {
  if (value == _frozen) return;
  _frozen = value;
  _sink.heartbeatFrozenChanged(value);
}

void SimHeartbeatMonitor::declareDead() {
  setFrozen(true);
  if (_dead) return;
  _dead = true;
  _sink.heartbeatDead();
}

// True only when dead; a shorter sleep restarts the window and returns false, so the caller goes
// on. Say the last message came at 0 s and the program slept from 1 s to 10 s: 10 s of silence
// reads as frozen, but unresponsive is not told before 18 s.
bool SimHeartbeatMonitor::suspended() {
  if (_dead) return true;
  if (!_lastCheckAt) return false;
  const auto t = now();
  const auto gap = t - *_lastCheckAt;
  if (gap >= kDeadAfter) {
    declareDead();
    return true;
  }
  // The 250 ms timer did not run for this long: the program slept.
  if (gap >= kSuspendedAfter) _windowStart = t;
  _lastCheckAt = t;
  return false;
}

void SimHeartbeatMonitor::sendPing() {
  if (!_lastAliveAt || _dead || suspended()) return;
  _pingSentAt = now();
  _sink.heartbeatPing();
}

void SimHeartbeatMonitor::evaluate() {
  if (!_lastAliveAt || suspended()) return;
  const auto t = now();
  const auto silence = t - *_lastAliveAt;
  if (silence >= kDeadAfter) {
    declareDead();
    return;
  }
  setFrozen(silence >= kFrozenAfter);
  // The sink may have called `stop` in answer to the frozen report, which empties the times, so
  // they are checked again.
  if (_unresponsiveReported || !_lastAliveAt) return;
  const auto from = _windowStart ? *_windowStart : *_lastAliveAt;
  if (t - from >= kUnresponsiveAfter) {
    _unresponsiveReported = true;
    _sink.heartbeatUnresponsive();
  }
}

void SimHeartbeatMonitor::recordAck() {
  if (suspended()) return;
  if (_pingSentAt) {
    const int64_t sample = (now() - *_pingSentAt).count() / 1000;
    _pingSentAt.reset();
    // A quarter new and three quarters old: 100 ms followed by a sample of 200 ms gives 125.
    const int64_t smoothed =
        _smoothedRoundTripMs ? int64_t(std::llround((double(sample) + 3.0 * double(*_smoothedRoundTripMs)) / 4.0))
                             : sample;
    _smoothedRoundTripMs = smoothed;
    _sink.heartbeatRoundTrip(smoothed);
  }
  recordAlive();
}

void SimHeartbeatMonitor::recordAlive() {
  if (suspended()) return;
  const auto t = now();
  _lastAliveAt = t;
  _windowStart = t;
  setFrozen(false);
}

void SimHeartbeatMonitor::checkNow() {
  evaluate();
  if (!_dead) sendPing();
}

}  // namespace vorthune
