#pragma once
// Character sheets and account stashes in a PostgreSQL database, so that
// shards on several machines share them (and the market beside them: see
// PostgresMarketplaceStore). Each commit is one SERIALIZABLE transaction on
// one connection: a stash commit with its sheet, a trade's two sheets, a
// market commit with its coins and its sheet. A serialisation failure is
// answered 409, as a stale revision or version is, and nothing is written.
//
// The connection lives on a worker thread of its own, so no world tick
// waits on the database; the stashes' and the market's joined statements
// run on that thread too. Built only with VORTHUNE_POSTGRES (libpq).
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/worker.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/gamble_roll_table.h"
#include "save/ground_loot_ledger.h"
#include "save/kept_party_ledger.h"
#include "save/trade_transaction_store.h"

struct pg_conn;

namespace vorthune {

class PostgresCharacterSheetStore final : public CharacterSheetStore {
 public:
  // Connects and makes the sheets' and stashes' tables. A database that
  // cannot be reached is a SheetStoreException (500) naming the reason, never
  // the connection string.
  explicit PostgresCharacterSheetStore(const std::string& conninfo);
  ~PostgresCharacterSheetStore() override;

  engine::Future<std::optional<Sheet>> loadAsService(const std::string& accountId,
                                                     const std::string& characterId) override;
  engine::Future<void> save(const std::string& accountId, const std::string& characterId, int64_t expectedRevision,
                            const Sheet& sheet) override;
  engine::Future<void> saveBoth(Write first, Write second) override;
  engine::Future<bool> saveJoined(std::vector<Write> writes, std::function<bool()> first) override;

  // Runs `work` on the connection's thread (inside a joined commit's
  // transaction when called from its `first`); the stores kept beside the
  // sheets use the connection only this way.
  template <class T>
  engine::Future<T> onConnection(std::function<T(pg_conn*)> work) {
    return _worker->run<T>([db = _db, work = std::move(work)] { return work(db); });
  }
  // Runs `work` on the connection's thread and waits: for start-up only.
  void runNow(const std::function<void(pg_conn*)>& work);
  // The connection, for the work of a joined commit's `first` (which runs on
  // the connection's thread); never used on any other thread.
  pg_conn* connectionOnItsThread() const { return _db; }

 private:
  pg_conn* _db = nullptr;
  // Joined before the connection closes.
  std::unique_ptr<engine::BackgroundWorker> _worker;
};

class PostgresAccountStashStore final : public AccountStashStore {
 public:
  using Clock = std::function<int64_t()>;  // microseconds since the epoch (none: the system clock)
  static constexpr int64_t kKeepKeysMicros = int64_t(604800) * 1000000;
  // Beside `sheets`, on its connection; prunes the keys older than a week.
  explicit PostgresAccountStashStore(PostgresCharacterSheetStore& sheets, Clock nowMicros = {});

  engine::Future<AccountStashSnapshot> load(const std::string& accountId) override;
  engine::Future<StashCommitResult> commitTransaction(const std::string& accountId, const std::string& characterId,
                                                      int64_t expectedVersion, std::vector<boost::json::object> rows,
                                                      const std::string& requestId, const AccountStashSnapshot& next,
                                                      std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                                                      std::optional<int64_t> gold) override;
  engine::Future<StashCommitResult> commitWithSheet(const std::string& accountId, const std::string& characterId,
                                                    int64_t expectedVersion, std::vector<boost::json::object> rows,
                                                    const std::string& requestId, const AccountStashSnapshot& next,
                                                    std::optional<VyreCoinCommitMetadata> vyreCoinMutation,
                                                    std::optional<int64_t> gold,
                                                    CharacterSheetStore::Write sheet) override;
  engine::Future<void> replaceVyreCoins(const std::string& accountId, int64_t coins,
                                        std::optional<int64_t> expectedVersion) override;
  engine::Future<void> replaceSnapshot(const std::string& accountId, const AccountStashSnapshot& stash) override;

