// The shard's personal shop under load: 1,000 coin purchases of 100 accounts
// (ten each, one character per account) through the coordinator and the
// in-memory stash store, every one priced, committed and applied.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "../common/allocation_counter.h"
#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "net/actor_lock_table.h"
#include "net/shop_purchase_coordinator.h"
#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

void BM_CoordinatorPurchases1000Of100Accounts(benchmark::State& state) {
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[{"id":7706,"name":"wi","kind":"wings"}]})"));
  ShopBalanceData::loadFromDecoded(
      boost::json::parse(R"({"vendors":{"personal":{"offers":[{"itemId":7706,"price":3}]}}})"));
  engine::VirtualExecutor ex;
  int64_t bought = 0, allocations = 0;
  std::vector<engine::Future<std::vector<SimEventPtr>>> answers;
  answers.reserve(1000);
  for (auto _ : state) {
    state.PauseTiming();
    // Built afresh (and let go of) outside the timing: each run buys into
    // empty bags from full wallets.
    auto world = std::make_unique<HeadlessDungeonState>();
    auto store = std::make_unique<MemoryAccountStashStore>();
    for (int a = 0; a < 100; ++a) {
      world->addActor(HeadlessActor("a" + std::to_string(a), 1, 0, 0));
      (void)store->replaceVyreCoins("acc" + std::to_string(a), 1000000, std::nullopt);
    }
    auto locks = std::make_unique<ActorLockTable>();
    auto shop = std::make_unique<ShopPurchaseCoordinator>(*locks, *world, *store,
                                                          [] { return int64_t(1'800'000'000'000); });
    state.ResumeTiming();
    const int64_t allocatedBefore = benchAllocationCount();
    for (int i = 0; i < 1000; ++i) {
      const int a = i % 100;
      ShopBuyCartIntent cart;
      cart.actorId = "a" + std::to_string(a);
      cart.vendorId = "personal";
      cart.requestId = "r" + std::to_string(i);
      cart.quantities = {{7706, 1}};
      answers.push_back(shop->handle("acc" + std::to_string(a), cart.actorId, "c" + std::to_string(a), cart));
    }
    ex.runUntilIdle();
    allocations += benchAllocationCount() - allocatedBefore;
    state.PauseTiming();
    for (auto& f : answers) bought += f.isReady() && !f.get().empty();
    answers.clear();
    shop.reset();
    locks.reset();
    store.reset();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["answered"] = benchmark::Counter(double(bought), benchmark::Counter::kAvgIterations);
  // Heap allocations of one purchase, the cost that dominates it.
  state.counters["allocs/purchase"] =
      benchmark::Counter(double(allocations) / 1000.0, benchmark::Counter::kAvgIterations);
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}
BENCHMARK(BM_CoordinatorPurchases1000Of100Accounts)->Unit(benchmark::kMillisecond);

}  // namespace
