#pragma once
// Which bag items the salvage panel offers. The salvage itself is the
// simulation's (sim/salvage.h), reached through the world's intent route.
#include <cstdint>

#include "sim/items/forge_gems.h"

namespace vorthune {

class Item;

struct LocalSalvage {
  static constexpr int64_t kSoulGem = forge_gems::kSoulGem, kBlessedGem = forge_gems::kBlessedGem;
  static constexpr int64_t kFirstShard = 9600, kLastShard = 9617;

  // Whether the panel may offer the item at all.
  static bool canSalvage(const Item& item);
};

}  // namespace vorthune
