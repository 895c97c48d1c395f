#pragma once
// Area looks of two spells: the pulsing red rings of a running blood aura
// around its caster (with six blood orbs when the lighting glows), and the
// sector of a monster's breath opening toward its target.
#include <functional>
#include <memory>
#include <optional>

#include "components/game/animation/classic_effect.h"

namespace vorthune {

class BloodAuraEffect : public ClassicEffect {
 public:
  // The aura spell's largest radius in tiles: a relayed radius is clamped
  // to it before it sizes the (2r + 2) x 16 px box.
  static constexpr int64_t kMaxRadiusTiles = 8;
  // `timeLeft` (the local caster's remaining blood-aura seconds) ends the
  // aura once it reaches 0; none for a remote caster or an anchor.
  BloodAuraEffect(std::shared_ptr<engine::e2d::PositionComponent> caster, int64_t radiusTiles, double duration,
                  std::function<double()> timeLeft = nullptr, int64_t maxRadiusTiles = kMaxRadiusTiles);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  int64_t radiusTiles() const { return _radius; }
  double duration() const { return _duration; }

 private:
  bool casterHolds() const;
  std::weak_ptr<engine::e2d::PositionComponent> _caster;
  double _duration;
  int64_t _radius;
  std::function<double()> _timeLeft;
};

// The CSS-style ease-out: the cubic Bezier through (0, 0), (0, 0), (0.58, 1), (1, 1).
double fxEaseOut(double t);
// The ease-in-out: (0.42, 0), (0.58, 1).
double fxEaseInOut(double t);

class DragonBreathConeEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.55;
  static uint32_t coneColor(DamageElement e);
  DragonBreathConeEffect(uint32_t color, DamageElement element, engine::e2d::Vector2 origin, int64_t rangeTiles,
                         double dirX, double dirY, double halfAngle);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  int64_t rangeTiles() const { return _range; }

 private:
  double _dirX, _dirY;
  int64_t _range;
  double _halfAngle;
  uint32_t _color;
  DamageElement _element;
};

}  // namespace vorthune
