#pragma once
// What the ambient layers (critters, wisps, foot marks, ward glyphs, the
// haunts and their fog, daylight, cave fog and light) ask of the world they
// decorate, each frame. Every way the game runs answers them alike, so the
// world implements this once and hands the one object to each layer; a
// method left out does not compile.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine2d/vector2.h"
#include "platform/gfx/geometry.h"

namespace vorthune {

struct FootBody;
class LayerMatrix;
class LightEffect;
struct SfxCue;

class AmbientScene {
 public:
  virtual ~AmbientScene() = default;

  // The camera's visible world rectangle, px.
  virtual engine::gfx::Rect view() const = 0;
  // The hero's top-left point, px.
  virtual engine::gfx::Offset player() const = 0;
  // The hero's own light (none: nothing thins the fog round the hero).
  virtual std::shared_ptr<LightEffect> playerLight() const = 0;
  // 0 by day .. 1 at full night.
  virtual double nightFactor() const = 0;
  // The world clock's hour, 0..24.
  virtual double hour() const = 0;
  // The sun's strength on a surface floor, 0..1; 0 below ground.
  virtual double daylight() const = 0;
  // The frame watchdog's level: 3 draws all, 0 the least.
  virtual int quality() const = 0;
  // The lighting's clock step the slow layers move on; none moves them
  // every frame.
  virtual std::optional<double> lightStep() const = 0;

  // The shown floor's layers (null where the floor has none).
  virtual const LayerMatrix* ground() const = 0;
  virtual const LayerMatrix* items() const = 0;
  virtual const LayerMatrix* overlay() const = 0;
  virtual const LayerMatrix* water() const = 0;
  virtual const LayerMatrix* obstacles() const = 0;
  // The hunting grounds of the shown floor, in tiles; asked every frame, so
  // the scene keeps the list.
  virtual const std::vector<engine::e2d::Vector2>& huntingGrounds() const = 0;
  // Calls `visit` for every shown body of the viewed floor near the view.
  virtual void forEachShownBody(const std::function<void(const FootBody&)>& visit) const = 0;

  // The options that switch the layers on.
  virtual bool enhancedLighting() const = 0;
  virtual bool wildlifeShown() const = 0;
  virtual bool footstepsShown() const = 0;
  virtual bool hauntsShown() const = 0;
  virtual bool daylightShown() const = 0;
  virtual bool fogShown() const = 0;
  // The fog option, where no other fog stands in for the cave fog.
  virtual bool caveFogShown() const = 0;
  virtual bool caveLightShown() const = 0;
  // Rain falls where the hero stands.
  virtual bool rainShown() const = 0;

  // A critter's call, placed in the world.
  virtual void play(const SfxCue& cue) = 0;
  // The storm's late thunder.
  virtual void thunder() = 0;
};

}  // namespace vorthune
