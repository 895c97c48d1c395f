#pragma once
// A finished trade written into both players' stored sheets as one step:
// both change or neither, each only while its revision is the one the trade
// was checked against, and a transaction committed before is answered from
// memory instead of being applied twice. The transaction id is the server's
// (trade id, session nonce, offer revision), never a client's request id, so
// no client can make two trades share one.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "platform/runtime/future.h"
#include "save/coded_store_error.h"
#include "sim/shops/trade_authority.h"

struct sqlite3;

namespace vorthune {

class CharacterSheetStore;

class TradeStoreException : public CodedStoreError {
 public:
  TradeStoreException(std::string message, std::optional<int> code = std::nullopt)
      : CodedStoreError("TradeStoreException", std::move(message), code) {}
};

class TradeTransactionStore {
 public:
  struct Side {
    std::string accountId, characterId;
    int64_t expectedRevision = 0;
    TradeSideOffer offer;
  };
  virtual ~TradeTransactionStore() = default;
  // Fails with TradeStoreException: 409 on a revision conflict, no code for
  // a refused commit ("character account mismatch", the commit rules' texts).
  virtual engine::Future<TradeCommitResult> commitTransaction(const Side& initiator, const Side& partner,
                                                              const std::string& transactionId) = 0;

 protected:
  // A transaction committed before, answered again (as a replay) only to
  // the same two characters.
  std::optional<TradeCommitResult> replayOf(const std::string& transactionId, const Side& initiator,
                                            const Side& partner) const;
  void remember(const std::string& transactionId, const std::string& initiatorCharacterId,
                const std::string& partnerCharacterId, const TradeCommitResult& result);

 private:
  struct Remembered {
    std::string initiatorCharacterId, partnerCharacterId;
    TradeCommitResult result;
  };
  std::map<std::string, Remembered> _committed;
};

// Over sheets held in memory (or the maps of a sheet store it shares).
class MemoryTradeTransactionStore : public TradeTransactionStore {
 public:
  using Sheets = std::map<std::string, boost::json::object>;      // character id -> sheet
  using Accounts = std::map<std::string, std::string>;            // character id -> account id
  MemoryTradeTransactionStore(Sheets* sheets = nullptr, Accounts* accounts = nullptr);

  engine::Future<TradeCommitResult> commitTransaction(const Side& initiator, const Side& partner,
                                                      const std::string& transactionId) override;
  // Synchronous form; throws TradeStoreException.
  TradeCommitResult commitNow(const Side& initiator, const Side& partner, const std::string& transactionId);

  Sheets& sheets() { return *_sheets; }
  Accounts& accounts() { return *_accounts; }

 private:
  Sheets _ownSheets;
  Accounts _ownAccounts;
  Sheets* _sheets;
  Accounts* _accounts;
};

// Over a character sheet store that writes two sheets in one commit (the
// co-op host's, the world server's): both read, checked and written together.
// Beside sheets kept in a SQLite file, each committed transaction is kept in
// that file in the sheets' own transaction (a week, pruned on open), so a
// resend after a restart is answered as the replay it is.
class SheetTradeTransactionStore final : public TradeTransactionStore {
 public:
  static constexpr int64_t kKeepMicros = int64_t(604800) * 1000000;
  // Reads the transactions kept in the sheets' file; one that does not read
  // is left there and skipped. Throws TradeStoreException (500) when the
  // file refuses the table.
  explicit SheetTradeTransactionStore(CharacterSheetStore& sheets);
  engine::Future<TradeCommitResult> commitTransaction(const Side& initiator, const Side& partner,
                                                      const std::string& transactionId) override;

 private:
  engine::Future<TradeCommitResult> _commit(Side initiator, Side partner, std::string transactionId);
  CharacterSheetStore& _sheets;
  sqlite3* _file = nullptr;  // the sheets' file, used only on its thread
};

}  // namespace vorthune
