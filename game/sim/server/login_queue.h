#pragma once
// First come, first served waiting for a full shard. A waiting client holds
// no connection: each hello is a new request that lets it in or tells it its
// place; an account that stops asking for 45 s drops out.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorthune {

struct LoginQueueStatus {
  int64_t queuePosition = 1;
  int64_t queueLength = 1;
  int64_t retryAfterMs = 15000;
  bool operator==(const LoginQueueStatus&) const = default;
  // {"code": "login_queued", "message": "world is full", position, length, retry}
  boost::json::object toWire() const;
  // The status of a "login_queued" frame; nothing for another frame. Throws
  // std::invalid_argument for a key of the wrong JSON type.
  static std::optional<LoginQueueStatus> tryFromWire(const boost::json::object& frame);
};

enum class LoginQueueOutcome { admitted, queued, rejected };

struct LoginQueueDecision {
  LoginQueueOutcome outcome = LoginQueueOutcome::admitted;
  std::optional<LoginQueueStatus> status;  // queued only
};

class LoginQueue {
 public:
  static constexpr int64_t kEntryTimeoutMs = 45000;
  static constexpr int64_t kRetryAfterMs = 15000;
  static constexpr size_t kCapacity = 500;

  // `freePlaces` is the shard's capacity minus its live connections (>= 0).
  LoginQueueDecision request(const std::string& accountId, int64_t freePlaces, int64_t nowMs);
  LoginQueueStatus putFront(const std::string& accountId, int64_t nowMs);
  bool remove(const std::string& accountId);
  size_t size() const { return _entries.size(); }

 private:
  struct Entry {
    std::string accountId;
    int64_t lastRequestMs = 0;
  };
  LoginQueueStatus statusAt(size_t index) const;
  std::vector<Entry> _entries;
};

// The shard ids a server accepts; an empty set admits every non-blank id.
class ShardAllowlist {
 public:
  ShardAllowlist() = default;
  explicit ShardAllowlist(std::vector<std::string> ids) : _ids(std::move(ids)) {}
  bool allows(const std::string& shardId) const;

 private:
  std::vector<std::string> _ids;
};

}  // namespace vorthune
