#pragma once
// The enhancement glow of a figure's gear without offscreen layers. The
// item's own pixels for one owner (a composed sheet set or a weapon image),
// frame and glowing part are drawn once, at the item's native size, and kept:
// the silhouette. Each frame only tints it and runs the light bands over it
// in a small overlay the size of the item's opaque box, drawn with one image
// blit. A crowd of glowing figures so costs a few thousand pixels a frame
// instead of several offscreen layers per glow. Recording canvases keep the
// layered path (their images are read later, when the overlay has moved on).
#include <array>
#include <cstdint>
#include <optional>

#include "components/game/items/item_icon_services.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

// One light band of a glow wave across a rectangle: a linear gradient from
// `from` to `to` with five stops (clamped to 0..1, non-decreasing).
struct EnhanceBandGradient {
  engine::gfx::Offset from, to;
  std::array<engine::gfx::Color, 5> colors;
  std::array<double, 5> stops{};
};
// None when the wave is too faint to show at this phase.
std::optional<EnhanceBandGradient> enhanceBandGradient(const engine::gfx::Rect& rect, const EnhanceWave& wave,
                                                       double intensity, double phase);
// The colour the tint adds to every pixel of the item (straight alpha).
engine::gfx::Color enhanceTintColor(int64_t level, double phase);
// The white sparkles of +16 and more over `area`, on a pixel grid of `pixel`.
void paintEnhanceSparkles(engine::gfx::Canvas& canvas, const engine::gfx::Rect& area, int64_t level, double phase,
                          double pixel);

struct GlowSilhouetteKey {
  uint64_t owner = 0;       // unique id of the sheets or image the item is drawn from
  uint64_t generation = 0;  // of that image: a redrawn image makes a new silhouette
  int64_t frame = 0;
  int64_t band = 0;  // which glowing part of the owner (an armour slot, the body, the head)
  bool operator==(const GlowSilhouetteKey&) const = default;
};

class GlowSilhouetteCache {
 public:
  // Every frame of every glowing part of a few dozen different looks; the
  // least recently used silhouette makes room beyond it.
  static constexpr size_t kCapacity = 1024;

  // Paints what WeaponUpgradeGlow::paintEnhanceVfx paints over an item drawn
  // into `rect`. On a miss `draw` draws the item (paint none) once into
  // (0, 0) to `nativeSize`, its size in art pixels.
  static void paint(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, int64_t level,
                    const std::optional<engine::gfx::Rect>& area, const GlowSilhouetteKey& key,
                    engine::gfx::Size nativeSize, const WeaponUpgradeGlow::SpriteCallback& draw, double phase);
  static size_t size();
  // Silhouettes drawn so far, one per miss.
  static int64_t builds();
  static void clear();
  // Figures that add the same sparkles or full-set aura at the same phase and
  // fraction of a pixel share one overlay of them; off, each draws its own
  // (tests compare the two).
  static bool& shareAddedLight();
};

}  // namespace vorthune
