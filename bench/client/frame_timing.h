#pragma once
// Per-frame clocks of the frame benchmarks: the thread's CPU time (what the
// frame cost this process) and the wall clock (which on a shared machine also
// counts other processes' slices), and a percentile of a run's samples.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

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
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * per100 / 100)];
}

}  // namespace bench_frame_timing
