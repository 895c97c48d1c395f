#pragma once
// The view's lighting compositor (drawn over the map, the actors and the
// lower effects): it darkens the visible world and cuts the registered
// lights into that darkness. Four kinds of floor: surface floors get a night
// fill that eases with the day; dark floors (underground, the event floor)
// a near-opaque shadow; underwater floors a cyan wash and a navy shadow; dry
// floors with underwater pockets get the wash and the navy murk in the
// pockets alone. A frame opens at most two offscreen layers, each drawn at
// half resolution and doubled back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/steady_layer.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/path.h"

namespace vorthune {

// The visible world rectangle the compositor darkens, asked each frame. The
// solo world answers from its camera (`SoloWorld::SfxViewSite`,
// solo_world_managers.cpp); a test answers with its rectangle.
class SfxView {
 public:
  virtual ~SfxView() = default;
  virtual engine::gfx::Rect visibleWorldRect() const = 0;
};

// The darkness rectangle of a dark floor: the whole view at its darkness.
class Shadow : public LightEffect {
 public:
  Shadow(const SfxView* view, uint32_t color, std::shared_ptr<engine::e2d::PositionComponent> anchor, double darkness)
      : LightEffect(std::move(anchor)), view(view), color(color), darkness(darkness) {}
  void render(engine::gfx::Canvas& canvas) const override;
  // 0..252: a full shadow still lets 3/255 of the scene through.
  uint32_t alphaByte() const;

  // None: nothing to darken.
  const SfxView* view;
  uint32_t color;
  double darkness;
};

// The lights the enhanced lighting paints while it is mounted: holes in the
// shadow layer drawn after the discs.
class EnvironmentLights {
 public:
  virtual void paintEnvironmentLights(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view) = 0;
  // A number that changes whenever the painted pixels do; none: they may
  // change every frame.
  virtual std::optional<int64_t> environmentLightVersion() const = 0;

 protected:
  ~EnvironmentLights() = default;
};

class Sfx : public engine::e2d::Component, public LightSources {
 public:
  static constexpr int kPriority = 100;
  static constexpr double kNightMax = 0.92;
  static constexpr uint32_t kNavy = 0xFF0A1833;
  static constexpr uint32_t kSeaWash = 0xFF5EC4D4;

  using ViewPainter = std::function<void(engine::gfx::Canvas&, const engine::gfx::Rect&)>;

  // `view` (none: nothing is drawn) outlives this compositor.
  explicit Sfx(const SfxView* view = nullptr);
  // The world sets the camera's view once it has one.
  void setView(const SfxView* view);

  void setNightOverlay(double value, bool snap);
  void setFloorLighting(double darkness, std::optional<uint32_t> ambientTint = std::nullopt,
                        double ambientTintAlpha = 0, bool underwaterNavyShadow = false,
                        const std::vector<engine::gfx::Rect>& underwaterRegions = {});
  void applyShadow(uint32_t color = 0xFF000000);
  void clearShadows() { shadows.clear(); }

  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void renderForView(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);

  double nightAlpha() const { return _nightAlpha; }
  double nightTarget() const { return _nightTarget; }
  bool floorShadowed() const { return _floorShadowed; }
  bool underwaterNavyShadow() const { return _underwaterNavyShadow; }
  double shadowDarkness() const { return _shadowDarkness; }
  const std::vector<engine::gfx::Rect>& underwaterRegions() const { return _regions; }
  std::optional<uint32_t> ambientTint() const { return _ambientTint; }
  double ambientTintAlpha() const { return _ambientTintAlpha; }
  // Offscreen layers the last frame opened (at most two).
  int layersLastFrame() const { return _layers; }
  // How many frames painted the darkness's steady part afresh (the others
  // copied the last one's).
  int64_t darknessPaints() const { return _steady.paints(); }

  std::vector<std::shared_ptr<Shadow>> shadows;
  std::shared_ptr<engine::e2d::PositionComponent> character;
  ViewPainter paintHolePiercingLights;
  // Set by the enhanced lighting while it is mounted; none paints no environment lights.
  EnvironmentLights* environmentLights = nullptr;
  double shadowLift = 0;
  uint32_t nightColor = kNavy;

 private:
  void lightPass(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);
  // The hole-piercing painter and the darkness masks, drawn after the discs.
  void paintAfterDiscs(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);
  // The darkness layer's steady part (the fills, the discs, the enhanced
  // light's holes), painted or copied as `_steady` finds; `kind` the floor's.
  enum class DarkKind { navy, shadowed, night };
  void drawSteadyDark(engine::gfx::Canvas& dark, const engine::gfx::Rect& view, DarkKind kind, bool halved);
  bool darkKey(std::vector<double>& key, const engine::gfx::Rect& view, DarkKind kind) const;
  void drawShadows(engine::gfx::Canvas& canvas);

  const SfxView* _view;
  bool _floorShadowed = true;
  std::vector<engine::gfx::Rect> _regions, _visibleRegions;
  double _shadowDarkness = 1;
  std::optional<uint32_t> _ambientTint;
  double _ambientTintAlpha = 0;
  bool _underwaterNavyShadow = false;
  double _nightAlpha = 0, _nightTarget = 0;
  std::vector<std::shared_ptr<LightEffect>> _frameLights;
  int64_t _frame = 0;
  int _layers = 0;
  engine::gfx::HalfResLayer _dark;  // the darkness layer, at half resolution
  SteadyLayer _steady;
  engine::gfx::Path _regionPath;
};

}  // namespace vorthune
