/*
 * Looks up fixed colour ramps by damage element or for healing, and blends two packed colours; the
 * tables are function statics, so the returned references stay valid until the program exits.
 */
#include "components/game/effects/glow_palette.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

const GlowPalette& GlowPalette::forElement(DamageElement e) {
  // The enum's numeric value is the row index, so the rows must stay in the order of
  // DamageElement.
  static const std::array<GlowPalette, 7> table{{
      {{0xFFFFF8EE, 0xFFE8DCC8, 0xFF968064, 0xFF4A3A2A, 0xFF2A241C}, 1.0},  // physical
      {{0xFFFFB0BC, 0xFFE84A68, 0xFFB01438, 0xFF500816, 0xFF2A0C14}, 0.6},  // blood
      {{0xFFFFF6D8, 0xFFFFC040, 0xFFFF6A14, 0xFFB01A08, 0xFF2A1A16}, 1.0},  // fire
      {{0xFFF4FDFF, 0xFFB8F1FF, 0xFF50B4FF, 0xFF1E5CC8, 0xFF1A2A40}, 1.0},  // ice
      {{0xFFFFFFFF, 0xFFFFF8C0, 0xFFFFDC50, 0xFFC08A10, 0xFF2A2418}, 1.0},  // lightning
      {{0xFFF2F8DC, 0xFFC8E86A, 0xFF7CB342, 0xFF3C6A1C, 0xFF2E2A1A}, 1.0},  // earth
      {{0xFFC088E8, 0xFF9A50D8, 0xFF7A1FB0, 0xFF2A0840, 0xFF160A1E}, 0.45},  // death
  }};
  const auto i = size_t(e);
  // A value outside the table gets the physical row.
  return table[i < table.size() ? i : 0];
}

const GlowPalette& GlowPalette::healing() {
  static const GlowPalette p{{0xFFF4FFF4, 0xFFB8FFC8, 0xFF4CE07A, 0xFF1E9A58, 0xFF14301C}, 1.0};
  return p;
}

uint32_t glow_palette::lerpArgb(uint32_t a, uint32_t b, double t) {
  // std::clamp lets NaN through, so NaN is turned into 0 and yields a.
  const double u = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
    // From 0x00 to 0xFF at 0.5 the channel is 127.5, which rounds to 128.
    const double v = std::clamp(std::round(ca + (cb - ca) * u), 0.0, 255.0);
    out |= uint32_t(v) << shift;
  }
  return out;
}

}  // namespace vorthune
