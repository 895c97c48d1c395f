#pragma once
// The auction house in a PostgreSQL database, so that shards on several
// machines share one market: every commit is one SERIALIZABLE transaction
// that tests the offers and parcels it changes against the rows as they are
// now (another shard may have changed them since this store read them), and
// a serialisation failure or a stale row answers 409. After a conflict the
// store reads the market again, so the next request works on what is there.
//
// Built only with VORTHUNE_POSTGRES (libpq). The stash and the sheet of a
// commit are written before the market rows through their own stores, which
// the commit flow puts back when the market refuses.
#include <functional>
#include <string>

#include "save/marketplace_store.h"

struct pg_conn;

namespace vorthune {

class PostgresMarketplaceStore final : public MarketplaceStoreBase {
 public:
  static constexpr int64_t kKeepFinishedMicros = int64_t(604800) * 1000000;
  // `conninfo` is a libpq connection string. A database that cannot be
  // reached or holds an unreadable row is a MarketplaceStoreException (500).
  PostgresMarketplaceStore(const std::string& conninfo, CharacterSheetStore& sheets, AccountStashStore& stashes,
                           std::function<int64_t()> nowMicros = {});
  ~PostgresMarketplaceStore() override;
  PostgresMarketplaceStore(const PostgresMarketplaceStore&) = delete;
  PostgresMarketplaceStore& operator=(const PostgresMarketplaceStore&) = delete;

 protected:
  void persist(const MarketplaceCommitRequest& request, const std::string& key) override;

 private:
  void readAll();
  int64_t now() const;
  pg_conn* _db = nullptr;
  std::function<int64_t()> _nowMicros;
};

}  // namespace vorthune
