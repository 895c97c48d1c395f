#pragma once
// A character plays in one shard at a time: the shard holds a lease on it
// that names the shard and session, expires unless renewed, and carries a
// fencing token that grows whenever the holder changes, so a holder that
// lost its lease is recognised when it renews or releases.
//
// The stores of this system answer at once, so the interface is direct.
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace vorthune {

struct CharacterLease {
  std::string characterId, accountId, shardId, sessionId;
  int64_t fencingToken = 1;
  int64_t generation = 1;
  int64_t expiresAtMs = 0;  // UTC milliseconds
  bool operator==(const CharacterLease&) const = default;
};

class CharacterLeaseException : public std::runtime_error {
 public:
  CharacterLeaseException(std::string message, int code)
      : std::runtime_error("CharacterLeaseException(" + std::to_string(code) + "): " + message),
        _message(std::move(message)),
        _code(code) {}
  const std::string& message() const { return _message; }
  int code() const { return _code; }

 private:
  std::string _message;
  int _code;
};

class CharacterLeaseStore {
 public:
  using Clock = std::function<int64_t()>;  // UTC milliseconds
  static constexpr int64_t kTimeToLiveMs = 90000;
  virtual ~CharacterLeaseStore() = default;
  virtual CharacterLease acquire(const std::string& accountId, const std::string& characterId,
                                 const std::string& sessionId, const std::string& shardId, int64_t ttlMs,
                                 bool forceTakeover = false) = 0;
  virtual CharacterLease renew(const CharacterLease& lease, int64_t ttlMs) = 0;
  virtual void release(const CharacterLease& lease) = 0;
};

class MemoryCharacterLeaseStore : public CharacterLeaseStore {
 public:
  explicit MemoryCharacterLeaseStore(Clock clock = nullptr);
  CharacterLease acquire(const std::string& accountId, const std::string& characterId, const std::string& sessionId,
                         const std::string& shardId, int64_t ttlMs, bool forceTakeover = false) override;
  CharacterLease renew(const CharacterLease& lease, int64_t ttlMs) override;
  void release(const CharacterLease& lease) override;
  const CharacterLease* stored(const std::string& characterId) const;

 private:
  Clock _clock;
  std::map<std::string, CharacterLease> _leases;
};

// Grants everything and stores nothing.
class NullCharacterLeaseStore : public CharacterLeaseStore {
 public:
  explicit NullCharacterLeaseStore(Clock clock = nullptr);
  CharacterLease acquire(const std::string& accountId, const std::string& characterId, const std::string& sessionId,
                         const std::string& shardId, int64_t ttlMs, bool forceTakeover = false) override;
  CharacterLease renew(const CharacterLease& lease, int64_t ttlMs) override;
  void release(const CharacterLease&) override {}

 private:
  Clock _clock;
};

int64_t utcNowMilliseconds();

}  // namespace vorthune
