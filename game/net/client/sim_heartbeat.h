#pragma once
// The liveness watch of one world connection: pings every 1.5 s, looks at
// the silence every 250 ms, and tells frozen (2 s), unresponsive (8 s) and
// dead (30 s) apart. A gap of 3 s or more between two looks at the clock
// means this program was suspended, not that the server went quiet: the
// unresponsiveness window starts again then, and 30 s of sleep is dead.
// The monitor knows no transport; the session feeds it and acts on it.
#include <cstdint>
#include <optional>

#include "platform/runtime/executor.h"

namespace vorthune {

enum class SimPingLevel { good, fair, poor };
// Frozen is poor; no round trip yet is fair; up to 150 ms good, up to 400 ms fair.
SimPingLevel simPingLevelFor(bool frozen, std::optional<int64_t> pingMs);

// What the monitor tells its connection's owner (the session).
class SimHeartbeatSink {
 public:
  // Time to ping the server.
  virtual void heartbeatPing() = 0;
  virtual void heartbeatFrozenChanged(bool frozen) = 0;
  // 30 s of silence, or of sleep.
  virtual void heartbeatDead() = 0;
  // 8 s without an answer while awake; told once a run.
  virtual void heartbeatUnresponsive() = 0;
  // The smoothed round trip after each answered ping.
  virtual void heartbeatRoundTrip(int64_t smoothedMs) = 0;

 protected:
  ~SimHeartbeatSink() = default;
};

// Reads the current executor's clock and runs its timers there.
class SimHeartbeatMonitor {
 public:
  static constexpr engine::Duration kPingInterval = engine::milliseconds(1500);
  static constexpr engine::Duration kEvaluateInterval = engine::milliseconds(250);
  static constexpr engine::Duration kFrozenAfter = engine::milliseconds(2000);
  static constexpr engine::Duration kUnresponsiveAfter = engine::milliseconds(8000);
  static constexpr engine::Duration kDeadAfter = engine::milliseconds(30000);
  static constexpr engine::Duration kSuspendedAfter = engine::milliseconds(3000);

  explicit SimHeartbeatMonitor(SimHeartbeatSink& sink) : _sink(sink) {}
  ~SimHeartbeatMonitor();
  SimHeartbeatMonitor(const SimHeartbeatMonitor&) = delete;
  SimHeartbeatMonitor& operator=(const SimHeartbeatMonitor&) = delete;

  void start();
  // Cancels the timers and forgets all timing; a frozen monitor reports
  // that it no longer is.
  void stop();
  // Any message arrived.
  void recordAlive();
  // The server answered our ping.
  void recordAck();
  // Looks at once and pings unless dead (the app came back to the foreground).
  void checkNow();
  // One look at the silence: what the 250 ms timer runs.
  void evaluate();
  void sendPing();

  bool frozen() const { return _frozen; }
  bool dead() const { return _dead; }
  bool running() const { return _lastAliveAt.has_value(); }
  std::optional<int64_t> smoothedRoundTripMs() const { return _smoothedRoundTripMs; }

 private:
  engine::Duration now() const;
  bool suspended();
  void declareDead();
  void setFrozen(bool value);

  SimHeartbeatSink& _sink;
  bool _frozen = false;
  std::optional<int64_t> _smoothedRoundTripMs;
  std::optional<engine::Duration> _lastAliveAt, _pingSentAt, _windowStart, _lastCheckAt;
  engine::Timer _pingTimer, _evaluateTimer;
  bool _dead = false;
  bool _unresponsiveReported = false;
};

}  // namespace vorthune
