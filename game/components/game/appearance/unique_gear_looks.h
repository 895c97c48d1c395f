#pragma once
// The plain looks of unique gear, painted by the wearer's own render step
// when no glow shows them: the crackle of a held unique weapon and the
// violet ring sweeping up a wearer of unique armour.
#include <cstdint>
#include <optional>

#include "components/game/sfx/glow_port.h"
#include "imports/shop_import.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

struct UniqueWeaponCracklingEffect {
  // The opacity byte of the crackle at a clock (0 outside its window).
  static int alphaAt(double t);
  static void paint(engine::gfx::Canvas& canvas, int64_t facing, const HeldWeaponPose& pose, double t);
};

struct UniqueArmorAuraEffect {
  struct Ring {
    double y = 0;
    int alpha = 0;
    double radius = 0;
  };
  // The ring at a clock, none outside its window.
  static std::optional<Ring> ringAt(engine::e2d::Vector2 body, double t);
  static void paint(engine::gfx::Canvas& canvas, engine::e2d::Vector2 body, double t);
};

}  // namespace vorthune
