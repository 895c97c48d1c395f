#pragma once
// The draws of floor generation. Every process that builds floors from one
// seed must make the same draws in the same order, so the generator only
// ever draws through this small interface; tests script or count it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/rng.h"

namespace vorthune {

class DungeonRandom {
 public:
  virtual ~DungeonRandom() = default;
  // Uniform in [0, n), n >= 1; a draw below 1 still advances the sequence.
  virtual int64_t intBelow(int64_t n) = 0;
  // Uniform in [0, 1).
  virtual double real() = 0;
  // An integer draw below 2: heads (true) when it gives 0.
  bool coin() { return intBelow(2) == 0; }
};

// Draws from a vorthune::Rng that it owns or borrows.
class RngDungeonRandom final : public DungeonRandom {
 public:
  explicit RngDungeonRandom(uint64_t seed) : _own(seed), _rng(&_own) {}
  explicit RngDungeonRandom(Rng& borrowed) : _rng(&borrowed) {}
  RngDungeonRandom(const RngDungeonRandom&) = delete;
  RngDungeonRandom& operator=(const RngDungeonRandom&) = delete;

  int64_t intBelow(int64_t n) override {
    // Rng answers n <= 0 without a step; one step per draw is the contract.
    if (n <= 1) {
      _rng->nextU64();
      return 0;
    }
    return _rng->nextInt(n);
  }
  double real() override { return _rng->nextDouble(); }

 private:
  Rng _own;
  Rng* _rng;
};

// Fisher-Yates from the end: for m = n .. 2, swap m-1 with a draw below m.
template <class T>
void shuffleDraws(std::vector<T>& v, DungeonRandom& random) {
  for (size_t m = v.size(); m >= 2; --m) {
    const auto j = static_cast<size_t>(random.intBelow(static_cast<int64_t>(m)));
    std::swap(v[m - 1], v[j]);
  }
}

// Nearest integer, halves away from zero.
inline int64_t rounded(double x) {
  constexpr double lim = 9.0e18;
  const double r = std::round(x);
  if (!(r == r)) return 0;
  return static_cast<int64_t>(std::clamp(r, -lim, lim));
}

}  // namespace vorthune
