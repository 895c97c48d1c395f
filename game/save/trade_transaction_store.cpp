#include "save/trade_transaction_store.h"

#include "save/character_sheet_store.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

std::optional<TradeCommitResult> TradeTransactionStore::replayOf(const std::string& transactionId,
                                                                 const Side& initiator, const Side& partner) const {
  auto it = _committed.find(transactionId);
  if (it == _committed.end() || it->second.initiatorCharacterId != initiator.characterId ||
      it->second.partnerCharacterId != partner.characterId)
    return std::nullopt;
  TradeCommitResult replay = it->second.result;
  replay.replayed = true;
  return replay;
}

void TradeTransactionStore::remember(const std::string& transactionId, const Side& initiator, const Side& partner,
                                     const TradeCommitResult& result) {
  _committed[transactionId] = Remembered{initiator.characterId, partner.characterId, result};
}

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
  if (std::optional<TradeCommitResult> replay = replayOf(transactionId, initiator, partner)) return *replay;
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
  remember(transactionId, initiator, partner, result);
  return result;
}

engine::Future<TradeCommitResult> SheetTradeTransactionStore::commitTransaction(const Side& initiator,
                                                                               const Side& partner,
                                                                               const std::string& transactionId) {
  return _commit(initiator, partner, transactionId);
}

engine::Future<TradeCommitResult> SheetTradeTransactionStore::_commit(Side initiator, Side partner,
                                                                      std::string transactionId) {
  if (std::optional<TradeCommitResult> replay = replayOf(transactionId, initiator, partner)) co_return *replay;
  // A sheet of another account reads as none.
  std::optional<CharacterSheetStore::Sheet> a = co_await _sheets.loadAsService(initiator.accountId, initiator.characterId);
  std::optional<CharacterSheetStore::Sheet> b = co_await _sheets.loadAsService(partner.accountId, partner.characterId);
  if (!a || !b) throw TradeStoreException("character account mismatch");
  TradeCommitResult result;
  try {
    result = TradeCommitLogic::apply(
        TradeCommitLogic::Side{initiator.expectedRevision, initiator.offer, *a, emptyAccountStash()},
        TradeCommitLogic::Side{partner.expectedRevision, partner.offer, *b, emptyAccountStash()});
  } catch (const TradeCommitValidationException& e) {
    const std::string message = e.what();
    if (message.find("revision conflict") != std::string::npos) throw TradeStoreException(message, 409);
    throw TradeStoreException(message);
  }
  std::optional<TradeStoreException> refused;
  // Named first: a braced temporary inside a co_await is destroyed twice by g++ 12.
  CharacterSheetStore::Write first{initiator.accountId, initiator.characterId, initiator.expectedRevision,
                                   result.initiatorSheet};
  CharacterSheetStore::Write second{partner.accountId, partner.characterId, partner.expectedRevision,
                                    result.partnerSheet};
  engine::Future<void> written = _sheets.saveBoth(std::move(first), std::move(second));
  try {
    co_await written;
  } catch (const SheetStoreException& e) {
    refused = TradeStoreException(e.message(), e.statusCode() == 409 ? std::optional<int>(409) : std::nullopt);
  }
  if (refused) throw *refused;
  remember(transactionId, initiator, partner, result);
  co_return result;
}

}  // namespace vorthune
