#pragma once
// Creatures drop their band's forge materials and essences: the creature
// import hands each creature's loot rows here and reads the rewritten rows.
#include <boost/json/array.hpp>
#include <cstdint>
#include <optional>
#include <utility>

#include "imports/forge_defs.h"

namespace vorthune {

struct ForgeMaterialDrops {
  struct Decoded {
    ForgeLand land;
    int64_t band;
    bool essence;
  };
  static boost::json::array rewriteLootRows(const boost::json::array& rows, bool boss, std::optional<int64_t> group);
  static int64_t bandOf(int64_t group);
  static double yieldShare(int64_t group);
  static std::pair<int64_t, int64_t> commonCounts(int64_t group);
  static double commonChance(int64_t group, ForgeLand land);
  static double essenceChance(int64_t group);
  static std::optional<Decoded> decode(int64_t itemId);
};

}  // namespace vorthune
