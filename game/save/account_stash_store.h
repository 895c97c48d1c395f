#pragma once
// The account stashes of a server or co-op world: one per account, with the
// account's gold in the stash and its Vyre coin balance. The coin balance is
// changed here and nowhere else. Writers read a stash, compute a change and
// commit it with the version they read and a request id: a stash changed in
// between is a conflict (409), a request committed before by the same
// character is replayed without changing anything, and coin changes are
// deltas applied to the stored balance, never a balance the caller worked out.
//
// `MemoryAccountStashStore` keeps everything in memory (tests, benchmarks);
// `SqliteAccountStashStore` (sqlite_account_stash_store.h) keeps it on disk.
// Both decide every commit with `AccountStashCommitRule`, so the two cannot
// drift apart.
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "save/character_sheet_store.h"
#include "save/coded_store_error.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

class StashStoreException : public CodedStoreError {
 public:
  StashStoreException(std::string message, std::optional<int> code = std::nullopt)
      : CodedStoreError("StashStoreException", std::move(message), code) {}
  static StashStoreException versionConflict() { return StashStoreException("stash version conflict", 409); }
};

// The coin part of a commit: the signed change of the account's balance.
struct VyreCoinCommitMetadata {
  int64_t delta = 0;
};

struct StashCommitResult {
  AccountStashSnapshot snapshot;  // as stored after the commit (or as stored, for a replay)
  bool replayed = false;
  // For a replay, the character's bag rows of its last commit (none when it
  // has none). A fresh commit gives none back: the caller holds what it gave,
  // and a copy of every row would cost each commit.
  std::optional<std::vector<boost::json::object>> inventory;
  std::optional<int64_t> gold;
};

// What a stash's JSON form says of its counters (absent or unreadable: 0,
// the version 1).
namespace stash_fields {
int64_t version(const AccountStashSnapshot& stash);
int64_t vyreCoins(const AccountStashSnapshot& stash);
int64_t gold(const AccountStashSnapshot& stash);
// `stash` with its version, gold and coins set (`stash` itself, shared,
// when it holds them as integers already).
AccountStashSnapshot with(const AccountStashSnapshot& stash, int64_t version, int64_t gold, int64_t vyreCoins);
}  // namespace stash_fields

// One commit, decided over what the store holds for the account: every test
// comes before anything is written, so a refused commit changes nothing.
struct AccountStashCommitRule {
  static constexpr int64_t kMaxVyreCoins = 9007199254740991;  // 2^53 - 1
  struct Stored {
    std::optional<AccountStashSnapshot> stash;        // none: never committed
    std::optional<std::string> committedBy;          // the character that committed the request key
    std::optional<std::vector<boost::json::object>> lastRows;  // of the committing character
    std::optional<int64_t> lastGold;
  };
  struct Write {
    AccountStashSnapshot stash;  // to store under the account
    std::string requestKey, characterId;
    std::vector<boost::json::object> rows;
    std::optional<int64_t> gold;
  };
  struct Decision {
    StashCommitResult result;
    std::optional<Write> write;  // none for a replay
  };
  static std::string requestKey(const std::string& accountId, const std::string& requestId) {
    return accountId + ":" + requestId;
  }
  // Throws StashStoreException for a refused commit.
  static Decision decide(const Stored& stored, const std::string& accountId, const std::string& characterId,
                         int64_t expectedVersion, std::vector<boost::json::object> rows, const std::string& requestId,
                         const AccountStashSnapshot& next, std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                         std::optional<int64_t> gold);
  // The coin replacement of a marketplace settlement; throws as above.
  static AccountStashSnapshot replaceVyreCoins(const std::optional<AccountStashSnapshot>& stored, int64_t coins,
                                               std::optional<int64_t> expectedVersion);
};

class AccountStashStore {
 public:
  virtual ~AccountStashStore() = default;
  // A copy of the account's stash; the empty stash (version 1, not stored)
  // for an account that has none. Fails with StashStoreException.
  virtual engine::Future<AccountStashSnapshot> load(const std::string& accountId) = 0;
  virtual engine::Future<StashCommitResult> commitTransaction(
      const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
      std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
      std::optional<VyreCoinCommitMetadata> vyreCoinMutation = std::nullopt,
      std::optional<int64_t> gold = std::nullopt) = 0;
  // A commit together with the character's sheet holding the bag and gold
  // it leaves (`sheet`, compare-and-set on its revision): a store kept
  // beside the sheets writes both in one transaction, or neither (a stale
  // sheet is a 409, the stash unchanged), and a replay writes no sheet. A
  // store in memory commits the stash alone; the sheet follows with the
  // character's next save.
  virtual engine::Future<StashCommitResult> commitWithSheet(
      const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
      std::vector<boost::json::object> rows, const std::string& requestId, const AccountStashSnapshot& next,
      std::optional<VyreCoinCommitMetadata> vyreCoinMutation, std::optional<int64_t> gold,
      CharacterSheetStore::Write sheet) {
    (void)sheet;
    return commitTransaction(accountId, characterId, expectedVersion, std::move(rows), requestId, next,
                             vyreCoinMutation, gold);
  }
  // Sets the balance (version + 1); 409 when `expectedVersion` is given and stale.
  virtual engine::Future<void> replaceVyreCoins(const std::string& accountId, int64_t coins,
                                                std::optional<int64_t> expectedVersion = std::nullopt) = 0;
  // Stores a copy as it is (a restore after a failed settlement).
  virtual engine::Future<void> replaceSnapshot(const std::string& accountId, const AccountStashSnapshot& stash) = 0;
};

class MemoryAccountStashStore final : public AccountStashStore {
 public:
  engine::Future<AccountStashSnapshot> load(const std::string& accountId) override;
  engine::Future<StashCommitResult> commitTransaction(const std::string& accountId, const std::string& characterId,
                                                      int64_t expectedVersion, std::vector<boost::json::object> rows,
                                                      const std::string& requestId, const AccountStashSnapshot& next,
                                                      std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                                                      std::optional<int64_t> gold) override;
  engine::Future<void> replaceVyreCoins(const std::string& accountId, int64_t coins,
                                        std::optional<int64_t> expectedVersion) override;
  engine::Future<void> replaceSnapshot(const std::string& accountId, const AccountStashSnapshot& stash) override;

 private:
  std::map<std::string, AccountStashSnapshot> _stashes;
  std::map<std::string, std::string> _committed;  // request key -> character id
  std::map<std::string, std::vector<boost::json::object>> _lastRows;
  std::map<std::string, int64_t> _lastGold;
};

}  // namespace vorthune
