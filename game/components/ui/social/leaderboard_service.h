#pragma once
// One leaderboard on screen: its source (the account service's board of all
// players, or the characters saved on this device), the query, the rows of
// the newest load and its message. Loads may overlap; only the newest one's
// outcome is kept.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "sim/social/leaderboard.h"
#include "utils/change_notifier.h"

namespace vorthune {

class SaveRepository;

enum class LeaderboardSource : uint8_t { global, device };

// Where the boards come from; the social card's leaderboard tab answers it
// over the account session and the device's saves.
class LeaderboardBoards {
 public:
  virtual ~LeaderboardBoards() = default;
  // Only asked while signed in.
  virtual bool signedIn() const = 0;
  // The account session's board; may fail with an AccountClientException.
  virtual engine::Future<std::vector<LeaderboardEntry>> fetchGlobal(LeaderboardQuery query) = 0;
  // One candidate for every character saved on this device.
  virtual engine::Future<std::vector<LeaderboardCandidate>> loadDeviceCandidates() = 0;
  // Microseconds since the epoch: the week the device board counts in.
  virtual int64_t nowUtcMicros() const = 0;
};

class LeaderboardService : public ChangeNotifier {
 public:
  static constexpr const char* kSignInMessage = "Sign in to see the global leaderboard.";
  // `boards` outlives the service.
  LeaderboardService(LeaderboardSource source, LeaderboardBoards& boards);

  LeaderboardSource source() const { return _source; }
  const LeaderboardQuery& query() const { return _query; }
  const std::vector<LeaderboardEntry>& entries() const { return _entries; }
  bool loading() const { return _loading; }
  const std::optional<std::string>& message() const { return _message; }
  int64_t loadSeq() const { return _loadSeq; }
  bool needsSignIn() const { return _source == LeaderboardSource::global && _message == kSignInMessage; }

  void refresh();
  void setSource(LeaderboardSource source);
  void setCategory(LeaderboardCategory category);
  void setSkill(std::string skill);
  // None clears the class filter.
  void setClassFilter(std::optional<std::string> classId);
  // Nothing is stored or told after this.
  void dispose();

 private:
  void update(LeaderboardQuery query);
  void finish(int64_t seq, std::vector<LeaderboardEntry> rows, std::optional<std::string> message);
  LeaderboardBoards& _boards;
  LeaderboardSource _source;
  LeaderboardQuery _query;
  std::vector<LeaderboardEntry> _entries;
  bool _loading = false;
  std::optional<std::string> _message;
  int64_t _loadSeq = 0;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// One candidate for every local character save, in the repository's order.
engine::Future<std::vector<LeaderboardCandidate>> loadDeviceLeaderboardCandidates(SaveRepository& saves);

}  // namespace vorthune
