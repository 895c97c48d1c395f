/*
 * Chooses a hold pose from an item's weapon family and draws the 16 x 16 weapon image with the
 * grip point on the swaying hand. Painting saves the canvas, lets the transform move it, draws
 * infusion glow, image and enhance glow into the returned local rect, then restores. The centre
 * calculation repeats the same transform in plain arithmetic, so the two must change together.
 */
#include "components/game/appearance/held_weapon_painter.h"

#include <cmath>
#include <numbers>

#include "components/catalogs/item_import.h"
#include "components/game/appearance/glow_silhouette_cache.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Offset;
using engine::gfx::Rect;

// A family stored on the item wins; otherwise it is worked out from name, two-handedness and ammo
// use.
std::optional<WeaponFamily> HeldWeaponLayout::_resolveFamily(std::optional<int64_t> id) {
  if (!id) return std::nullopt;
  const ItemData* data = ItemImport::byId(*id);
  if (!data) return std::nullopt;
  if (data->weaponFamily) return data->weaponFamily;
  return weapon_family::resolve(data->row.name, data->twoHanded, data->row.usesAmmo, std::nullopt);
}

HeldWeaponPose HeldWeaponLayout::poseFor(std::optional<int64_t> id, bool leftHand) {
  const auto family = _resolveFamily(id);
  const HeldWeaponClassPose pair =
      HeldWeaponHoldImport::forFamily(family ? std::optional<std::string_view>(weapon_family::name(*family))
                                             : std::nullopt);
  return leftHand ? pair.offHand : pair.mainHand;
}

// Frame 1 sways the hand to -1 and frame 3 to +1. A negative frame wraps, so -1 counts as 3.
Offset HeldWeaponTransform::handAt(const HeldWeaponPose& pose, int64_t frame) {
  int64_t k = frame % 4;
  if (k < 0) k += 4;
  const double sway = k == 1 ? -1 : k == 3 ? 1 : 0;
  return {pose.handX + sway, pose.handY};
}

// The last call acts on the image first: mirror, shift the grip to the origin, rotate, move to the
// hand. Mirroring is about the image's corner, so a mirrored image spans x -16 to 0 and gripX is
// counted there.
Rect HeldWeaponTransform::apply(Canvas& canvas, const HeldWeaponPose& pose, int64_t frame, double scale) {
  const Offset hand = handAt(pose, frame);
  canvas.translate(hand.x * scale, hand.y * scale);
  if (pose.rotationDegrees != 0) canvas.rotate(pose.rotationDegrees * std::numbers::pi / 180.0);
  canvas.translate(-pose.gripX * scale, -pose.gripY * scale);
  canvas.scale(pose.mirrorHorizontal ? -1 : 1, pose.mirrorVertical ? -1 : 1);
  return Rect::fromLTWH(0, 0, 16 * scale, 16 * scale);
}

// The result is in unscaled art pixels. With hand (4, 20), grip (8, 14) and no mirroring, it is
// (4, 14) at 0 degrees and (10, 20) at 90.
Offset HeldWeaponTransform::centerAt(const HeldWeaponPose& pose, int64_t frame) {
  const Offset hand = handAt(pose, frame);
  const double sx = pose.mirrorHorizontal ? -8 : 8, sy = pose.mirrorVertical ? -8 : 8;
  const double vx = sx - pose.gripX, vy = sy - pose.gripY;
  const double a = pose.rotationDegrees * std::numbers::pi / 180.0;
  return {hand.x + vx * std::cos(a) - vy * std::sin(a), hand.y + vx * std::sin(a) + vy * std::cos(a)};
}

void HeldWeaponPainter::paintImage(Canvas& canvas, std::optional<DamageElement> element, int64_t frame,
                                   const HeldWeaponPose& pose, const engine::gfx::Image& image, double scale,
                                   int64_t enhanceLevel, double glowPhase) {
  if (!image) return;
  // One pointer of captures: the callback lives in std::function's own storage.
  const Draw draw = [img = &image](Canvas& c, const Rect& r, const engine::gfx::Paint* paint) {
    c.drawImageRect(*img, Rect::fromLTWH(0, 0, 16, 16), r, paint ? *paint : pixelArtPaint());
  };
  canvas.save();
  const Rect r = HeldWeaponTransform::apply(canvas, pose, frame, scale);
  // Drawn before the image so that the weapon covers it.
  if (element) WandInfusion::paintGlow(canvas, r, *element);
  draw(canvas, r, nullptr);
  // The image's pixels never change with the frame: one silhouette per image.
  if (WeaponUpgradeGlow::showsGlow(enhanceLevel))
    GlowSilhouetteCache::paint(canvas, r, enhanceLevel, std::nullopt, {image.uniqueId(), image.generation(), 0, 0},
                               {16, 16}, draw, glowPhase);
  canvas.restore();
}

}  // namespace vorthune
