#pragma once
// The memory figures of the memory roads: this process's heap in use
// (glibc's count of allocated bytes) and its resident size, in MB, read
// after each stage of a road.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace vorthune::bench_support {

inline double heapMb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

inline double residentMb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Both figures as the counters "<at>_heap_mb" and "<at>_rss_mb".
inline void recordMemory(benchmark::State& state, const std::string& at) {
  state.counters[at + "_heap_mb"] = heapMb();
  state.counters[at + "_rss_mb"] = residentMb();
}

}  // namespace vorthune::bench_support
