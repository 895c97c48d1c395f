#pragma once
// The radial waves (death, ice, flash and inferno): their rays, settled once
// at cast time over the obstacle layer with the creatures each ray reaches;
// the wave effect that advances a front along every ray and fires each
// recorded hit as the front passes it; and the burst of death magic where a
// death wave strikes.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "components/game/animation/fx_kit.h"

namespace engine::gfx {
class Shader;
}

namespace vorthune {

class MapLayer;

struct WavePalette {
  engine::gfx::Color core;
  int spokeRed, spokeGreen, spokeBlue;
  engine::gfx::Color bandFill, firstEdge, secondEdge, crest, light;
  bool operator==(const WavePalette&) const = default;
};

enum class RadialWaveKind { death, ice, flash, inferno };

struct RadialWaveConfig {
  RadialWaveKind kind;
  int64_t spellId;
  const char* messageKind;
  WavePalette palette;
  double frontSpeed;
  bool stopAtFirstHit;
  double bandWidth;

  static const RadialWaveConfig& death();
  static const RadialWaveConfig& ice();
  static const RadialWaveConfig& flash();
  static const RadialWaveConfig& inferno();
};

struct DeathWaveHit {
  std::weak_ptr<Creature> creature;
  const Creature* who = nullptr;  // identity, also once the creature is gone
  double distance = 0;
  bool fired = false;
};

struct DeathWaveRay {
  double angle = 0;
  double reach = 0;
  double front = 0;
  std::vector<DeathWaveHit> hits;
  double bandWidth = 0;
};

struct DeathWavePropagation {
  static constexpr int kRays = 24;
  static constexpr double kOpenReach = 1600;
  // Exactly 24 rays, ray i at angle i / 24 × 2π.
  static std::vector<DeathWaveRay> buildRays(const Creature* caster, engine::e2d::Vector2 centre,
                                             const std::vector<Creature*>& candidates, const MapLayer* obstacles,
                                             bool stopAtFirstHit, double bandWidth);
  static double longestReach(const std::vector<DeathWaveRay>& rays);
  // The candidates a wave of a floor may strike: only creatures of that floor
  // (one without a simulation floor counts as on it). Monster waves index
  // these too, so a wave never reaches through to another floor's actors.
  static std::vector<Creature*> candidatesOnFloor(const std::vector<std::shared_ptr<Creature>>& creatures,
                                                  std::optional<int64_t> floorId);
};

class DeathWaveEffect : public ClassicEffect {
 public:
  using RayImpact = std::function<void(DeathWaveRay&, DeathWaveHit&)>;

  DeathWaveEffect(const RadialWaveConfig& config, RayImpact onRayImpact, std::vector<DeathWaveRay> rays,
                  engine::e2d::Vector2 centre);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  const std::vector<WaveRayView>& _syncViews();
  bool _effectComplete() const;
  double _rayFade(const DeathWaveRay& ray) const;
  const GlowPalette& _glowPalette() const;
  const std::vector<DeathWaveRay>& rays() const { return _rays; }

 private:
  struct Spoke {
    double angle, width, delay;
    double dx, dy;  // the ray's direction
  };
  // A ray as this frame draws it: its band's ends and its fade.
  struct RayFrame {
    double outer, inner, fade;
  };
  void _syncFrame();
  // Every ray's band alike and the rays round the centre in order.
  bool _framesAlike() const;
  // Whether any of the ring between the polygons through the rays at
  // `outer` and `inner` can show in the view.
  bool _ringInView(double cx, double cy, double outer, double inner) const;
  void _drawBandWedges(engine::gfx::Canvas& canvas, engine::gfx::Color fill, engine::gfx::Color edge, double cx,
                       double cy, double alphaScale, double strokeWidth, double radiusScale,
                       std::optional<engine::gfx::Color> crestColor = std::nullopt, bool drawBand = true,
                       bool drawFront = true, bool drawCrest = false);

  std::vector<DeathWaveRay> _rays;
  double _speed;
  WavePalette _palette;
  RayImpact _onRayImpact;
  std::vector<Spoke> _spokes;
  std::vector<RayFrame> _frame;
  bool _closedFan = false;
  double _fanChordFactor = 1;
  FxVisible _visible;  // this frame's view
  std::vector<WaveRayView> _views;
  // A creature is struck once per wave, even when several rays recorded it.
  std::vector<const Creature*> _struck;
};

class DeathWaveImpactEffect : public ClassicEffect {
 public:
  static constexpr double kLifetime = 0.95;
  struct Shard {
    double angle, radius, spin, size, delay, phase;
  };

  DeathWaveImpactEffect(int64_t seed, engine::e2d::Vector2 point);
  // The seed of an impact on a creature hit at a distance.
  static int64_t seedFor(const Creature& creature, double distance);
  // The skull glyph shows while the flash is above 0.01 (to about 0.218 s).
  static bool skullShown(double t) { return std::clamp(1 - t / 0.22, 0.0, 1.0) > 0.01; }

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  const std::vector<Shard>& shards() const { return _shards; }
  int64_t seed() const { return _seed; }

 private:
  void _drawRing(engine::gfx::Canvas& canvas, engine::gfx::Offset centre, double radius, double strength, double width);
  void _drawShard(engine::gfx::Canvas& canvas, engine::gfx::Offset p, double size, double rotation, double alpha);
  int64_t _seed;
  std::vector<Shard> _shards;
  // The core's gradient, rewritten in place every frame once made.
  std::shared_ptr<engine::gfx::Shader> _coreShader;
};

}  // namespace vorthune
