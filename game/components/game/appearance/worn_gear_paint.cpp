/*
 * Paints held weapons and the unique armour aura, and caches weapon images as they load. Each
 * paint of unique gear notes its glow again, because a glow ends once the notes stop. When a note
 * returns false, a plain look is drawn on the canvas instead.
 */
#include "components/game/appearance/worn_gear_paint.h"

#include "components/game/appearance/held_weapon_painter.h"
#include "components/game/appearance/unique_gear_glow.h"
#include "components/game/items/item_sprite_bytes.h"

namespace vorthune {

void paintWornHeldWeapon(engine::gfx::Canvas& canvas, const WornHeldWeapon& weapon, const engine::gfx::Image& image,
                         int64_t frame, int64_t visibleEnhanceLevel, double glowPhase, const WornGearSpot& spot) {
  const HeldWeaponPose pose = HeldWeaponLayout::poseFor(weapon.classId, weapon.leftHand);
  HeldWeaponPainter::paintImage(canvas, weapon.element, frame, pose, image, 1, visibleEnhanceLevel, glowPhase);
  if (!weapon.unique) return;
  // The glow follows the weapon's centre in the world, mirrored with the body.
  const engine::gfx::Offset c = HeldWeaponTransform::centerAt(pose, frame);
  // Facing left flips x across the body: with a width of 64, a centre at 20 lands at 44.
  const double x = spot.bodyOrigin.x + (spot.faceLeft ? spot.bodyWidth - c.x : c.x);
  const double y = spot.bodyOrigin.y + c.y;
  const bool glowing = UniqueGearGlow::note(spot.spawners, UniqueGearKind::weapon, spot.wearer, spot.dying, x, y,
                                            weapon.leftHand ? 1 : 0);
  if (!glowing) uniqueGearPlainLooks().weaponCrackle(canvas, frame, pose, double(UniqueGearGlow::nowMs()) / 1000);
}

void paintUniqueArmorAura(engine::gfx::Canvas& canvas, bool carried, const WornFigureGear& gear,
                          engine::gfx::Size bodySize, engine::e2d::Vector2 worldCentre, const WornGearSpot& spot) {
  if (!carried) return;
  const bool glowing = UniqueGearGlow::note(spot.spawners, UniqueGearKind::armor, spot.wearer, spot.dying,
                                            worldCentre.x, worldCentre.y, 0, gear.uniqueEquippedCount);
  if (!glowing) uniqueGearPlainLooks().armorAura(canvas, bodySize, double(UniqueGearGlow::nowMs()) / 1000);
}

void HeldWeaponImages::want(const std::vector<WornHeldWeapon>& held) {
  for (const WornHeldWeapon& w : held) {
    // Loaded and pending ids are skipped, so repeated calls start no second load.
    if (_images->count(w.classId) || _asked->count(w.classId)) continue;
    (*_asked)[w.classId] = true;
    std::weak_ptr<std::map<int64_t, engine::gfx::Image>> images = _images;
    std::weak_ptr<std::map<int64_t, bool>> asked = _asked;
    const int64_t id = w.classId;
    ItemSpriteBytes::loadImageAsync(id).then([images, asked, id](const std::optional<engine::gfx::Image>& img) {
      // The pending mark goes even when the load gave no image, so a later want asks for that id
      // again. A result arriving after the maps are gone is dropped.
      if (auto a = asked.lock()) a->erase(id);
      auto alive = images.lock();
      if (!alive || !img || !*img) return;
      (*alive)[id] = *img;
    });
  }
}

const engine::gfx::Image* HeldWeaponImages::find(int64_t classId) const {
  // Null until the image has loaded. The pointer refers into the map, so it must not be kept
  // longer than the map lives.
  const auto it = _images->find(classId);
  return it == _images->end() ? nullptr : &it->second;
}

}  // namespace vorthune
