/*
 * Wraps an in-memory stash store so that a test can decide how each commit goes. A commit first
 * takes the next code from the failure queue; only when the queue is empty does it run the
 * one-time hook and reach the inner store. Loads and replacements go straight through, so both
 * sides see one stash.
 */
#pragma once
// The memory stash store with scripted failures, counted calls and a hook
// that runs while a commit is on its way (the world goes on meanwhile).
#include <boost/json.hpp>
#include <deque>
#include <functional>
#include <utility>

#include "save/account_stash_store.h"

namespace vorthune::test {

struct ScriptedStore final : AccountStashStore {
  MemoryAccountStashStore inner;
  std::deque<int> commitFailures;  // store codes, one per commit call
  int loads = 0, commits = 0;
  std::function<void()> duringCommit;

  engine::Future<AccountStashSnapshot> load(const std::string& account) override {
    ++loads;
    return inner.load(account);
  }
  engine::Future<StashCommitResult> commitTransaction(const std::string& account, const std::string& character,
                                                      int64_t expected, std::vector<boost::json::object> rows,
                                                      const std::string& requestId, const AccountStashSnapshot& next,
                                                      std::optional<VyreCoinCommitMetadata> coins,
                                                      std::optional<int64_t> gold) override {
    ++commits;
    if (!commitFailures.empty()) {
      const int code = commitFailures.front();
      commitFailures.pop_front();
      // Someone else wrote the stash: its version moves on.
      if (code == 409) {
        // The conflict is made real, not just reported: the version rises by one while gold and
        // coins stay, so a retry with the old expected version is stale and the caller must load
        // again.
        const AccountStashSnapshot s = inner.load(account).get();
        inner.replaceSnapshot(account, stash_fields::with(s, stash_fields::version(s) + 1, stash_fields::gold(s),
                                                          stash_fields::vyreCoins(s)));
      }
      return engine::Future<StashCommitResult>::error(std::make_exception_ptr(
          code == 409 ? StashStoreException::versionConflict() : StashStoreException("disk full", code)));
    }
    // The hook is emptied before it runs, so a commit made inside it does not start it again. A
    // scripted failure returns earlier and leaves the hook for the next commit that gets through.
    if (duringCommit) std::exchange(duringCommit, nullptr)();
    return inner.commitTransaction(account, character, expected, std::move(rows), requestId, next, coins, gold);
  }
  engine::Future<void> replaceVyreCoins(const std::string& a, int64_t c, std::optional<int64_t> v) override {
    return inner.replaceVyreCoins(a, c, v);
  }
  engine::Future<void> replaceSnapshot(const std::string& a, const AccountStashSnapshot& s) override {
    return inner.replaceSnapshot(a, s);
  }
  int64_t coins(const std::string& account = "acc") { return stash_fields::vyreCoins(inner.load(account).get()); }
};

}  // namespace vorthune::test
