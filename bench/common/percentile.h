#pragma once
// The p-th percentile of a run's samples by nearest rank: the smallest
// sample at least p per cent of the run lies at or below. Of 100 ticks the
// 99th is the second slowest; the slowest is the run's maximum, which a
// bench reports on its own where it matters.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench_percentile {

// `sorted` ascending and not empty.
inline double nearestRankOfSorted(const std::vector<double>& sorted, size_t per100) {
  const size_t n = sorted.size();
  const size_t rank = (n * per100 + 99) / 100;  // ceil(n * p / 100), 1-based
  return sorted[std::clamp<size_t>(rank, 1, n) - 1];
}

inline double nearestRank(std::vector<double> v, size_t per100) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return nearestRankOfSorted(v, per100);
}

}  // namespace bench_percentile
