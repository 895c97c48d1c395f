/*
 * Times timer churn and a coroutine awaiting ready futures, both on a virtual executor that the
 * benchmark itself drives.
 */
#include <benchmark/benchmark.h>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

// Thousands of timers a second come from HUD chips, cooldowns and tweens.
static void BM_TimerChurn(benchmark::State& state) {
  engine::VirtualExecutor ex;
  const int n = int(state.range(0));
  for (auto _ : state) {
    int fired = 0;
    for (int i = 0; i < n; ++i) {
      auto t = ex.addTimer(engine::milliseconds(i % 97), [&] { ++fired; });
      // Every third timer is cancelled while pending: of 1000, 334 are cancelled and 666 fire.
      if (i % 3 == 0) t.cancel();
    }
    // The longest delay is 96 ms, so no timer carries over into the next pass.
    ex.advanceMs(100);
    benchmark::DoNotOptimize(fired);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TimerChurn)->Arg(1000)->Arg(10000);

static engine::Future<int> chain(int depth) {
  int sum = 0;
  // Each awaited future already holds its value; depth 100 sums to 4950.
  for (int i = 0; i < depth; ++i) sum += co_await engine::Future<int>::value(i);
  co_return sum;
}

static void BM_CoAwaitChain(benchmark::State& state) {
  engine::VirtualExecutor ex;
  for (auto _ : state) {
    auto f = chain(100);
    ex.runUntilIdle();
    benchmark::DoNotOptimize(f.get());
  }
}
BENCHMARK(BM_CoAwaitChain);
