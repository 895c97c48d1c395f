#pragma once
// The auction house in one SQLite file, so open offers with their escrow,
// parcels, the burned total and the committed request keys outlive the
// host: WAL journal, synchronous FULL, one transaction per commit. The file
// is read whole at start (active offers, every parcel, the keys of the last
// week); finished offers and keys older than a week are pruned then.
//
// The market is written after the stash and the sheet of the same commit,
// each of which the commit flow puts back when a later write fails.
#include <string>

#include "save/marketplace_store.h"

struct sqlite3;

namespace vorthune {

class SqliteMarketplaceStore final : public MarketplaceStoreBase {
 public:
  static constexpr int64_t kKeepFinishedMicros = int64_t(604800) * 1000000;
  // Opens or creates the file; one that cannot be opened, is no database or
  // holds an unreadable row is a MarketplaceStoreException (500) and is left
  // untouched. `nowMicros` dates the committed keys (none: the system clock).
  SqliteMarketplaceStore(const std::string& path, CharacterSheetStore& sheets, AccountStashStore& stashes,
                         std::function<int64_t()> nowMicros = {});
  ~SqliteMarketplaceStore() override;

 protected:
  void persist(const MarketplaceCommitRequest& request, const std::string& key) override;

 private:
  void exec(const char* sql);
  void readAll();
  int64_t now() const;
  sqlite3* _db = nullptr;
  std::function<int64_t()> _nowMicros;
};

}  // namespace vorthune
