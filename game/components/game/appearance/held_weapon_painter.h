#pragma once
// A held weapon: a 16 x 16 image placed in the 16 x 32 character frame by a
// pose (hand point, grip point, rotation, mirroring) chosen by the weapon
// family from the hold table (imports/shop_import.h), swayed with the walk
// and drawn with its wand infusion and enhance glow.
#include <cstdint>
#include <functional>
#include <optional>

#include "components/game/items/item_icon_services.h"
#include "imports/shop_import.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

struct HeldWeaponLayout {
  static HeldWeaponPose poseFor(std::optional<int64_t> itemClassId, bool leftHand = false);
  static std::optional<WeaponFamily> _resolveFamily(std::optional<int64_t> itemClassId);
};

struct HeldWeaponTransform {
  static engine::gfx::Offset handAt(const HeldWeaponPose& pose, int64_t frame);
  // Changes the canvas transform; the weapon draws into the returned rect.
  static engine::gfx::Rect apply(engine::gfx::Canvas& canvas, const HeldWeaponPose& pose, int64_t frame, double scale);
  static engine::gfx::Offset centerAt(const HeldWeaponPose& pose, int64_t frame);
};

struct HeldWeaponPainter {
  using Draw = WeaponUpgradeGlow::SpriteCallback;
  static void paintImage(engine::gfx::Canvas& canvas, std::optional<DamageElement> element, int64_t frame,
                         const HeldWeaponPose& pose, const engine::gfx::Image& image, double scale,
                         int64_t enhanceLevel = 0, double glowPhase = 0);
};

}  // namespace vorthune
