#pragma once
// Limits on the requests that cost a shard far more than an intent (full
// snapshots, scoped floor snapshots, combat-state rebuilds, pose relays to
// everyone). Requests over a limit are coalesced and served later, never
// refused. The meter counts what each connection sends, per message kind.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace vorthune {

struct SimTrafficPolicy {
  static constexpr int64_t kSnapshotIntervalMs = 500;
  static constexpr int64_t kSameFloorInterestIntervalMs = 5000;
  static constexpr int64_t kCombatStateIntervalMs = 1000;
  static constexpr int64_t kPoseRepeatIntervalMs = 1000;

  static bool maySpendRequest(int64_t intervalMs, std::optional<int64_t> lastServedMs, int64_t nowMs) {
    return !lastServedMs || nowMs - *lastServedMs >= intervalMs;
  }
  static int64_t snapshotRequestIntervalFor(const boost::json::object& request,
                                            std::optional<int64_t> lastInterestFloorId);
  static bool mayServeCombatStateRequest(std::optional<int64_t> lastServedMs, int64_t nowMs) {
    return maySpendRequest(kCombatStateIntervalMs, lastServedMs, nowMs);
  }
  static bool shouldRelayPose(std::optional<int64_t> lastRelayMs, const std::optional<std::string>& lastText,
                              int64_t nowMs, const std::string& text) {
    return !(lastRelayMs && lastText && *lastText == text && nowMs - *lastRelayMs < kPoseRepeatIntervalMs);
  }
};

// "floor_interest", or "refresh:" + the reason ("manual_refresh" when none).
// The reason is the client's to name: every reason the game does not send
// shares the one kind "refresh:other", so no client can make a kind (and a
// throttle record) per request.
std::string simSnapshotRequestKind(const boost::json::object& request);

// Inbound traffic of one connection over one-minute windows: messages and
// bytes in all, and per message kind. A closed window over either threshold
// is reported as heavy.
class SimTrafficMeter {
 public:
  static constexpr int64_t kWindowMs = 60000;
  static constexpr int64_t kHeavyMessages = 3000;       // 50 a second
  static constexpr int64_t kHeavyBytes = 4 * 1024 * 1024;

  explicit SimTrafficMeter(int64_t startMs = 0) : _windowStartMs(startMs) {}
  void noteInbound(const std::string& kind, int64_t bytes);
  // Closes a window that is due; the closed window's summary when heavy.
  std::optional<std::string> rollWindow(int64_t nowMs);
  int64_t messages() const { return _messages; }
  int64_t bytes() const { return _bytes; }
  size_t kinds() const { return _messagesByKind.size(); }

 private:
  int64_t _windowStartMs;
  int64_t _messages = 0;
  int64_t _bytes = 0;
  std::map<std::string, int64_t> _messagesByKind;
  std::map<std::string, int64_t> _bytesByKind;

 public:
  // Kinds are the client's to name: past this many in a window, new ones count as "other".
  static constexpr size_t kMaxKinds = 32;
};

}  // namespace vorthune
