#pragma once
// Small drifting lights over the lands at night: a rare one anywhere, many
// over marshes and in groves. Each lights its surroundings through the view
// lighting and is drawn as an additive twinkle that sheds fireflies. The
// swarm is shared with the haunted lands, which give it their own palette.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/game/sfx/ambient_scene.h"
#include "components/game/ambient/critter_census.h"
#include "components/game/lighting/enhanced_particle_field.h"
#include "components/game/sfx/light_effect.h"
#include "components/game/sfx/rect_batch.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/position_component.h"

namespace vorthune {

// For wisps the linger range is each wisp's life.
struct WispDensity : AmbientDensity {
  static const WispDensity& dense();
  static const WispDensity& sparse();
  // Dense for a haunted land or more than 11 marsh cells.
  static const WispDensity& forLand(std::optional<std::string_view> landId, size_t marshCells = 0);
  static bool isMarshGid(int64_t gid) { return CritterHabitat::isMarshGid(gid); }
};

struct WispPalette {
  uint32_t glow = 0;
  uint32_t core = 0;
  friend bool operator==(const WispPalette&, const WispPalette&) = default;
};

struct WispPalettes {
  static WispPalette forLand(std::optional<std::string_view> landId);
  static constexpr WispPalette kGrove{0xFF1FB848, 0xFFB4FFC4};
};

struct WispGroves {
  // Lair squares (radius 3) round grove creatures, then elf ground, each once.
  static std::vector<TileXY> cells(const LayerMatrix* ground, const TileWindow& window,
                                   std::span<const AmbientSpawnNode> nodes);
};

struct Wisp {
  double x = 0, y = 0;
  double targetX = 0, targetY = 0;
  double phase = 0;
  std::shared_ptr<LightEffect> light;
  std::shared_ptr<engine::e2d::PositionComponent> lightAnchor;
  double age = 0, life = 0;
  double brightness = 0;
};

class WispSwarm {
 public:
  static constexpr size_t kTrailCapacity = 96;

  WispSwarm(Rng random, LightSources* sfx, WispPalette palette = WispPalettes::forLand(std::nullopt));
  WispSwarm(const WispSwarm&) = delete;
  WispSwarm& operator=(const WispSwarm&) = delete;

  void update(int quality, engine::gfx::Offset player, const engine::gfx::Rect& view, double dt, double darkness,
              double boost = 0);
  void render(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);
  void release();
  int wantFor(int quality, double darkness) const;
  engine::gfx::Offset spawnPoint(const engine::gfx::Rect& view) { return _entry.spawnPoint(view); }

  LightSources* sfx;
  WispPalette palette;
  WispDensity density = WispDensity::dense();
  EnhancedParticleField particles;
  std::vector<Wisp> wisps;  // oldest first
  std::vector<TileXY> cells;
  double time = 0;

  AmbientSpawnClock& clock() { return _clock; }

 private:
  double rnd() { return _random.nextDouble(); }
  void spawn(const engine::gfx::Rect& view);
  void retarget(Wisp& w, const engine::gfx::Rect& view);
  void move(const engine::gfx::Rect& view, engine::gfx::Offset player, double dt, double darkness, double boost);
  void shedTrails(double dt);
  void drop(Wisp& w);

  Rng _random;
  ViewEntry _entry;
  AmbientSpawnClock _clock;
  double _shed = 0;
  RectBatch _batch;
};

class NightWispsLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 102;
  static constexpr size_t kMarshLimit = 512;

  // Shown while the scene's wildlife option is on. With `onLightSteps` the
  // swarm moves by `advance` on the lighting's particle steps (which a still
  // view rests between) rather than each frame.
  NightWispsLayer(std::shared_ptr<AmbientScene> scene, LightSources* sfx, uint64_t seed, bool onLightSteps = false);

  // The land whose wisps a floor shows: open sky, a land, not haunted.
  static std::optional<std::string> landFor(int64_t floorId, bool openSky);

  void setFloor(std::optional<std::string> landId, bool underground);
  void setNodes(std::vector<AmbientSpawnNode> nodes);
  bool isActive() const;
  double darkness() const;
  bool grove() const { return _grove; }

  void update(double dt) override;
  // Moves the swarm by `dt` (each frame from `update`, or on the lighting's
  // steps when built so).
  void advance(double dt);
  void render(engine::gfx::Canvas& canvas) override;
  void onRemove() override { _swarm.release(); }

  WispSwarm& swarm() { return _swarm; }

 private:
  void syncCells(const engine::gfx::Rect& view);

  std::shared_ptr<AmbientScene> _scene;
  bool _onLightSteps;
  WispSwarm _swarm;
  std::optional<std::string> _land;
  bool _underground = false;
  std::vector<AmbientSpawnNode> _nodes;
  bool _grove = false;
  std::optional<TileWindow> _lastWindow;
};

}  // namespace vorthune
