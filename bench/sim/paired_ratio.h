#pragma once
// A ratio of two operations taken like with like: each benchmark iteration
// times a short batch of one and a short batch of the other back to back (the
// order alternating), and the figure is the median of the per-batch ratios.
// Two separate rows of one run drift apart on a loaded machine (another job
// starts between them); two batches a few microseconds apart see the same
// machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace vorthune::bench {

template <class Ours, class Base>
void pairedRatio(benchmark::State& state, Ours&& ours, Base&& base) {
  using Clock = std::chrono::steady_clock;
  auto timeBatch = [](auto& f, int n) {
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) f();
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  };
  // Batches of about 20 us of the baseline: long against the clock's
  // resolution, short against the machine's changes.
  for (int i = 0; i < 16; ++i) base();
  const double one = std::max(timeBatch(base, 16) / 16, 1.0);
  const int n = std::clamp(static_cast<int>(20000 / one), 1, 4096);
  std::vector<double> ratios;
  double oursNs = 0, baseNs = 0;
  bool oursFirst = false;
  for (auto _ : state) {
    double a, b;
    if (oursFirst) {
      a = timeBatch(ours, n);
      b = timeBatch(base, n);
    } else {
      b = timeBatch(base, n);
      a = timeBatch(ours, n);
    }
    oursFirst = !oursFirst;
    ratios.push_back(a / b);
    oursNs += a;
    baseNs += b;
  }
  std::sort(ratios.begin(), ratios.end());
  const double calls = static_cast<double>(state.iterations()) * n;
  state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
  state.counters["ours_ns"] = oursNs / calls;
  state.counters["base_ns"] = baseNs / calls;
}

}  // namespace vorthune::bench
