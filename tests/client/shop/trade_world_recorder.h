#pragma once
// A trade world the panel tests steer: a simulation only while `onSubmit`
// is set, the coins, the clock, and the local purchase and sales it answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "components/ui/shop/trade_world.h"
#include "sim/protocol/intent.h"

namespace vorthune::shop_test {

struct TradeRecorder final : TradeWorld {
  using Cart = std::vector<std::pair<int64_t, int64_t>>;
  std::function<void(const SimIntentPtr&)> onSubmit;
  std::function<int64_t()> coins;
  std::function<bool(const Cart&)> onBuyLocally;
  std::function<bool(int64_t slot, bool wholeSlot)> onSell;
  int64_t now = 0;
  int walletRefreshes = 0;

  bool simulates() const override { return bool(onSubmit); }
  void submit(const std::shared_ptr<const SimIntent>& intent) override {
    if (onSubmit) onSubmit(intent);
  }
  int64_t vyreCoins() const override { return coins ? coins() : 0; }
  bool buyLocally(const Cart& cart) override { return onBuyLocally && onBuyLocally(cart); }
  bool sell(int64_t slot, bool wholeSlot) override { return onSell && onSell(slot, wholeSlot); }
  void refreshWallet() override { ++walletRefreshes; }
  int64_t nowMicros() const override { return now; }
};

}  // namespace vorthune::shop_test
