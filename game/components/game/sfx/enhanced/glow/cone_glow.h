#pragma once
// A breath attack's light over 0.85 s: a mouth flash, two edge streaks and
// a front arc running out with the reach, lanes shooting along the cone,
// weaving orbs with a dark smudge, and sparks while the breath is young.
// It keeps the origin it started at and fades over its last 35 %.
#include "components/game/sfx/cone_plan.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class ConeGlowFx : public HandledGlowFx {
 public:
  static constexpr double kDuration = 0.85;
  static constexpr double kSparksPerSecond = 30;
  ConeGlowFx(engine::e2d::Vector2 origin, const GlowPalette& palette, double dirX, double dirY, double halfAngle,
             double reach, std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double axis() const { return _angle; }
  const ConePlan& plan() const { return _plan; }
  static int orbsFor(int level) { return level >= 2 ? 7 : level == 1 ? 4 : 3; }
  static int lanesFor(int level) { return level >= 2 ? 9 : level == 1 ? 6 : 3; }
  static int arcFor(int level) { return level >= 2 ? 7 : 4; }

 protected:
  bool finished() const override { return _stopped || _age >= kDuration; }

 private:
  double u() const { return clamp01(_age / kDuration); }
  engine::e2d::Vector2 point(const ConeSample& s) const;

  engine::e2d::Vector2 _origin;
  double _angle, _half;
  const GlowPalette& _palette;
  ConePlan _plan;
  double _age = 0, _sparkCarry = 0;
  int _quality = 3;
  ConeSample _sample;
};

}  // namespace vorthune
