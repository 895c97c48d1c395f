#pragma once
// The chain lightning's light: each hop a jagged line revealed from its
// start while it travels and fading after, drawn as overlapping streaks
// with joint dots and a tip glow, throwing sparks from bright tips; and the
// short flash where a hop strikes. The owner times the hops and answers
// each hop's progress.
#include <functional>
#include <vector>

#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class BoltGlowFx : public HandledGlowFx {
 public:
  // Sparks a second from the tip of a hop at least half bright.
  static constexpr double kTipSparks = 21;
  using Progress = std::function<BoltProgress(int64_t)>;
  BoltGlowFx(GlowAlive alive, const GlowPalette& palette, Progress progress,
             std::vector<std::vector<engine::e2d::Vector2>> hops);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  int quality() const { return _quality; }

 protected:
  bool finished() const override { return _stopped || (!_alive() && _age > 0.05); }

 private:
  // The revealed tip of hop `i`, none while fewer than two points show.
  const engine::e2d::Vector2* tip(size_t i, const BoltProgress& p) const;

  GlowAlive _alive;
  const GlowPalette& _palette;
  Progress _progress;
  std::vector<std::vector<engine::e2d::Vector2>> _hops;
  std::vector<double> _sparkCarry;
  double _age = 0;
  int _quality = 3;
};

class HopFlashGlowFx : public GlowFx {
 public:
  static constexpr double kDuration = 0.22;
  HopFlashGlowFx(double x, double y, uint32_t argb) : _x(x), _y(y), _argb(argb | 0xFF000000u) {}
  void update(const GlowFxContext&, double dt) override { _age += dt; }
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double fade() const { return clamp01(1 - _age / kDuration); }

 protected:
  bool finished() const override { return _age >= kDuration; }

 private:
  double _x, _y;
  uint32_t _argb;
  double _age = 0;
};

}  // namespace vorthune
