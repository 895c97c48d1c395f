#pragma once
// The least of the item, bridge and appearance rules that the item icons lean
// on. Where the full rule belongs to another subsystem (forged tiers of gear
// groups, the enhancement glow of the layered sprite renderer), a hook holds
// it: the owning subsystem installs the real one, and until then a plain
// default answers.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "imports/item_services.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"

namespace vorthune {

struct WandInfusion {
  static engine::gfx::Color colorOf(DamageElement e);
  // A soft disc of the element's colour centred in the rectangle.
  static void paintGlow(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, DamageElement element);
  // The same in two steps, so a painter can keep the paint for its size.
  static engine::gfx::Paint glowPaint(const engine::gfx::Rect& rect, DamageElement element);
  static void drawGlow(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, const engine::gfx::Paint& paint);
};

// The tier of an enhance level and its constant look.
enum class EnhanceVfxTier { none, shimmer, crimson, azure, bursts, aura, gloss, flash, radiance };

struct EnhanceWave {
  double hue = 0, saturation = 0, alpha = 0, bandWidth = 0, speed = 1, angle = 0, phaseOffset = 0;
  bool rainbow = false;
  // The wave's colour at an intensity and phase (straight alpha).
  engine::gfx::Color color(double intensity, double phase) const;
};

struct EnhanceVfxStyle {
  double hue = 0, saturation = 0, baseAlpha = 0, pulseAmplitude = 0, pulseSpeed = 1, hueSwing = 0;
  std::vector<EnhanceWave> waves;
};

// The enhancement glow of gear: a tint through the item's own pixels, bands
// of light sweeping across them, sparkles from +16, and around a full set at
// +16 or more an aura of rings and motes at the feet. Item icons, held
// weapons and armour layers all draw it from here.
struct WeaponUpgradeGlow {
  // Draws the sprite into the rectangle, with the given paint or a default one.
  using SpriteCallback =
      std::function<void(engine::gfx::Canvas&, const engine::gfx::Rect&, const engine::gfx::Paint*)>;

  static constexpr bool showsGlow(int64_t level) { return level > 0; }
  // One loop of an icon's glow: 8 pi / 5.5 seconds.
  static constexpr engine::Duration iconPulseDuration() { return engine::milliseconds(4570); }
  static EnhanceVfxTier tierOf(int64_t level);
  static const EnhanceVfxStyle* styleOf(int64_t level);
  static double intensity(int64_t level);
  static engine::gfx::Color glowColor(int64_t level, double phase);
  static double pulseAlpha(int64_t level, double phase);
  static double tintAlpha(double a);
  static engine::gfx::Paint glowTintPaint(int64_t level, double phase);
  static int64_t sparkleCount(int64_t level);
  static int64_t ringCount(int64_t level);
  // The sprite (unless overlayOnly), then the level's glow at the phase.
  static void paintWeaponWithGlow(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, int64_t level,
                                  const SpriteCallback& sprite, double glowTime,
                                  const std::optional<engine::gfx::Rect>& area = std::nullopt,
                                  bool overlayOnly = false);
  static void paintEnhanceVfx(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, int64_t level,
                              const std::optional<engine::gfx::Rect>& area, const SpriteCallback& sprite,
                              double phase);
  // `level` is the lowest of the four armour slots (an empty one counts 0).
  static void paintFullSetAura(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, int64_t level,
                               double phase);
};

}  // namespace vorthune
