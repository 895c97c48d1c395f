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
#include <functional>
#include <memory>
#include <string>

#include "platform/runtime/worker.h"
#include "save/account_stash_store.h"

struct sqlite3;

namespace vorthune {

class SqliteStashFile {
 public:
  // Microseconds since the epoch (none: the system clock).
  using Clock = std::function<int64_t()>;
  // Committed request keys are kept a week; older ones are pruned on open
  // (a resend that late commits again).
  static constexpr int64_t kKeepKeysMicros = int64_t(604800) * 1000000;
  // Opens or creates the file; a file that cannot be opened or is no
  // database is a StashStoreException (500) and is left untouched.
  explicit SqliteStashFile(const std::string& path, Clock nowMicros = {});
  // The tables in a file another store holds open (the sheets'), on its
  // connection; the file stays that store's. The stashes of an older
  // world's own stash file at `legacyPath`, when there is one, are moved in
  // once (the old file is kept, renamed "<path>.moved").
  SqliteStashFile(sqlite3* shared, const std::string& legacyPath, Clock nowMicros = {});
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
  void createTables();
  // Dates the keys of older files and drops those older than a week.
  void pruneKeys();
  int64_t now() const;
  sqlite3* _db = nullptr;
  bool _owned = true;
  Clock _nowMicros;
};

class SqliteAccountStashStore final : public AccountStashStore {
 public:
  // Opens the file at once (the caller learns of a bad file here).
  explicit SqliteAccountStashStore(const std::string& path, SqliteStashFile::Clock nowMicros = {});
  // Beside the sheets of `sheets` (which must keep a file), in its file and
  // on its thread, so that a commit writes a stash and a sheet in one
  // transaction; `legacyPath` as for SqliteStashFile.
  SqliteAccountStashStore(CharacterSheetStore& sheets, const std::string& legacyPath,
                          SqliteStashFile::Clock nowMicros = {});
  ~SqliteAccountStashStore() override;

  engine::Future<StashCommitResult> commitWithSheet(const std::string& accountId, const std::string& characterId,
                                                    int64_t expectedVersion, std::vector<boost::json::object> rows,
                                                    const std::string& requestId, const AccountStashSnapshot& next,
                                                    std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                                                    std::optional<int64_t> gold,
                                                    CharacterSheetStore::Write sheet) override;
  // The file of a store kept beside the sheets (its statements join the
  // sheets' transactions; use only on their thread); none otherwise.
  std::shared_ptr<SqliteStashFile> joinedFile() const { return _sheets ? _file : nullptr; }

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
  template <class T>
  engine::Future<T> onFile(std::function<T(SqliteStashFile&)> work);
  // The file outlives the worker: the worker's thread is joined first.
  // Shared with the jobs in line on the sheets' thread when joined.
  std::shared_ptr<SqliteStashFile> _file;
  std::unique_ptr<engine::BackgroundWorker> _worker;
  CharacterSheetStore* _sheets = nullptr;  // joined: the file is the sheets'
};

}  // namespace vorthune
