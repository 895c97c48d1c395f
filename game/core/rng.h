#pragma once
// The one seeded random source of the simulation and the client: a seed gives
// the same draws on every machine and standard library.
#include <cstdint>

namespace vorthune {

class Rng {
 public:
  explicit Rng(uint64_t seed = 0) { reseed(seed); }
  void reseed(uint64_t seed);

  uint64_t nextU64();
  // Uniform in [0, n); n <= 0 yields 0. Rejection sampling: no modulo bias.
  int64_t nextInt(int64_t n);
  // Uniform in [0, 1) from the top 53 bits.
  double nextDouble();
  bool nextBool() { return (nextU64() >> 63) != 0; }
  // Same state: the same draws follow (and none was taken in between).
  bool operator==(const Rng&) const = default;

  // A process-wide generator seeded once from the OS, for draws the rules
  // call unseeded. Tests may reseed it.
  static Rng& unseeded();

 private:
  uint64_t _s[4];
};

}  // namespace vorthune
