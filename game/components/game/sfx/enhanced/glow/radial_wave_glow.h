#pragma once
// The death wave's light: a flash and a widening ring at the centre, and
// on every ray a bright head at the front with a streak trailing back, a
// dim dot at the band's rear, a dark blot under the head and sparks thrown
// off the heads. The owner keeps the rays and overwrites the views it
// hands out; the glow only reads them.
#include <functional>
#include <vector>

#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "core/rng.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class RadialWaveGlowFx : public HandledGlowFx {
 public:
  using Views = std::function<const std::vector<WaveRayView>&()>;
  static constexpr double kSparksPerSecond = 14;
  static constexpr double kMaxStreak = 26;
  RadialWaveGlowFx(GlowAlive alive, engine::e2d::Vector2 centre, const GlowPalette& palette, Views views,
                   std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  // Every this many rays are drawn at a quality level.
  static size_t strideFor(int level) { return level >= 2 ? 1 : level == 1 ? 2 : 4; }

 protected:
  bool finished() const override { return _stopped || (!_alive() && _age > 0.1); }

 private:
  engine::e2d::Vector2 at(const WaveRayView& v, double distance) const;

  GlowAlive _alive;
  engine::e2d::Vector2 _centre;
  const GlowPalette& _palette;
  Views _views;
  Rng _random;
  double _age = 0;
  int _quality = 3;
  double _sparkCarry = 0;
};

}  // namespace vorthune
