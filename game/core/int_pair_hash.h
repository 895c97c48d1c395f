#pragma once
// Hash of an integer pair (a tile), for the ordered and unordered containers.
#include <cstddef>
#include <cstdint>
#include <utility>

namespace vorthune {

struct IntPairHash {
  size_t operator()(const std::pair<int64_t, int64_t>& p) const {
    uint64_t h = static_cast<uint64_t>(p.first) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(p.second) + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
    return static_cast<size_t>(h);
  }
};

}  // namespace vorthune
