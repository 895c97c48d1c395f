#pragma once
// The forge's two enhancement gems and its shard, by item class: the one
// place their ids are named.
#include <cstdint>

namespace vorthune::forge_gems {

inline constexpr int64_t kSoulGem = 8504;
inline constexpr int64_t kBlessedGem = 8505;
inline constexpr int64_t kSoulShard = 8536;

}  // namespace vorthune::forge_gems
