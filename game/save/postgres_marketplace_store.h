#pragma once
// The auction house in a PostgreSQL database, so that shards on several
// machines share one market: every commit is one SERIALIZABLE transaction
// that tests the offers and parcels it changes against the rows as they are
// now (another shard may have changed them since this store read them), and
// a serialisation failure or a stale row answers 409. After a conflict the
// store reads the market again, so the next request works on what is there.
//
// Beside the sheets and stashes of the same database (postgres_stores.h), a
// commit's coins, its sheet and its market rows are one transaction. Over
// other stores, the stash and the sheet of a commit are written before the
// market rows through their own stores, which the commit flow puts back when
// the market refuses. Built only with VORTHUNE_POSTGRES (libpq).
#include <functional>
#include <set>
#include <string>

#include "save/marketplace_store.h"

struct pg_conn;

namespace vorthune {

class PostgresCharacterSheetStore;
class PostgresAccountStashStore;

class PostgresMarketplaceStore final : public MarketplaceStoreBase {
 public:
  static constexpr int64_t kKeepFinishedMicros = int64_t(604800) * 1000000;
  // `conninfo` is a libpq connection string. A database that cannot be
  // reached or holds an unreadable row is a MarketplaceStoreException (500).
  PostgresMarketplaceStore(const std::string& conninfo, CharacterSheetStore& sheets, AccountStashStore& stashes,
                           std::function<int64_t()> nowMicros = {});
  // Beside `sheets` and `stashes` (kept in the same database): every commit
  // is one transaction on the sheets' connection.
  PostgresMarketplaceStore(const std::string& conninfo, PostgresCharacterSheetStore& sheets,
                           PostgresAccountStashStore& stashes, std::function<int64_t()> nowMicros = {});
  ~PostgresMarketplaceStore() override;
  PostgresMarketplaceStore(const PostgresMarketplaceStore&) = delete;
  PostgresMarketplaceStore& operator=(const PostgresMarketplaceStore&) = delete;

 protected:
  void persist(const MarketplaceCommitRequest& request, const std::string& key) override;
  bool joined() const override { return _joinedSheets != nullptr; }
  engine::Future<void> persistJoined(const MarketplaceCommitRequest& request, const std::string& key,
                                     std::optional<CharacterSheetStore::Write> sheet) override;

 private:
  void open(const std::string& conninfo);
  std::set<std::string> knownParcels(const MarketplaceCommitRequest& request) const;
  void readAll();
  int64_t now() const;
  pg_conn* _db = nullptr;
  std::function<int64_t()> _nowMicros;
  PostgresCharacterSheetStore* _joinedSheets = nullptr;
};

}  // namespace vorthune
