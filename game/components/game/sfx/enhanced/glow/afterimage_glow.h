#pragma once
// Violet afterimages at the spots a character in one stance passed: ghostly
// upright shapes linked by faint streaks, with a few sparks rising round
// it; in over 1/6 s, out over 1/3 s.
#include "components/game/sfx/afterimage_plan.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"

namespace vorthune {

class AfterimageGlowFx : public HandledGlowFx {
 public:
  AfterimageGlowFx(GlowAlive alive, GlowAnchor anchor) : _anchor(std::move(anchor)), _alive(std::move(alive)) {}
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  const AfterimagePlan& plan() const { return _plan; }
  double fade() const { return _fade; }

 protected:
  bool finished() const override { return _stopped || (!_alive() && _fade <= 0); }

 private:
  int spots() const { return _quality < 2 ? 3 : 6; }
  AfterimagePlan _plan;
  GlowAnchor _anchor;
  GlowAlive _alive;
  double _age = 0, _fade = 0;
  int _quality = 3;
  double _anchorX = 0, _anchorY = 0;
  AfterimageSample _sample;
};

}  // namespace vorthune
