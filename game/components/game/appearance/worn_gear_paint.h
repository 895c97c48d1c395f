#pragma once
// The worn gear's drawing shared by every figure that shows it, the hero and
// other players alike: held weapons with their element and enhance glow, the
// unique weapon's crackle and the unique armour's aura (or their glows, when
// the glow layer takes them), and the weapon images they need, loaded once
// per weapon class.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "components/game/appearance/worn_figure_gear.h"
#include "components/game/sfx/glow_port.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

// Where a figure's body is drawn in the world, so that unique gear glows
// follow it, and whose they are.
struct WornGearSpot {
  GlowSpawners* spawners = nullptr;
  std::weak_ptr<const void> wearer;
  std::function<bool()> dying;
  // The world top-left of the drawn body (before any mirroring) and its width.
  engine::e2d::Vector2 bodyOrigin;
  double bodyWidth = 16;
  bool faceLeft = false;
};

// One held weapon, into a canvas already mirrored for the figure's facing.
void paintWornHeldWeapon(engine::gfx::Canvas& canvas, const WornHeldWeapon& weapon, const engine::gfx::Image& image,
                         int64_t frame, int64_t visibleEnhanceLevel, double glowPhase, const WornGearSpot& spot);

// The unique armour's aura at the body's world centre; nothing unless the
// figure carries unique armour (`carried`: worn, or for the hero also in
// the bag).
void paintUniqueArmorAura(engine::gfx::Canvas& canvas, bool carried, const WornFigureGear& gear,
                          engine::gfx::Size bodySize, engine::e2d::Vector2 worldCentre, const WornGearSpot& spot);

// The held images of weapon classes, loaded on first want; a weapon whose
// image is still loading draws nothing until it is in.
class HeldWeaponImages {
 public:
  void want(const std::vector<WornHeldWeapon>& held);
  const engine::gfx::Image* find(int64_t classId) const;
  // An image already at hand (a preview, or a test's own).
  void put(int64_t classId, engine::gfx::Image image) { (*_images)[classId] = std::move(image); }

 private:
  std::shared_ptr<std::map<int64_t, engine::gfx::Image>> _images = std::make_shared<std::map<int64_t, engine::gfx::Image>>();
  std::shared_ptr<std::map<int64_t, bool>> _asked = std::make_shared<std::map<int64_t, bool>>();
};

}  // namespace vorthune
