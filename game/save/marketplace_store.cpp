/*
 * Commits market requests that may change offers, inbox entries, a stash's coins and a character's
 * sheet together. commit puts requests in a line, _commitInLine waits for its turn, and _commitNow
 * checks the request against the state in memory before it writes anything. A joined store gets
 * everything in one call; otherwise stash, sheet and market are written in turn, and a failure
 * puts the earlier ones back. Memory changes last, in _applyCommitted, which keeps the state, the
 * index of active offers and the set of committed request keys in step.
 */
#include "save/marketplace_store.h"

#include <boost/json/array.hpp>

#include "core/world_sim_log.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "sim/items/item_row.h"

namespace vorthune {

// ---- the market part -------------------------------------------------------------

void MarketplaceCommitRule::checkMalformed(const MarketplaceCommitRequest& r) {
  // These tests need no stored state. check relies on this first one, as its overflow test holds
  // only for a delta that is not negative.
  if (r.goldBurnedDelta < 0) throw MarketplaceStoreException("goldBurnedDelta cannot be negative");
  if (r.gold && *r.gold < 0) throw MarketplaceStoreException("gold cannot be negative");
  if (r.vyreCoins && *r.vyreCoins < 0) throw MarketplaceStoreException("vyreCoins cannot be negative");
}

// Tests the whole request before anything changes. apply has no tests of its own, so it must run
// only after this has passed.
void MarketplaceCommitRule::check(const MarketplaceState& stored, const MarketplaceCommitRequest& r) {
  for (const MarketplaceOfferMutation& m : r.offerMutations) {
    const MarketplaceOffer* now = stored.offers.find(m.offer.id);
    // No expected quantity means a new offer: its id must be unused, even by an ended offer, and
    // it must start whole, active and owned by the requester.
    if (!m.expectedRemainingQuantity) {
      if (now) throw MarketplaceStoreException::conflict();
      if (m.offer.ownerId != r.characterId || m.offer.ownerAccountId != r.accountId)
        throw MarketplaceStoreException("offer owner mismatch");
      if (m.offer.status != MarketplaceOfferStatus::active || m.offer.remainingQuantity != m.offer.originalQuantity ||
          m.offer.remainingQuantity <= 0)
        throw MarketplaceStoreException("invalid new offer");
      continue;
    }
    // The expected quantity guards against a change in between. With 10 stored, a request
    // expecting 10 and leaving 7 passes; if another commit has already left 8, it is a conflict.
    // The quantity may stay or fall, never rise.
    if (!now || now->status != MarketplaceOfferStatus::active ||
        now->remainingQuantity != *m.expectedRemainingQuantity || m.offer.remainingQuantity < 0 ||
        m.offer.remainingQuantity > now->remainingQuantity)
      throw MarketplaceStoreException::conflict();
  }
  for (const MarketplaceInboxEntry& p : r.inboxUpserts) {
    if (p.gold < 0 || p.vyreCoins < 0) throw MarketplaceStoreException("inbox amounts cannot be negative");
    // A new entry may belong to any character, but an existing one cannot change its owner.
    if (const MarketplaceInboxEntry* now = stored.inbox.find(p.id);
        now && (now->ownerId != p.ownerId || now->ownerAccountId != p.ownerAccountId))
      throw MarketplaceStoreException("inbox owner mismatch");
  }
  for (const std::string& id : r.removedInboxIds) {
    if (const MarketplaceInboxEntry* now = stored.inbox.find(id); now && now->ownerId != r.characterId)
      throw MarketplaceStoreException("inbox owner mismatch");
  }
  // Written as a subtraction so that the test itself cannot overflow.
  if (stored.goldBurned > INT64_MAX - r.goldBurnedDelta) throw MarketplaceStoreException("goldBurned overflow");
}

void MarketplaceCommitRule::apply(MarketplaceState& stored, const MarketplaceCommitRequest& r) {
  for (const MarketplaceOfferMutation& m : r.offerMutations) stored.offers.set(m.offer.id, m.offer);
  for (const MarketplaceInboxEntry& p : r.inboxUpserts) stored.inbox.set(p.id, p);
  // Removal comes after the upserts, so an id found in both lists ends up removed.
  for (const std::string& id : r.removedInboxIds) stored.inbox.erase(id);
  stored.goldBurned += r.goldBurnedDelta;
}

MarketplaceState MarketplaceCommitRule::loadFor(const MarketplaceOffers& listed, const MarketplaceState& stored,
                                               const std::string& characterId, const MarketplaceLoadScope& scope) {
  MarketplaceState out;
  out.goldBurned = stored.goldBurned;
  for (const auto& [id, o] : listed)
    if (o.status == MarketplaceOfferStatus::active &&
        (o.ownerId == characterId || o.expiresAt <= scope.now || id == scope.offerId))
      out.offers.set(id, o);
  for (const auto& [id, p] : stored.inbox)
    if (p.ownerId == characterId) out.inbox.set(id, p);
  return out;
}

// ---- the commit flow ---------------------------------------------------------------

MarketplaceStoreBase::MarketplaceStoreBase(CharacterSheetStore& sheets, AccountStashStore& stashes)
    : _sheets(sheets), _stashes(stashes) {}

engine::Future<MarketplaceState> MarketplaceStoreBase::load(const std::string& characterId,
                                                           const MarketplaceLoadScope& scope) {
  // Reads memory without joining the line, so during a commit it still shows the state from before
  // it.
  return engine::Future<MarketplaceState>::value(MarketplaceCommitRule::loadFor(_listed, _state, characterId, scope));
}

// Rebuilds the index from the full state; needed whenever _state is filled by anything other than
// _applyCommitted.
void MarketplaceStoreBase::reindexListed() {
  _listed.clear();
  for (const auto& [id, o] : _state.offers)
    if (o.status == MarketplaceOfferStatus::active) _listed.set(id, o);
}

engine::Future<bool> MarketplaceStoreBase::isRequestCommitted(const std::string& accountId,
                                                            const std::string& requestId) {
  return engine::Future<bool>::value(_committed.count(MarketplaceCommitRule::requestKey(accountId, requestId)) > 0);
}

engine::Future<MarketplaceCommitResult> MarketplaceStoreBase::commit(MarketplaceCommitRequest request) {
  // One at a time: nothing changes the store between a commit's checks and
  // its writes.
  auto gate = std::make_shared<engine::Completer<void>>();
  // Each commit takes the old tail and leaves its own gate there before it can suspend, so a third
  // commit waits for the second, in call order.
  engine::Future<void> previous = _tail;
  _tail = gate->future();
  return _commitInLine(std::move(request), std::move(previous), std::move(gate));
}

engine::Future<MarketplaceCommitResult> MarketplaceStoreBase::_commitInLine(
    MarketplaceCommitRequest request, engine::Future<void> previous, std::shared_ptr<engine::Completer<void>> gate) {
  if (previous.valid()) {
    try {
      co_await previous;
    } catch (...) {
    }
  }
  // The error is held so that the gate opens on both paths. If it stayed closed, every later
  // commit would wait forever.
  std::exception_ptr failed;
  MarketplaceCommitResult out;
  try {
    out = co_await _commitNow(std::move(request));
  } catch (...) {
    failed = std::current_exception();
  }
  gate->complete();
  if (failed) std::rethrow_exception(failed);
  co_return out;
}

namespace {
// Call only from inside a catch block: the bare throw needs a current exception. Stash and sheet
// errors keep their message and code, and other types pass through unchanged.
[[noreturn]] void rethrowAsMarketError() {
  try {
    throw;
  } catch (const StashStoreException& e) {
    throw MarketplaceStoreException(e.message(), e.code());
  } catch (const SheetStoreException& e) {
    throw MarketplaceStoreException(e.message(), e.statusCode());
  }
}
}  // namespace

engine::Future<MarketplaceCommitResult> MarketplaceStoreBase::_commitNow(MarketplaceCommitRequest r) {
  const std::string key = MarketplaceCommitRule::requestKey(r.accountId, r.requestId);
  // Must come before the checks: a repeated request would fail them, since its first run already
  // changed the quantities it expects.
  if (_committed.count(key)) co_return MarketplaceCommitResult{.replayed = true};
  MarketplaceCommitRule::checkMalformed(r);
  MarketplaceCommitRule::check(_state, r);

  // The stash and the sheet as they are now, each tested before any write.
  std::optional<AccountStashSnapshot> stashBefore;
  if (r.vyreCoins) {
    try {
      stashBefore = co_await _stashes.load(r.accountId);
    } catch (...) {
      rethrowAsMarketError();
    }
    if (r.expectedStashVersion && stash_fields::version(*stashBefore) != *r.expectedStashVersion)
      throw MarketplaceStoreException("stash version conflict", 409);
  }
  const bool touchesSheet = r.gold || r.inventory;
  std::optional<CharacterSheetStore::Sheet> sheetBefore;
  int64_t revision = 0;
  CharacterSheetStore::Sheet next;
  if (touchesSheet) {
    try {
      sheetBefore = co_await _sheets.loadAsService(r.accountId, r.characterId);
      // A character without a stored sheet counts as revision 0, and its first sheet is saved as
      // revision 1.
      revision = sheetBefore ? items::sheetRevisionFrom(*sheetBefore) : 0;
    } catch (const items::ItemRowTypeError& e) {
      throw MarketplaceStoreException(std::string("unreadable sheet: ") + e.what());
    } catch (...) {
      rethrowAsMarketError();
    }
    if (r.expectedSheetRevision && revision != *r.expectedSheetRevision) throw MarketplaceStoreException::conflict();
    // Starts from the whole stored sheet so that fields the request does not name survive. Gold
    // and inventory are new values, not differences.
    next = sheetBefore.value_or(CharacterSheetStore::Sheet{});
    if (r.gold) next["gold"] = *r.gold;
    if (r.inventory) {
      boost::json::array rows;
      for (const boost::json::object& row : *r.inventory) rows.push_back(row);
      next["inventory"] = std::move(rows);
    }
    next["sheetRevision"] = revision + 1;
  }

  // The request, its key and the sheet write go out in one call, so nothing is put back here on
  // failure; memory is untouched until it succeeds.
  if (joined()) {
    std::optional<CharacterSheetStore::Write> sheet;
    if (touchesSheet) sheet = CharacterSheetStore::Write{r.accountId, r.characterId, revision, next};
    try {
      co_await persistJoined(r, key, std::move(sheet));
    } catch (const MarketplaceStoreException&) {
      throw;
    } catch (...) {
      rethrowAsMarketError();
    }
    _applyCommitted(r, key);
    co_return MarketplaceCommitResult{};
  }

  // The writes; a failure puts back what was written before it.
  auto restoreStash = [&]() -> engine::Future<void> {
    // A failed restore is logged, not thrown, so the caller gets the error that caused it.
    if (stashBefore) {
      try {
        co_await _stashes.replaceSnapshot(r.accountId, *stashBefore);
      } catch (const std::exception& e) {
        WorldSimLog::error("marketplace stash restore failed accountId=" + r.accountId, e.what());
      }
    }
  };
  if (r.vyreCoins) {
    try {
      co_await _stashes.replaceVyreCoins(r.accountId, *r.vyreCoins, r.expectedStashVersion);
    } catch (...) {
      rethrowAsMarketError();
    }
  }
  if (touchesSheet) {
    // C++ does not allow co_await inside a catch block, so the error is kept until the stash has
    // been put back.
    std::exception_ptr failed;
    try {
      co_await _sheets.save(r.accountId, r.characterId, revision, next);
    } catch (...) {
      failed = std::current_exception();
    }
    if (failed) {
      co_await restoreStash();
      // Thrown again only to give rethrowAsMarketError a current exception to translate.
      try {
        std::rethrow_exception(failed);
      } catch (...) {
        rethrowAsMarketError();
      }
    }
  }
  std::exception_ptr failed;
  try {
    persist(r, key);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    if (touchesSheet && sheetBefore) {
      CharacterSheetStore::Sheet back = *sheetBefore;
      // The revision goes on upwards: a sheet loaded at 7 was saved as 8, so the old content is
      // saved over 8 as 9. Going back to 7 would give one number to two states.
      back["sheetRevision"] = revision + 2;
      try {
        co_await _sheets.save(r.accountId, r.characterId, revision + 1, back);
      } catch (const std::exception& e) {
        WorldSimLog::error("marketplace sheet restore failed characterId=" + r.characterId, e.what());
      }
    }
    co_await restoreStash();
    std::rethrow_exception(failed);
  }
  _applyCommitted(r, key);
  co_return MarketplaceCommitResult{};
}

// Runs only after the writes have succeeded. It never suspends, so no load in between sees the
// state without its index.
void MarketplaceStoreBase::_applyCommitted(const MarketplaceCommitRequest& r, const std::string& key) {
  MarketplaceCommitRule::apply(_state, r);
  for (const MarketplaceOfferMutation& m : r.offerMutations) {
    // An offer never becomes active again: the index keeps the listing order.
    if (m.offer.status == MarketplaceOfferStatus::active) _listed.set(m.offer.id, m.offer);
    else _listed.erase(m.offer.id);
  }
  _committed.insert(key);
}

}  // namespace vorthune
