#pragma once
// The least of the item, bridge and appearance rules that the item icons lean
// on. Where the full rule belongs to another subsystem (forged tiers of gear
// groups, the enhancement glow of the layered sprite renderer), a hook holds
// it: the owning subsystem installs the real one, and until then a plain
// default answers.
#include <cstdint>
#include <functional>
#include <optional>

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

struct WeaponUpgradeGlow {
  // Draws the sprite into the rectangle, with the given paint or a default one.
  using SpriteCallback =
      std::function<void(engine::gfx::Canvas&, const engine::gfx::Rect&, const engine::gfx::Paint*)>;
  using Painter = std::function<void(engine::gfx::Canvas&, const engine::gfx::Rect&, int64_t level,
                                     const SpriteCallback&, double glowTime, const std::optional<engine::gfx::Rect>& area,
                                     bool overlayOnly)>;

  static constexpr bool showsGlow(int64_t level) { return level > 0; }
  // One loop of an icon's glow: 8 pi / 5.5 seconds.
  static constexpr engine::Duration iconPulseDuration() { return engine::milliseconds(4570); }
  // The sprite (unless overlayOnly), then the level's glow at the glow time.
  static void paintWeaponWithGlow(engine::gfx::Canvas& canvas, const engine::gfx::Rect& rect, int64_t level,
                                  const SpriteCallback& sprite, double glowTime,
                                  const std::optional<engine::gfx::Rect>& area = std::nullopt,
                                  bool overlayOnly = false);
  static void install(Painter p);
  // The tint of a glow level (1..20).
  static engine::gfx::Color tintFor(int64_t level);
};

}  // namespace vorthune
