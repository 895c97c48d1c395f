#pragma once
// The five colour stops (core to smoke) and intensity of a glow, one per
// damage element; the tinted effects and the glow engine share them.
#include <array>
#include <cstdint>

#include "imports/item_services.h"

namespace vorthune {

struct GlowPalette {
  std::array<uint32_t, 5> stops{};
  double intensity = 1;
  bool operator==(const GlowPalette&) const = default;

  static const GlowPalette& forElement(DamageElement e);
  // The green of heals.
  static const GlowPalette& healing();
};

namespace glow_palette {
// Channel by channel, t clamped to 0..1, each channel rounded and clamped.
uint32_t lerpArgb(uint32_t a, uint32_t b, double t);
}  // namespace glow_palette

}  // namespace vorthune
