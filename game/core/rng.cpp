/*
 * Runs the xoshiro256** generator on four state words that splitmix64 fills from one seed. Whole,
 * bounded and fractional draws all come from nextU64, so the order of calls decides each value.
 */
#include "core/rng.h"

#include <cstdlib>
#include <random>

namespace vorthune {
namespace {
uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Rng::reseed(uint64_t seed) {
  uint64_t x = seed;
  // splitmix64 maps distinct inputs to distinct outputs, so at most one word can be 0. Even seed 0
  // thus avoids the all-zero state, which nextU64 could never leave.
  for (auto& s : _s) s = splitmix64(x);
}

uint64_t Rng::nextU64() {
  const uint64_t result = rotl(_s[1] * 5, 7) * 9;
  const uint64_t t = _s[1] << 17;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = rotl(_s[3], 45);
  return result;
}

// A non-positive n returns 0 without a draw, leaving the state as it was; a rejected value costs a
// further draw.
int64_t Rng::nextInt(int64_t n) {
  if (n <= 0) return 0;
  const uint64_t un = static_cast<uint64_t>(n);
  // Largest multiple of n that fits; draws above it are rejected.
  const uint64_t limit = UINT64_MAX - (UINT64_MAX % un);
  uint64_t v;
  do {
    v = nextU64();
  } while (v >= limit);
  return static_cast<int64_t>(v % un);
}

// A double holds 53 bits exactly, so the largest result is 1 - 2^-53 and nothing rounds up to 1.
double Rng::nextDouble() { return static_cast<double>(nextU64() >> 11) * 0x1.0p-53; }

Rng& Rng::unseeded() {
  static Rng rng([]() -> uint64_t {
#ifdef VORTHUNE_TEST_SEAMS
    // A scripted road's draws repeat with its VORTHUNE_SIM_SEED.
    if (const char* fixed = std::getenv("VORTHUNE_SIM_SEED"); fixed && *fixed) {
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(fixed, &end, 10);
      if (end && *end == '\0') return uint64_t(seed) ^ uint64_t(0x9e3779b97f4a7c15ULL);
    }
#endif
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ uint64_t(rd());
  }());
  return rng;
}

}  // namespace vorthune
