#pragma once
// The account's Vyre coin wallet and its daily gamble roll ledger, as the
// in-process world uses them when this client hosts it. Both are kept by the
// account service; these adapters only hold the session they were made for,
// so signing out takes effect at their next use.
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"
#include "save/gamble_roll_table.h"

namespace vorthune {

class AccountSession;

// A coin purchase or a gamble roll waits for the service at most this long.
inline constexpr engine::Duration kAccountPlayCallLimit = engine::milliseconds(10000);

struct AccountVyreWalletState {
  int64_t vyreCoins = 0;
};

struct AccountVyreSpendReceipt {
  int64_t vyreCoins = 0;
  int64_t spent = 0;
  bool replayed = false;
};

class AccountVyreWalletException : public std::runtime_error {
 public:
  AccountVyreWalletException(std::string code, std::optional<int64_t> coins = std::nullopt)
      : std::runtime_error(code), code(std::move(code)), vyreCoins(coins) {}
  std::string code;
  std::optional<int64_t> vyreCoins;
};

struct GambleRollException : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AccountVyreWallet {
 public:
  virtual ~AccountVyreWallet() = default;
  virtual engine::Future<AccountVyreWalletState> load() = 0;
  virtual engine::Future<AccountVyreSpendReceipt> spendForShop(int64_t amount, boost::json::object details,
                                                               std::string requestId) = 0;
  virtual engine::Future<AccountVyreSpendReceipt> refundShop(std::string requestId) = 0;
};

class GambleRollLedger {
 public:
  virtual ~GambleRollLedger() = default;
  virtual engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                                std::string requestId) = 0;
  virtual engine::Future<void> release(std::string accountId, int64_t day, std::string requestId) = 0;
};

class AccountSessionVyreWallet final : public AccountVyreWallet {
 public:
  // None unless the session is signed in now.
  static std::shared_ptr<AccountSessionVyreWallet> forSession(AccountSession& session);
  explicit AccountSessionVyreWallet(AccountSession& session) : _session(session) {}
  engine::Future<AccountVyreWalletState> load() override;
  engine::Future<AccountVyreSpendReceipt> spendForShop(int64_t amount, boost::json::object details,
                                                       std::string requestId) override;
  engine::Future<AccountVyreSpendReceipt> refundShop(std::string requestId) override;

 private:
  AccountSession& _session;
};

class AccountSessionGambleLedger final : public GambleRollLedger {
 public:
  static std::shared_ptr<AccountSessionGambleLedger> forSession(AccountSession& session);
  explicit AccountSessionGambleLedger(AccountSession& session) : _session(session) {}
  // The account id is not sent: the signed-in account's rolls count.
  engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                        std::string requestId) override;
  engine::Future<void> release(std::string accountId, int64_t day, std::string requestId) override;

 private:
  AccountSession& _session;
};

// The service's failure code as the wallet's.
std::string accountWalletCode(std::optional<std::string> serviceCode);

}  // namespace vorthune
