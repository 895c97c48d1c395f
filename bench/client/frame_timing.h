#pragma once
// Per-frame clocks of the frame benchmarks: the thread's CPU time (what the
// frame cost this process) and the wall clock (which on a shared machine also
// counts other processes' slices), and a percentile of a run's samples.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "../common/percentile.h"

namespace bench_frame_timing {

inline double threadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
inline double wallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
inline double percentile(std::vector<double> v, size_t per100) {
  return bench_percentile::nearestRank(std::move(v), per100);
}

// Runs one timed frame per benchmark iteration; the thread's milliseconds
// of each.
template <class State, class Frame>
std::vector<double> timeFrames(State& state, Frame&& frame) {
  std::vector<double> samples;
  for (auto _ : state) {
    const double t0 = threadMs();
    frame();
    samples.push_back(threadMs() - t0);
  }
  return samples;
}

// The run's median and 95th percentile frame as counters; none without frames.
template <class State>
void reportPercentiles(State& state, const std::vector<double>& samples) {
  if (samples.empty()) return;
  state.counters["p50_ms"] = percentile(samples, 50);
  state.counters["p95_ms"] = percentile(samples, 95);
}

}  // namespace bench_frame_timing
