#pragma once
// Daylight drawn on surface floors. `DaylightLayer`, over the actors: sun
// shafts that slant with the sun and sway in the wind, pollen drifting in
// and round them, leaves falling from their tops. `DaylightGroundLayer`, on
// the ground: bright waves rolling over grass and dappled shade below
// canopy edges, swaying with the wind. Placement runs only when the tile
// window changes; particles scale with the view and the quality level.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/sfx/ambient_scene.h"
#include "components/game/lighting/enhanced_particle_field.h"
#include "components/game/sfx/daylight/daylight.h"
#include "components/game/sfx/rect_batch.h"
#include "core/rng.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/gfx/vertices.h"
#include "core/cached_floor_map.h"

namespace vorthune {

struct DaylightTileWindow {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const DaylightTileWindow&) const = default;
  static DaylightTileWindow of(const engine::gfx::Rect& view, int64_t margin);
};

// Holds the frame times of a layer that moves on a stepped clock and lets
// them pass, summed, once the step changes (or the view moved).
struct DaylightClock {
  void hold(double dt) { _held += dt; }
  // The seconds to advance by now, none while the step holds (no step:
  // every frame).
  std::optional<double> release(std::optional<double> step, bool viewMoved = false);

 private:
  double _held = 0;
  std::optional<double> _step;
};

class DaylightLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 102;
  // Shown on surface floors by day while the scene's daylight option is on;
  // moves on the scene's light steps.
  explicit DaylightLayer(std::shared_ptr<AmbientScene> scene, uint32_t seed = 0xDA71);

  void setFloor(bool surface, const DaylightTone& tone);
  bool isActive() const;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  // The brightest shaft light at a point.
  double shaftLightAt(double x, double y, double slope) const;

  const std::vector<SunShaft>& shafts() const { return _shafts; }
  const EnhancedParticleField& particles() const { return _particles; }
  int placements() const { return _placements; }
  double time = 0;

 private:
  void reset();
  double hour() const { return _scene->hour(); }
  double random() { return _rng.nextDouble(); }

  std::shared_ptr<AmbientScene> _scene;
  bool _surface = false;
  DaylightTone _tone;
  double _leafDebt = 0, _pollenDebt = 0;
  std::optional<DaylightTileWindow> _window;
  std::vector<SunShaft> _shafts;
  std::vector<double> _sway;
  int _placements = 0;
  DaylightClock _clock;
  ShaftMesh _mesh;
  EnhancedParticleField _particles{320};
  Rng _rng;
  RectBatch _motes, _leaves;
};

class DaylightGroundLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = -5;
  static constexpr size_t kMaxGrassQuads = 16000;
  explicit DaylightGroundLayer(std::shared_ptr<AmbientScene> scene) : Component(kPriority), _scene(std::move(scene)) {}

  void setFloor(bool surface, const DaylightTone& tone);
  bool isActive() const;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  double grassBandAt(double x, double y, double gust) const;
  // The 64 x 16 sheet of four dapple cells (built once; none if it failed).
  static const engine::gfx::Image* dapplePattern();

  size_t grassCount() const { return _grassCount; }
  const std::vector<Dapple>& dapples() const { return _dapples; }
  size_t grassQuadsLastFrame() const { return _quadsDrawn; }
  double time = 0;

 private:
  void collectGrass(const DaylightTileWindow& w);
  void renderGrass(engine::gfx::Canvas& canvas, double strength, double gust);
  void renderDapples(engine::gfx::Canvas& canvas, double strength, double gust);
  double hour() const { return _scene->hour(); }

  std::shared_ptr<AmbientScene> _scene;
  bool _surface = false;
  DaylightTone _tone;
  std::optional<DaylightTileWindow> _window;
  DaylightClock _clock;
  std::vector<int32_t> _grass;  // column, row pairs
  size_t _grassCount = 0;
  std::vector<Dapple> _dapples;
  std::vector<float> _corners;
  int64_t _cornerX = 0, _cornerY = 0, _stride = 0;
  engine::gfx::Vertices _grassMesh, _grassDraw;
  size_t _quadsDrawn = 0;
  std::vector<engine::gfx::RSTransform> _transforms;
  std::vector<engine::gfx::Rect> _sources;
  std::vector<engine::gfx::Color> _colours;
};

}  // namespace vorthune
