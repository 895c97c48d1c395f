#pragma once
// The bridge's account over the account service client: the signed-in
// account, its Vyre coin wallet, its gamble roll ledger and the admin's coin
// grant. The session is asked anew at every use, so a sign-in or sign-out
// during play counts from the next refresh, purchase or roll.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/game/bridge_ports.h"

namespace vorthune {

class AccountSession;

// The account client in use now, asked anew at each use. The world entry's
// game answers it (the account the player signed in with, whichever way the
// world is played); tests hand the one they drive.
class AccountInUse {
 public:
  virtual ~AccountInUse() = default;
  // None: signed out, or a build without the account service.
  virtual AccountSession* accountClient() = 0;
};

class AccountServiceBridgeAccount final : public BridgeAccount {
 public:
  // `source`: none answers as signed out (a world played without the
  // account service).
  explicit AccountServiceBridgeAccount(AccountInUse* source) : _source(source) {}

  std::optional<std::string> accountId() const override;
  bool isAdmin() const override;
  bool signedIn() const override;
  void loadWallet(std::function<void(std::optional<int64_t> coins, std::string errorCode)> done) override;
  std::shared_ptr<AccountVyreWallet> vyreWallet() override;
  std::shared_ptr<GambleRollLedger> gambleLedger() override;
  AdminVyreGrant::GrantOperation adminVyreGrant() override;

 private:
  AccountSession* session() const { return _source ? _source->accountClient() : nullptr; }
  AccountInUse* _source;
};

}  // namespace vorthune
