#pragma once
// The colour ramps of glows: four stops from the hottest core (t 0) to the
// coolest edge (t 1), a dark smoke colour and an intensity that dims the
// bright cores of weak ramps. One per damage element plus the named ramps of
// skills, potions and stances; the tinted effects and the glow engine share
// them.
#include <array>
#include <cstdint>

#include "imports/item_services.h"
#include "platform/gfx/color.h"

namespace vorthune {

struct GlowPalette {
  // core, inner, outer, edge, smoke
  std::array<uint32_t, 5> stops{};
  double intensity = 1;
  bool operator==(const GlowPalette&) const = default;

  uint32_t core() const { return stops[0]; }
  uint32_t smoke() const { return stops[4]; }
  // The opaque ramp colour at t (clamped to 0..1), mixing the two stops round it.
  uint32_t at(double t) const;
  // `at` t with the alpha clamped to 0..1.
  engine::gfx::Color colorAt(double t, double alpha) const;
  // `at` t, or the core, with alpha x intensity (clamped).
  engine::gfx::Color coreAt(double t, double alpha) const;
  engine::gfx::Color coreColor(double alpha) const;
  engine::gfx::Color smokeColor(double alpha) const;

  static const GlowPalette& forElement(DamageElement e);
  static const GlowPalette& lilac();
  static const GlowPalette& physical() { return forElement(DamageElement::physical); }
  static const GlowPalette& blood() { return forElement(DamageElement::blood); }
  static const GlowPalette& fire() { return forElement(DamageElement::fire); }
  static const GlowPalette& ice() { return forElement(DamageElement::ice); }
  static const GlowPalette& lightning() { return forElement(DamageElement::lightning); }
  static const GlowPalette& earth() { return forElement(DamageElement::earth); }
  static const GlowPalette& death() { return forElement(DamageElement::death); }
  static const GlowPalette& azure();
  static const GlowPalette& gold();
  static const GlowPalette& cyan();
  static const GlowPalette& heal();
  static const GlowPalette& nature();
  static const GlowPalette& lavender();
  static const GlowPalette& manaDrain();
  static const GlowPalette& bloodDrain();
  static const GlowPalette& challengeBurst();
  static const GlowPalette& pullBurst();
  static const GlowPalette& pushBurst();
  static const GlowPalette& slamBurst();
  static const GlowPalette& mana();
  static const GlowPalette& health();
  static const GlowPalette& blaze();
  static const GlowPalette& violet();
  static const GlowPalette& cobalt();
  static const GlowPalette& wildGrowth();
};

namespace glow_palette {
// Channel by channel, t clamped to 0..1, each channel rounded (halves away
// from zero) and clamped.
uint32_t lerpArgb(uint32_t a, uint32_t b, double t);
}  // namespace glow_palette

}  // namespace vorthune
