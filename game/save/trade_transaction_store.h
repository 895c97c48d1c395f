#pragma once
// A finished trade written into both players' stored sheets as one step:
// both change or neither, each only while its revision is the one the trade
// was checked against, and a transaction committed before is answered from
// memory instead of being applied twice. The transaction id is the server's
// (trade id, session nonce, offer revision), never a client's request id, so
// no client can make two trades share one.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include <boost/json/object.hpp>

#include "platform/runtime/future.h"
#include "save/coded_store_error.h"
#include "sim/shops/trade_authority.h"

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

// Where committed trade transactions are kept beside the sheets: read once
// at start, each written inside the transaction of its two sheets.
class TradeTransactionLedger {
 public:
  static constexpr int64_t kKeepMicros = int64_t(604800) * 1000000;  // pruned after a week
  struct Kept {
    std::string transactionId, initiatorCharacterId, partnerCharacterId;
    TradeCommitResult result;
  };
  virtual ~TradeTransactionLedger() = default;
  // The transactions of the last week; one that does not read is skipped
  // (and left as stored). Throws SheetStoreException.
  virtual std::vector<Kept> recent() = 0;
  // The work that writes `kept`, run by the sheets' joined commit on their
  // thread; it throws SheetStoreException when the store refuses.
  virtual std::function<bool()> keep(Kept kept) = 0;

  static std::string resultText(const TradeCommitResult& result);
  static std::optional<TradeCommitResult> resultFromText(const std::string& text);
  static int64_t nowMicros();
};

// Over a character sheet store that writes two sheets in one commit (the
// co-op host's, the world server's): both read, checked and written together.
// With a ledger (sheets kept in a SQLite file have one of their own), each
// committed transaction is kept with its sheets, so a resend after a restart
// is answered as the replay it is.
class SheetTradeTransactionStore final : public TradeTransactionStore {
 public:
  // Reads the transactions kept; throws TradeStoreException (500) when the
  // store refuses.
  explicit SheetTradeTransactionStore(CharacterSheetStore& sheets,
                                      std::unique_ptr<TradeTransactionLedger> ledger = nullptr);
  engine::Future<TradeCommitResult> commitTransaction(const Side& initiator, const Side& partner,
                                                      const std::string& transactionId) override;

 private:
  engine::Future<TradeCommitResult> _commit(Side initiator, Side partner, std::string transactionId);
  CharacterSheetStore& _sheets;
  std::unique_ptr<TradeTransactionLedger> _ledger;
};

}  // namespace vorthune
