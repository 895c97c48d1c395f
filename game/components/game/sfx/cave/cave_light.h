#pragma once
// Pale daylight through cracks in a cave roof: a thin beam slanting down
// from each crack, a small cold pool of light where it lands (registered
// with the compositor, while the layer is on, so it cuts the dark), and
// dust motes drifting
// through the dark that glow only where some light touches them. The
// cracks are a pure function of the floor id and its ground and obstacle
// rows, so every client and reload sees the same ones.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/sfx/ambient_scene.h"
#include "components/game/sfx/daylight/daylight.h"
#include "components/game/sfx/light_effect.h"
#include "core/rng.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/position_component.h"
#include "platform/gfx/vertices.h"
#include "core/cached_floor_map.h"

namespace vorthune {

class EnhancedLightingLayer;
class LightSources;

struct CaveCrack {
  int64_t x = 0, y = 0;
  bool operator==(const CaveCrack&) const = default;
};

struct CaveLightPlacement {
  // One crack at most per 16 x 16-tile chunk, on a tile with two open
  // tiles below it.
  static std::vector<CaveCrack> cracks(const LayerMatrix* ground, const LayerMatrix* obstacles, int64_t floorId);
};

class CaveLightLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 104;
  static constexpr uint32_t kBeamRgb = 0xD8E6FF;

  // Shown in lit caves while the scene's cave light option is on; the
  // pools take the colour of the world clock's daylight above.
  CaveLightLayer(const EnhancedLightingLayer& lighting, LightSources& sfx, std::shared_ptr<AmbientScene> scene,
                 uint32_t seed = 0xCA7E);
  ~CaveLightLayer() override;

  // At every floor change: drops the old pool lights, then (when lit)
  // places the floor's cracks, beams and pool lights.
  void setFloor(bool caveLit, int64_t floorId, const MoodRef& mood);
  bool isActive() const;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override;

  // The pool light's colour at a daylight strength: alpha 20 at none, 51 at full.
  static uint32_t poolArgb(double daylight);
  static int moteTarget(int level);

  const std::vector<SunShaft>& shafts() const { return _shafts; }
  const std::vector<std::shared_ptr<LightEffect>>& poolLights() const { return _poolLights; }
  size_t moteCount() const { return _moteCount; }
  float moteLight(size_t i) const { return _moteLight[i]; }
  uint32_t moteArgb(size_t i) const { return _moteArgb[i]; }
  // Places mote i (tests pin motes where they want them).
  void placeMote(size_t i, double x, double y, double age, double life);
  double time = 0;

 private:
  double daylight() const;
  void removePoolLights();
  void showPoolLights(bool shown);
  void spawnMote(size_t i, const engine::gfx::Rect& area);
  void lightMote(size_t i);
  double random() { return _rng.nextDouble(); }

  const EnhancedLightingLayer& _lighting;
  LightSources& _sfx;
  std::shared_ptr<AmbientScene> _scene;
  bool _caveLit = false, _fiery = false, _poolsShown = false;
  int64_t _floorId = 0;
  std::vector<SunShaft> _shafts, _visible;
  std::vector<std::shared_ptr<engine::e2d::PositionComponent>> _anchors;
  std::vector<std::shared_ptr<LightEffect>> _poolLights;
  std::vector<float> _moteX, _moteY, _moteVx, _moteVy, _moteAge, _moteLife, _moteLight;
  std::vector<uint32_t> _moteArgb;
  size_t _moteCount = 0;
  ShaftMesh _mesh;
  engine::gfx::Vertices _quads;
  Rng _rng;
};

}  // namespace vorthune
