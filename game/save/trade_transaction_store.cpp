#include "save/trade_transaction_store.h"

#include "sim/protocol/event_payloads.h"

namespace vorthune {

MemoryTradeTransactionStore::MemoryTradeTransactionStore(Sheets* sheets, Accounts* accounts)
    : _sheets(sheets ? sheets : &_ownSheets), _accounts(accounts ? accounts : &_ownAccounts) {}

engine::Future<TradeCommitResult> MemoryTradeTransactionStore::commitTransaction(const Side& initiator,
                                                                                const Side& partner,
                                                                                const std::string& transactionId) {
  try {
    return engine::Future<TradeCommitResult>::value(commitNow(initiator, partner, transactionId));
  } catch (const TradeStoreException&) {
    return engine::Future<TradeCommitResult>::error(std::current_exception());
  }
}

TradeCommitResult MemoryTradeTransactionStore::commitNow(const Side& initiator, const Side& partner,
                                                         const std::string& transactionId) {
  if (auto it = _committed.find(transactionId); it != _committed.end() &&
                                                 it->second.initiatorCharacterId == initiator.characterId &&
                                                 it->second.partnerCharacterId == partner.characterId) {
    TradeCommitResult replay = it->second.result;
    replay.replayed = true;
    return replay;
  }
  const auto owner = [&](const std::string& characterId) -> const std::string* {
    auto it = _accounts->find(characterId);
    return it == _accounts->end() ? nullptr : &it->second;
  };
  const std::string* a = owner(initiator.characterId);
  const std::string* b = owner(partner.characterId);
  if (!a || *a != initiator.accountId || !b || *b != partner.accountId)
    throw TradeStoreException("character account mismatch");
  const auto sheetOf = [&](const std::string& characterId) {
    auto it = _sheets->find(characterId);
    return it == _sheets->end() ? boost::json::object{} : it->second;
  };
  TradeCommitResult result;
  try {
    result = TradeCommitLogic::apply(
        TradeCommitLogic::Side{initiator.expectedRevision, initiator.offer, sheetOf(initiator.characterId),
                               emptyAccountStash()},
        TradeCommitLogic::Side{partner.expectedRevision, partner.offer, sheetOf(partner.characterId),
                               emptyAccountStash()});
  } catch (const TradeCommitValidationException& e) {
    const std::string message = e.what();
    if (message.find("revision conflict") != std::string::npos) throw TradeStoreException(message, 409);
    throw TradeStoreException(message);
  }
  (*_sheets)[initiator.characterId] = result.initiatorSheet;
  (*_sheets)[partner.characterId] = result.partnerSheet;
  _committed[transactionId] = Remembered{initiator.characterId, partner.characterId, result};
  return result;
}

}  // namespace vorthune
