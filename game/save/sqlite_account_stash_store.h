#pragma once
// The account stashes in one SQLite file, so no coin or stashed item is lost
// when a host stops: WAL journal, synchronous FULL, one transaction per
// commit (read the stash and the request key, decide, write stash, key and
// rows, commit). The decision is `AccountStashCommitRule`'s, as in memory.
//
// `SqliteStashFile` is the synchronous file; `SqliteAccountStashStore` runs
// it on a worker thread behind the asynchronous store interface, so no world
// tick waits on the disk. Two processes may open one file: each commit's
// write lock is taken before its reads, so their commits serialise and the
// version test still holds across them.
#include <memory>
#include <string>

#include "platform/runtime/worker.h"
#include "save/account_stash_store.h"

struct sqlite3;

namespace vorthune {

class SqliteStashFile {
 public:
  // Opens or creates the file; a file that cannot be opened or is no
  // database is a StashStoreException (500) and is left untouched.
  explicit SqliteStashFile(const std::string& path);
  ~SqliteStashFile();
  SqliteStashFile(const SqliteStashFile&) = delete;
  SqliteStashFile& operator=(const SqliteStashFile&) = delete;

  // A stored stash that does not read fails the load and stays as stored.
  AccountStashSnapshot load(const std::string& accountId);
  StashCommitResult commit(const std::string& accountId, const std::string& characterId, int64_t expectedVersion,
                           std::vector<boost::json::object> rows, const std::string& requestId,
                           const AccountStashSnapshot& next, std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                           std::optional<int64_t> gold);
  void replaceVyreCoins(const std::string& accountId, int64_t coins, std::optional<int64_t> expectedVersion);
  void replaceSnapshot(const std::string& accountId, const AccountStashSnapshot& stash);

 private:
  std::optional<AccountStashSnapshot> stored(const std::string& accountId);
  void putStash(const std::string& accountId, const AccountStashSnapshot& stash);
  void exec(const char* sql);
  // Runs `work` in one write transaction; rolled back when it throws.
  template <class F>
  auto inTransaction(F&& work) -> decltype(work());
  sqlite3* _db = nullptr;
};

class SqliteAccountStashStore final : public AccountStashStore {
 public:
  // Opens the file at once (the caller learns of a bad file here).
  explicit SqliteAccountStashStore(const std::string& path);
  ~SqliteAccountStashStore() override;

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
  // The file outlives the worker: the worker's thread is joined first.
  std::unique_ptr<SqliteStashFile> _file;
  std::unique_ptr<engine::BackgroundWorker> _worker;
};

}  // namespace vorthune
