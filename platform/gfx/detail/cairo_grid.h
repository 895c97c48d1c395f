#pragma once
// Internal: device points on Cairo's 24.8 grid and the containment tests of
// the kept Cairo draws (kept_shapes.cpp, kept_gradients.cpp).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/detail/canvas_impl.h"

namespace engine::gfx::detail {

// A device coordinate on Cairo's grid, as Cairo takes it (adding 1.5 * 2^44
// leaves the 24.8 value, rounded to nearest even, in the low word).
inline int32_t cairoFixed(double d) {
  const double m = d + 26388279066624.0;
  uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  return int32_t(uint32_t(bits));
}

inline bool inside(const DevRect& a, const DevRect& b) {
  return a.x0 >= b.x0 && a.y0 >= b.y0 && a.x1 <= b.x1 && a.y1 <= b.y1;
}

inline bool insideOneOf(const DevRect& a, const std::vector<DevRect>& rs) {
  return std::any_of(rs.begin(), rs.end(), [&](const DevRect& r) { return inside(a, r); });
}

// Whether no clip of state `s` can cut a draw whose pixels lie in `box` and
// which Cairo bounds by `wide` (at least `box`): Cairo then draws it as it
// would alone.
inline bool uncutBy(const Canvas::Impl::State& s, const DevRect& box, const DevRect& wide) {
  if (s.clipSimple) return inside(box, s.clip);
  if (s.region) return insideOneOf(box, *s.region);
  return s.boxed && inside(wide, s.boxInner) && (!s.boxBase || insideOneOf(wide, *s.boxBase));
}

}  // namespace engine::gfx::detail
