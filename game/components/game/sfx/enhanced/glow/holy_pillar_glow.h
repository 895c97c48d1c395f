#pragma once
// A rebirth's column of golden light at one point, ending by itself: gold
// motes spiralling up, ground rings from its foot and a flash; arriving it
// also fans rays and wears a small crown ring.
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "components/game/sfx/holy_pillar_plan.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

class HolyPillarGlowFx : public HandledGlowFx {
 public:
  HolyPillarGlowFx(bool arrival, engine::e2d::Vector2 foot, std::optional<uint64_t> seed = std::nullopt)
      : _plan(arrival, seed), _foot(foot) {}
  void update(const GlowFxContext& context, double dt) override {
    _age += dt;
    _quality = context.level;
  }
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  const HolyPillarPlan& plan() const { return _plan; }

 protected:
  bool finished() const override { return _stopped || _age >= _plan.span(); }

 private:
  HolyPillarPlan _plan;
  engine::e2d::Vector2 _foot;
  double _age = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
