#pragma once
// The auction house in one SQLite file, so open offers with their escrow,
// parcels, the burned total and the committed request keys outlive the
// host: WAL journal, synchronous FULL, one transaction per commit. The file
// is read whole at start (active offers, every parcel, the keys of the last
// week); finished offers and keys older than a week are pruned then.
//
// Beside the sheets and the stashes (a hosted world's one file), a commit's
// coins, sheet and market rows are one transaction. On a file of its own,
// the market is written after the stash and the sheet of the same commit,
// each of which the commit flow puts back when a later write fails.
#include <string>

#include "save/marketplace_store.h"

#include <memory>

struct sqlite3;

namespace vorthune {

class SqliteAccountStashStore;
class SqliteStashFile;

class SqliteMarketplaceStore final : public MarketplaceStoreBase {
 public:
  static constexpr int64_t kKeepFinishedMicros = int64_t(604800) * 1000000;
  // Opens or creates the file; one that cannot be opened, is no database or
  // holds an unreadable row is a MarketplaceStoreException (500) and is left
  // untouched. `nowMicros` dates the committed keys (none: the system clock).
  SqliteMarketplaceStore(const std::string& path, CharacterSheetStore& sheets, AccountStashStore& stashes,
                         std::function<int64_t()> nowMicros = {});
  // In the file of `sheets` beside `stashes` (both kept there: see
  // SqliteAccountStashStore), so that a commit writes its coins, its sheet
  // and its market rows in one transaction. The market of an older world's
  // own file at `legacyPath`, when there is one, is moved in once (the old
  // file is kept, renamed "<path>.moved").
  SqliteMarketplaceStore(CharacterSheetStore& sheets, SqliteAccountStashStore& stashes, const std::string& legacyPath,
                         std::function<int64_t()> nowMicros = {});
  ~SqliteMarketplaceStore() override;

 protected:
  void persist(const MarketplaceCommitRequest& request, const std::string& key) override;
  bool joined() const override { return _joinedSheets != nullptr; }
  engine::Future<void> persistJoined(const MarketplaceCommitRequest& request, const std::string& key,
                                     std::optional<CharacterSheetStore::Write> sheet) override;

 private:
  void open(const std::string& legacyPath);
  void exec(const char* sql);
  void readAll();
  int64_t now() const;
  sqlite3* _db = nullptr;
  bool _owned = true;
  std::function<int64_t()> _nowMicros;
  CharacterSheetStore* _joinedSheets = nullptr;
  std::shared_ptr<SqliteStashFile> _joinedStashes;
};

}  // namespace vorthune
