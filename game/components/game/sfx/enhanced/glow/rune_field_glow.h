#pragma once
// A glowing rune circle on the ground under a field or pad: a flattened
// ring of rune lights turning round the centre, motes by look, and the
// look's own figure (wall pillar and glint, trap rings, hail impacts,
// portal rings and column). Its owner hides it while off view; an endless
// one lives until `stop`.
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "components/game/sfx/rune_field_plan.h"

namespace vorthune {

class RuneFieldGlowFx : public HandledGlowFx {
 public:
  RuneFieldGlowFx(int64_t motes, RuneFieldStyle style, double duration, double size, double x, double y,
                  double strength = 1, std::optional<uint64_t> seed = std::nullopt);
  void update(const GlowFxContext& context, double dt) override {
    _age += dt;
    _quality = context.level;
  }
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  void setShown(bool shown) override { _visible = shown; }
  double fade() const;
  const RuneFieldPlan& plan() const { return _plan; }

 protected:
  bool finished() const override { return _stopped || !(_age < _duration); }

 private:
  engine::gfx::Color hueAt(double p, double a) const;
  void pillar(GlowBatch& b, double px, double py, double height, double alpha, double hue) const;
  void wall(GlowBatch& b, double f) const;
  void trap(GlowBatch& b, double f) const;
  void hail(GlowBatch& b, double f, int64_t n) const;
  void gate(GlowBatch& b, double f) const;
  void portal(GlowBatch& b, double f) const;

  RuneFieldStyle _style;
  RuneFieldPlan _plan;
  double _x, _y, _size, _duration, _strength;
  bool _visible = true;
  double _age = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
