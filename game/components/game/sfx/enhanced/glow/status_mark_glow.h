#pragma once
// The glowing form of a crowd-control mark, looping while its creature is
// slowed, snared, stunned or taunted: it fades in over 0.25 s, out over a
// third of a second once `alive` fails, and draws at the anchor (the
// creature's centre) while that gives a point.
#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "components/game/sfx/status_mark_plan.h"

namespace vorthune {

class StatusMarkGlowFx : public HandledGlowFx {
 public:
  StatusMarkGlowFx(GlowAlive alive, GlowAnchor anchor, StatusMarkStyle style, uint64_t seed = 0);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double fade() const { return _fade; }
  const StatusMarkPlan& plan() const { return _plan; }

 protected:
  bool finished() const override;

 private:
  bool isAlive() const { return _alive && _alive(); }
  engine::gfx::Color hue(double position, double alpha) const;
  void star(GlowBatch& b, int64_t i, double px, double py, double t, double a) const;
  void taunt(GlowBatch& b, double x, double y, double t, double f) const;
  void slow(GlowBatch& b, int64_t m, double x, double y, double t, double f) const;

  StatusMarkStyle _style;
  StatusMarkPlan _plan;
  GlowAlive _alive;
  GlowAnchor _anchor;
  double _age = 0, _fade = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