  // The coin replacement of a market commit, inside its transaction on the
  // sheets' thread; throws StashStoreException.
  static void replaceVyreCoinsOn(pg_conn* db, const std::string& accountId, int64_t coins,
                                 std::optional<int64_t> expectedVersion);

 private:
  int64_t now() const;
  PostgresCharacterSheetStore& _sheets;
  Clock _nowMicros;
};

// The committed trade transactions beside the sheets, in their database.
class PostgresTradeLedger final : public TradeTransactionLedger {
 public:
  explicit PostgresTradeLedger(PostgresCharacterSheetStore& sheets) : _sheets(sheets) {}
  std::vector<Kept> recent() override;
  std::function<bool()> keep(Kept kept) override;

 private:
  PostgresCharacterSheetStore& _sheets;
};

// The ground of each world's floors beside the sheets, in their database.
class PostgresGroundLootLedger final : public GroundLootLedger {
 public:
  explicit PostgresGroundLootLedger(PostgresCharacterSheetStore& sheets) : _sheets(sheets) {}
  std::vector<Floor> kept(const std::string& worldId) override;
  std::function<bool()> keep(std::string worldId, std::vector<Floor> floors) override;

 private:
  PostgresCharacterSheetStore& _sheets;
};

// The parties of each world beside the sheets, in their database.
class PostgresKeptPartyLedger final : public KeptPartyLedger {
 public:
  explicit PostgresKeptPartyLedger(PostgresCharacterSheetStore& sheets) : _sheets(sheets) {}
  std::optional<std::vector<Party>> kept(const std::string& worldId) override;
  std::function<bool()> keep(std::string worldId, const std::vector<Party>& parties) override;

 private:
  PostgresCharacterSheetStore& _sheets;
};

// The account-wide gamble rolls beside the sheets, in their database, so
// that every server on it counts against one cap.
class PostgresGambleRollTable final : public GambleRollTable {
 public:
  explicit PostgresGambleRollTable(PostgresCharacterSheetStore& sheets) : _sheets(sheets) {}
  engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                        std::string requestId) override;
  engine::Future<void> release(std::string accountId, std::string requestId) override;

 private:
  PostgresCharacterSheetStore& _sheets;
};

// The worlds one server serves, claimed in the shared database for as long
// as it runs: two servers on one database with a world id in common would
// keep one ground and one world between them. A claim is a session lock on
// a connection of its own, so a server killed outright lets go of it with
// its connection and its restart finds the world free. A database restart
// or a killed backend ends that session too: `check` finds it so, connects
// again and takes the claims again, unless another server took one of the
// worlds meanwhile.
class PostgresWorldClaims {
 public:
  // Throws SheetStoreException (423) naming the first world another server
  // holds, (500) when the database cannot be reached.
  PostgresWorldClaims(const std::string& conninfo, const std::vector<std::string>& worldIds);
  ~PostgresWorldClaims();
  PostgresWorldClaims(const PostgresWorldClaims&) = delete;
  PostgresWorldClaims& operator=(const PostgresWorldClaims&) = delete;
  static constexpr int kHeldStatus = 423;

  struct Check {
    enum class State {
      held,         // the session answers: every claim holds
      reclaimed,    // the session was lost and every claim is taken again
      unreachable,  // the session was lost and the database does not answer yet
      lost,         // the session was lost and another server holds `world` now
    };
    State state = State::held;
    std::string world;
    std::string reason;  // why the database did not answer
  };
  // Whether the claims still hold, on the claims' own thread (no world tick
  // waits on it); the answer comes back on the caller's executor.
  engine::Future<Check> check();

 private:
  Check checkNow();
  // Takes every claim on the connection; the first world another server holds, if any.
  std::optional<std::string> claimAll();
  pg_conn* _db = nullptr;
  std::vector<std::string> _worlds, _keys;  // each world's lock key
  bool _claimed = true;                      // the session holds every claim (on the claims' thread)
  // Joined before the connection closes.
  std::unique_ptr<engine::BackgroundWorker> _worker;
};

}  // namespace vorthune
