/*
 * Shows the outcome of one leaderboard load while several may still be in flight. A setter that
 * really changes the source or the query calls refresh, which numbers the load, tells listeners it
 * has begun and starts the device or the global path. Both paths, and their failures, end in
 * finish, which stores rows and message and tells listeners again. The free function at the end
 * turns local saves into candidates for ranking.
 */
#include "components/ui/social/leaderboard_service.h"

#include "net/account/account_errors.h"
#include "components/game/items/stash_state_manager.h"
#include "save/save_repository.h"

namespace vorthune {

LeaderboardService::LeaderboardService(LeaderboardSource source, LeaderboardBoards& boards)
    : _boards(boards), _source(source) {}

void LeaderboardService::refresh() {
  if (!_alive) return;
  // Marks this load as the newest. If load 1 is still running when load 2 starts, _loadSeq is 2,
  // so finish(1, ...) drops the older rows.
  const int64_t seq = ++_loadSeq;
  const LeaderboardQuery query = _query;
  // _entries is left alone here, so the earlier rows stay readable until finish replaces them.
  _loading = true;
  _message.reset();
  notifyListeners();
  // Callbacks can outlive the service, so they hold a weak copy and test it before touching a
  // member through this.
  std::weak_ptr<bool> alive = _alive;
  auto failed = [this, alive, seq](std::exception_ptr e) {
    if (alive.expired()) return;
    std::string text = "Could not load leaderboard.";
    try {
      std::rethrow_exception(e);
    } catch (const AccountClientException& ex) {
      text = ex.message();
    } catch (...) {
    }
    finish(seq, {}, text);
  };
  try {
    if (_source == LeaderboardSource::device) {
      engine::Future<std::vector<LeaderboardCandidate>> f = _boards.loadDeviceCandidates();
      // Ranks with the query this load began with, since _query may have changed by now.
      f.onComplete([this, alive, seq, f, query, failed] {
        if (alive.expired()) return;
        if (f.hasError()) return failed(f.exception());
        finish(seq, LeaderboardRanker::rank(f.get(), query, _boards.nowUtcMicros()), std::nullopt);
      });
      return;
    }
    // Ends the load at once: listeners hear both the start and the sign-in message before refresh
    // returns.
    if (!_boards.signedIn()) return finish(seq, {}, kSignInMessage);
    engine::Future<std::vector<LeaderboardEntry>> f = _boards.fetchGlobal(query);
    f.onComplete([this, alive, seq, f, failed] {
      if (alive.expired()) return;
      if (f.hasError()) return failed(f.exception());
      finish(seq, f.get(), std::nullopt);
    });
  } catch (...) {
    failed(std::current_exception());
  }
}

void LeaderboardService::finish(int64_t seq, std::vector<LeaderboardEntry> rows, std::optional<std::string> message) {
  // A load that a newer one overtook, or one that ends after dispose, is dropped.
  if (seq != _loadSeq || !_alive) return;
  _entries = std::move(rows);
  _message = std::move(message);
  _loading = false;
  notifyListeners();
}

void LeaderboardService::setSource(LeaderboardSource source) {
  if (source == _source) return;
  _source = source;
  refresh();
}

void LeaderboardService::update(LeaderboardQuery query) {
  if (query == _query) return;
  _query = std::move(query);
  refresh();
}

void LeaderboardService::setCategory(LeaderboardCategory category) {
  LeaderboardQuery q = _query;
  q.category = category;
  q.limit = 50;
  update(std::move(q));
}

void LeaderboardService::setSkill(std::string skill) {
  LeaderboardQuery q = _query;
  q.skill = std::move(skill);
  q.limit = 50;
  update(std::move(q));
}

void LeaderboardService::setClassFilter(std::optional<std::string> classId) {
  LeaderboardQuery q = _query;
  q.classId = std::move(classId);
  q.limit = 50;
  update(std::move(q));
}

// Expires the weak copies held by pending callbacks and makes a later refresh return at its first
// line.
void LeaderboardService::dispose() { _alive.reset(); }

engine::Future<std::vector<LeaderboardCandidate>> loadDeviceLeaderboardCandidates(SaveRepository& saves) {
  return saves.listSaves().then([](const std::vector<CharacterSave>& list) {
    std::vector<LeaderboardCandidate> out;
    for (const CharacterSave& save : list) {
      const CharacterWorldState& w = save.world;
      LeaderboardCandidate c;
      c.name = save.name;
      c.stats = LeaderboardStats::fromProgress(w.gold, ElementProgression::fromJson(&w.combatSkills), w.experience,
                                               w.hunterClassId, w.pvpWeeklyKills, w.rebirths,
                                               w.soloStash ? stashGoldOf(*w.soloStash) : 0);
      c.mine = true;
      out.push_back(std::move(c));
    }
    return out;
  });
}

}  // namespace vorthune
