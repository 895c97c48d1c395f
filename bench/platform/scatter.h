#pragma once
// The frame benches' fixed scatter: a linear congruential draw, uniform in
// [0, 1).
#include <cstdint>

namespace bench_scatter {

struct Scatter {
  uint32_t seed;
  double operator()() {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / double(1 << 24);
  }
};

}  // namespace bench_scatter
