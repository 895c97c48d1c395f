/*
 * Mixes the ramp colours of glows and holds the fixed palettes behind the named getters. The
 * getters that take an alpha start from an opaque stop or ramp colour and then set its opacity,
 * which paletteUnit keeps within 0..1. The element table and the named palettes are function-local
 * statics built on first call, so the references handed out stay valid while the program runs.
 */
#include "components/game/sfx/glow_palette.h"

#include <algorithm>
#include <cmath>

namespace vorthune {

namespace {
// std::clamp would pass NaN through, and the cast to int in `at` would then be undefined. Here NaN
// becomes 0: the core end of the ramp, or full transparency.
double paletteUnit(double a) { return std::isnan(a) ? 0.0 : std::clamp(a, 0.0, 1.0); }
}  // namespace

// Spreads t over the three spans between stops 0 and 3, so the smoke stop is never mixed in. For t
// 0.5, u is 1.5 and i is 1, which lands halfway between stops 1 and 2.
uint32_t GlowPalette::at(double t) const {
  const double c = paletteUnit(t);
  const double u = 3 * c;
  // At t 1, u is 3; holding i at 2 makes the mix weight 1, which gives stop 3 exactly instead of
  // moving on to the smoke stop.
  const int i = std::clamp(int(std::floor(u)), 0, 2);
  return glow_palette::lerpArgb(stops[size_t(i)], stops[size_t(i) + 1], u - i) | 0xFF000000u;
}

engine::gfx::Color GlowPalette::colorAt(double t, double alpha) const {
  return engine::gfx::Color(at(t)).withOpacity(paletteUnit(alpha));
}

// The product is clamped, not alpha alone, so an alpha above 1 can offset a dim palette: 2 at
// intensity 0.45 gives 0.9.
engine::gfx::Color GlowPalette::coreAt(double t, double alpha) const {
  return engine::gfx::Color(at(t)).withOpacity(paletteUnit(alpha * intensity));
}

engine::gfx::Color GlowPalette::coreColor(double alpha) const {
  return engine::gfx::Color(stops[0] | 0xFF000000u).withOpacity(paletteUnit(alpha * intensity));
}

// Intensity is left out, so the smoke of a dim palette is as dense as that of a bright one.
engine::gfx::Color GlowPalette::smokeColor(double alpha) const {
  return engine::gfx::Color(stops[4] | 0xFF000000u).withOpacity(paletteUnit(alpha));
}

// Rows are picked by the enum's numeric value, so their order must follow DamageElement. A value
// outside the table gets the physical row.
const GlowPalette& GlowPalette::forElement(DamageElement e) {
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
  return table[i < table.size() ? i : 0];
}

// Each use defines one getter with its own static palette: four ramp stops from core to edge, the
// smoke colour, then the intensity.
#define VORTHUNE_PALETTE(name, a, b, c, d, s, k)      \
  const GlowPalette& GlowPalette::name() {            \
    static const GlowPalette p{{a, b, c, d, s}, k};   \
    return p;                                         \
  }
VORTHUNE_PALETTE(lilac, 0xFFF0E4FF, 0xFFB890FF, 0xFF7A4CE0, 0xFF2A1A6A, 0xFF160E30, 0.75)
VORTHUNE_PALETTE(azure, 0xFFF0FAFF, 0xFF5CE8FF, 0xFF3B82F6, 0xFF7C3AED, 0xFF14143A, 1.0)
VORTHUNE_PALETTE(gold, 0xFFFFFCE8, 0xFFFFE680, 0xFFFFC83C, 0xFFC8841C, 0xFF30240C, 1.0)
VORTHUNE_PALETTE(cyan, 0xFFF2FFFF, 0xFF9CF4FF, 0xFF38C8F0, 0xFF6A4CE0, 0xFF102030, 1.0)
VORTHUNE_PALETTE(heal, 0xFFF4FFF4, 0xFFB8FFC8, 0xFF4CE07A, 0xFF1E9A58, 0xFF14301C, 1.0)
VORTHUNE_PALETTE(nature, 0xFFF6FFE0, 0xFFD8FF80, 0xFF70FF90, 0xFF30C070, 0xFF1E2A14, 1.0)
VORTHUNE_PALETTE(lavender, 0xFFFFFFFF, 0xFFE4DAFF, 0xFF9C7CFF, 0xFF4630B4, 0xFF2E2620, 1.0)
VORTHUNE_PALETTE(manaDrain, 0xFFC0FFDC, 0xFF3CFF9A, 0xFF16C46C, 0xFF07602F, 0xFF0A1E14, 0.5)
VORTHUNE_PALETTE(bloodDrain, 0xFFE8A0A8, 0xFFC83048, 0xFF800C28, 0xFF3A0410, 0xFF200408, 0.6)
VORTHUNE_PALETTE(challengeBurst, 0xFFFFE9B0, 0xFFFFC23A, 0xFFE0402A, 0xFF6A0E14, 0xFF2A0A08, 0.8)
VORTHUNE_PALETTE(pullBurst, 0xFFD8FFF6, 0xFF4EE0C8, 0xFF7E57C2, 0xFF2A1A5A, 0xFF160E30, 0.8)
VORTHUNE_PALETTE(pushBurst, 0xFFFFF2C0, 0xFFFFD04A, 0xFFD4A017, 0xFF5A6A1A, 0xFF2A2A10, 0.8)
VORTHUNE_PALETTE(slamBurst, 0xFFFFEBC8, 0xFFE8B070, 0xFF9A7A56, 0xFF4A3A2A, 0xFF2A241C, 0.7)
VORTHUNE_PALETTE(mana, 0xFFF0F8FF, 0xFFA8D8FF, 0xFF4C94FF, 0xFF2450C8, 0xFF101C3A, 1.0)
VORTHUNE_PALETTE(health, 0xFFFFF0F2, 0xFFFFB0BC, 0xFFFF4C66, 0xFFB01E3C, 0xFF301018, 1.0)
VORTHUNE_PALETTE(blaze, 0xFFFFF0D0, 0xFFFFC060, 0xFFFF7A3C, 0xFFB0301C, 0xFF3A1A08, 1.0)
VORTHUNE_PALETTE(violet, 0xFFD8C0FF, 0xFFB074FF, 0xFF6A4CE0, 0xFF2A1060, 0xFF160A28, 0.6)
VORTHUNE_PALETTE(cobalt, 0xFFD0E4FF, 0xFF7CB0FF, 0xFF3C78F0, 0xFF3030B8, 0xFF10243E, 1.0)
VORTHUNE_PALETTE(wildGrowth, 0xFFFFEFA0, 0xFF9CF060, 0xFF44C860, 0xFF2A8A48, 0xFF1E2A10, 0.6)
#undef VORTHUNE_PALETTE

uint32_t glow_palette::lerpArgb(uint32_t a, uint32_t b, double t) {
  const double u = paletteUnit(t);
  uint32_t out = 0;
  // Goes from the lowest byte up to alpha, which is mixed like the colours; `at` therefore forces
  // it opaque afterwards. A channel going from 0 to 255 at t 0.5 is 127.5 and rounds to 128.
  for (int shift = 0; shift < 32; shift += 8) {
    const double ca = double((a >> shift) & 0xFF), cb = double((b >> shift) & 0xFF);
    const double v = std::clamp(std::round(ca + (cb - ca) * u), 0.0, 255.0);
    out |= uint32_t(v) << shift;
  }
  return out;
}

}  // namespace vorthune
