#pragma once
// What the spell fields on the ground share: the ports they reach the world
// through, the viewed-floor test, the patch light drawn into the night fill,
// and the count of wild growth markers per tile, so fields that overlap keep
// a tile blocked until the last of them ends.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/sfx/creature_effects.h"
#include "components/game/lighting/shaped_light.h"
#include "components/game/sfx/light_effect.h"
#include "platform/engine2d/sprite.h"

namespace vorthune {

class CreatureManager;
class EnhancedLightingLayer;
class MapLayer;

struct SpellFieldPorts {
  CreatureManager* creatures = nullptr;
  // The obstacle layer of the map the field was cast on (none or gone: no
  // markers, no vines skipped); the field writes and gives back on that one.
  std::weak_ptr<MapLayer> obstacles;
};

namespace spell_field {

// Seconds or sizes from a relayed record: non-numbers give the fallback.
double saneSeconds(double seconds, double fallback, double most = 3600);
// True when the viewed floor is undetermined or is `floorId`.
bool onViewedFloor(const CreatureManager* creatures, int64_t floorId);
int64_t tileOf(double worldPixels);

// The lighting layer the fields register their shaped lights with (none in
// a world without one).
EnhancedLightingLayer* lightingLayer();
// The layer while its enhanced lighting is on and the unclipped gate is unset.
EnhancedLightingLayer* glowLayer();

// Registers the compositor light and the shaped light; `unregister` undoes
// exactly what `register` did, and never throws.
struct FieldLights {
  LightSources* sfx = nullptr;
  std::shared_ptr<LightEffect> patch;
  std::shared_ptr<ShapedLight> shaped;
  bool patchOn = false, shapedOn = false;
  EnhancedLightingLayer* layer = nullptr;
  void registerAll(LightSources* compositor);
  void unregisterAll() noexcept;
};

// A fade read by a glow or light that may be drawn once more after its
// field is gone: the owner's value while it lives, 0 after.
template <class Owner>
std::function<double()> fadeWhileAlive(const Owner& owner, double Owner::*fade) {
  std::weak_ptr<const Owner> self = std::static_pointer_cast<const Owner>(owner.shared_from_this());
  return [self, fade] {
    auto alive = self.lock();
    return alive ? (*alive).*fade : 0.0;
  };
}

// A strip's frames side by side in its top row; none on any failure.
std::vector<engine::e2d::Sprite> strip(const char* path, int frameWidth, int frameHeight, int count);

}  // namespace spell_field

// Wild growth markers (-2) this client wrote, counted per layer and tile.
class WildGrowthMarkers {
 public:
  // Writes -2 on an open tile (count 1), or counts a tile another growth
  // already holds; false when the tile is neither.
  static bool claim(const std::shared_ptr<MapLayer>& layer, int64_t x, int64_t y);
  // Drops one count; the last one gives the tile back when it still holds -2.
  static void release(const std::shared_ptr<MapLayer>& layer, int64_t x, int64_t y);
  static int64_t countAt(const MapLayer* layer, int64_t x, int64_t y);
};

// A patch light whose drawing is a soft hole in the night and a faint tint:
// the wild growth and vine fields draw one per field or per vine.
class FieldPatchLight : public LightEffect {
 public:
  using LightEffect::LightEffect;
  // Its owner sets these each frame: how strong it shows, whether it shows
  // at all (its floor is on view) and the vines' age.
  double strength = 1;
  bool shown = true;
  double age = 0;
  // Vine spots (centres in world pixels with a phase); empty: one disc at
  // the anchor of `radius` tiles.
  struct Spot {
    double x, y, phase, delay;
  };
  std::shared_ptr<const std::vector<Spot>> spots;
  void render(engine::gfx::Canvas& canvas) const override;
};

}  // namespace vorthune
