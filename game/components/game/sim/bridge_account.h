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

class AccountServiceBridgeAccount final : public BridgeAccount {
 public:
  // `session`: the account client in use now; none answers as signed out
  // (a world played without the account service).
  explicit AccountServiceBridgeAccount(std::function<AccountSession*()> session) : _session(std::move(session)) {}

  std::optional<std::string> accountId() const override;
  bool isAdmin() const override;
  bool signedIn() const override;
  void loadWallet(std::function<void(std::optional<int64_t> coins, std::string errorCode)> done) override;
  std::shared_ptr<AccountVyreWallet> vyreWallet() override;
  std::shared_ptr<GambleRollLedger> gambleLedger() override;
  AdminVyreGrant::GrantOperation adminVyreGrant() override;

 private:
  AccountSession* session() const { return _session ? _session() : nullptr; }
  std::function<AccountSession*()> _session;
};

}  // namespace vorthune
