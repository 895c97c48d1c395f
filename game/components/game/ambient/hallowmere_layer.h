#pragma once
// The haunted lands come alive: soul flames that flicker, light and spark,
// jack-o'-lanterns spitting sparks, spores from graves, wisps over the bogs,
// thunderstorms with a flash, an afterglow and a late thunder, eyes opening
// in deep fog, a turning lighthouse beam, and now and then a draught that
// sweeps the view, guttering every lantern while the flames flare. Drawn
// additively above the night fill; nothing here touches the simulation.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/sfx/ambient_scene.h"
#include "components/game/ambient/critter_census.h"
#include "components/game/ambient/haunt_analysis.h"
#include "components/game/ambient/night_wisps.h"
#include "components/game/lighting/enhanced_particle_field.h"
#include "components/game/map/map_overlay_layer.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/rect_batch.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/vertices.h"

namespace vorthune {

struct SoulFlame {
  int64_t gid = 0;
  double offsetX = 0, offsetY = 0;  // px inside its tile
  uint32_t core = 0, halo = 0;
  double lightRadius = 0;  // tiles
};

struct HallowmereSpook {
  static const SoulFlame* soulFlameFor(int64_t gid);
};

// A gust that sweeps the view from its upper left to its lower right.
class LanternDraft {
 public:
  static constexpr double kSpeed = 144;  // px a second along (0.8, 0.6)

  explicit LanternDraft(Rng random) : _random(random) {}
  void update(double dt, const engine::gfx::Rect& view, double darkness);
  void start(const engine::gfx::Rect& view);
  void reset();
  // 1 with no draught; dips to 0.2 at the front, sharp ahead, long behind.
  double gutterAt(double px, double py) const;

  std::optional<double> front;
  double end = 0;
  std::optional<double> wait;  // set on first use

 private:
  Rng _random;
};

struct FogEyesSighting {
  double x = 0, y = 0;  // px
  int spacing = 5;
  double age = 0;
  static constexpr double kLife = 1.32;
  // How far the eyes are open, with one blink.
  double open() const;
};

class FogEyes {
 public:
  explicit FogEyes(Rng random) : _random(random) {}
  // The player's position in tiles (centre of its tile).
  void update(const std::vector<TileXY>& deepCells, double dt, double darkness, double px, double py);
  void reset();

  std::optional<FogEyesSighting> sighting;
  std::optional<double> wait;  // set on first use

 private:
  Rng _random;
};

class HallowmereLayer : public engine::e2d::Component, public TorchGutter {
 public:
  static constexpr int kPriority = 102;
  static constexpr size_t kMaxFlameLights = 16;
  static constexpr size_t kParticles = 256;

  // Shown on a haunted floor while the scene's haunts option is on.
  HallowmereLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed);

  void setFloor(bool haunted, bool instance);
  bool isActive() const;
  double darkness() const;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override;
  double lanternGutter(int64_t x, int64_t y) const override;
  void strike();

  struct FlameCell {
    TileXY at;
    const SoulFlame* flame;
  };
  struct FlameLight {
    std::shared_ptr<engine::e2d::PositionComponent> anchor;
    const SoulFlame* flame;
    std::shared_ptr<LightEffect> light;
    double seed;
  };
  struct Lightning {
    double nextStrike = 0, flash = 0, reflash = -1, afterglow = 0, thunder = -1;
  };

  // Read by tests and the drawing.
  const std::vector<FlameLight>& flameLights() const { return _flameLights; }
  const std::vector<FlameCell>& flames() const { return _flames; }
  const Lightning& lightning() const { return _lightning; }
  LanternDraft& draft() { return _draft; }
  FogEyes& eyes() { return _eyes; }
  WispSwarm& swarm() { return _swarm; }
  EnhancedParticleField& particles() { return _particles; }
  double time() const { return _t; }
  // The lighthouse mesh, grown to hold every lamp's two beams.
  const engine::gfx::Vertices& beamMesh() const { return _beams; }
  size_t beamCapacity() const { return _beamCapacity; }
  // Sizes the beam mesh for `lamps` lamps; it never shrinks.
  void growBeams(size_t lamps);

 private:
  void reset();
  void releaseLights();
  void sync(const engine::gfx::Rect& view);
  void rebuildFlameLights(const engine::gfx::Rect& view);
  void updateLightning(double dt, double darkness);
  void updateFlames(int detail, double dt, double darkness);
  void emitSpores(int detail, double dt, double darkness);
  double flicker(double seed, double t) const;
  double rnd() { return _random.nextDouble(); }

  void drawBeams(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view, double darkness);
  void drawGlows(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view, double darkness);

  std::shared_ptr<AmbientScene> _scene;
  LightSources* _sfx;
  bool _haunted = false, _instance = false;
  double _t = 0;
  std::optional<TileWindow> _key;
  std::vector<TileXY> _graves, _watchers, _lamps, _lanterns, _deep;
  std::vector<FlameCell> _flames;
  std::vector<FogPatch> _seaFog;
  std::vector<FlameLight> _flameLights;
  double _lanternDebt = 0, _flameDebt = 0, _sporeDebt = 0;
  Lightning _lightning;
  Rng _random;
  EnhancedParticleField _particles;
  FogEyes _eyes;
  LanternDraft _draft;
  WispSwarm _swarm;

  GlowBatch _glows;
  // The wide soft glows are drawn at half resolution.
  engine::gfx::HalfResLayer _halfGlows;
  RectBatch _pixels;
  engine::gfx::Vertices _beams;
  size_t _beamCapacity = 0;
};

}  // namespace vorthune
