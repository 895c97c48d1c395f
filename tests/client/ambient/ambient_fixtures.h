#pragma once
// Small maps for the ambient layers' tests: gids found by their footstep
// surface, so the fixtures follow the tile tables.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "audio/sfx_sounds.h"
#include "components/game/ambient/critter_census.h"
#include "core/cached_floor_map.h"

namespace vorthune::ambient_test {

// The first ground gid whose footstep surface is `surface`.
inline int64_t gidWith(std::string_view surface) {
  for (int64_t g = 1; g < 20000; ++g) {
    if (g == 3200 || g == 3906) continue;
    const auto s = FootstepSurface::forGround(g);
    if (s && *s == surface) return g;
  }
  throw std::logic_error("no gid of that surface");
}

inline const CritterKind& K(CritterKindId id) { return critterKinds()[size_t(id)]; }

inline LayerMatrix filled(int64_t w, int64_t h, int64_t gid) {
  LayerMatrix m(w, h);
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x) m.set(x, y, gid);
  return m;
}

}  // namespace vorthune::ambient_test
