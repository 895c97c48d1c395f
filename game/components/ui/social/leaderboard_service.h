#pragma once
// One leaderboard on screen: its source (the account service's board of all
// players, or the characters saved on this device), the query, the rows of
// the newest load and its message. Loads may overlap; only the newest one's
// outcome is kept.
#include <cstdint>
#include <functional>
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

class LeaderboardService : public ChangeNotifier {
 public:
  static constexpr const char* kSignInMessage = "Sign in to see the global leaderboard.";
  struct Deps {
    // The account session's board; may fail with an AccountClientException.
    std::function<engine::Future<std::vector<LeaderboardEntry>>(LeaderboardQuery)> fetchGlobal;
    std::function<engine::Future<std::vector<LeaderboardCandidate>>()> loadDeviceCandidates;
    std::function<bool()> signedIn;
    std::function<int64_t()> nowUtcMicros;
  };
  LeaderboardService(LeaderboardSource source, Deps deps);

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
  Deps _deps;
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
