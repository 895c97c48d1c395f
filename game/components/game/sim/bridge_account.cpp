/*
 * Answers account questions and hands out the wallet, the roll ledger and the admin grant for the
 * session found at the time of the call. Without a session the answers are empty, false or null,
 * and callers must check for that. Loading and granting finish later and report through their done
 * callback, as a value or as an error.
 */
#include "components/game/sim/bridge_account.h"

#include "net/account/account_session.h"
#include "net/account/account_wallet.h"

namespace vorthune {

std::optional<std::string> AccountServiceBridgeAccount::accountId() const {
  AccountSession* s = session();
  if (!s || !s->isSignedIn()) return std::nullopt;
  return s->accountId;
}

bool AccountServiceBridgeAccount::isAdmin() const {
  AccountSession* s = session();
  return s && s->isSignedIn() && s->isAdmin;
}

bool AccountServiceBridgeAccount::signedIn() const {
  AccountSession* s = session();
  return s && s->isSignedIn();
}

// With no wallet, done runs before this returns; otherwise it runs when the load completes.
void AccountServiceBridgeAccount::loadWallet(std::function<void(std::optional<int64_t>, std::string)> done) {
  std::shared_ptr<AccountVyreWallet> wallet = vyreWallet();
  if (!wallet) {
    done(std::nullopt, "account_required");
    return;
  }
  auto loading = wallet->load();
  // The wallet holds the session only for this load.
  loading.onComplete([loading, wallet, done = std::move(done)] {
    // A wallet error passes on its own code; any other exception is reported as unavailable.
    try {
      done(loading.get().vyreCoins, std::string());
    } catch (const AccountVyreWalletException& e) {
      done(std::nullopt, e.code);
    } catch (...) {
      done(std::nullopt, "unavailable");
    }
  });
}

std::shared_ptr<AccountVyreWallet> AccountServiceBridgeAccount::vyreWallet() {
  AccountSession* s = session();
  return s ? AccountSessionVyreWallet::forSession(*s) : nullptr;
}

std::shared_ptr<GambleRollLedger> AccountServiceBridgeAccount::gambleLedger() {
  AccountSession* s = session();
  return s ? AccountSessionGambleLedger::forSession(*s) : nullptr;
}

AdminVyreGrant::GrantOperation AccountServiceBridgeAccount::adminVyreGrant() {
  AccountSession* s = session();
  if (!s || !s->token || !s->accountId) return nullptr;
  // Keeps the source and not the session, so each grant asks for the session current at that
  // moment, which may be gone by then.
  return [source = _source](const AdminVyreGrant::Request& r, AdminVyreGrant::Done done) {
    AccountSession* now = source ? source->accountClient() : nullptr;
    if (!now) {
      done(std::nullopt, std::make_exception_ptr(AdminVyreGrantException("admin_grantvyre_unavailable")));
      return;
    }
    auto granting = now->grantAdminVyreCoins(r.characterName, r.amount, r.requestId);
    granting.onComplete([granting, done = std::move(done)] {
      // The error is checked before the result is read, so done gets either a value or an
      // exception.
      if (granting.hasError()) done(std::nullopt, granting.exception());
      else done(granting.get(), nullptr);
    });
  };
}

}  // namespace vorthune
