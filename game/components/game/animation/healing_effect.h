#pragma once
// The short green bloom on a creature that is healed or revived: a soft disc
// at its feet and a ring of rising sparks, some of them small crosses, gone
// within 0.85 s. A purple variant marks a summoning. With the enhanced
// lighting on, a rising buff bloom glow replaces the canvas drawing.
#include <memory>
#include <vector>

#include "components/game/animation/classic_effect.h"

namespace vorthune {

class ExuraEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.85;

  struct Spark {
    double x, y, vx, vy, delay, size;
    bool cross;
  };

  explicit ExuraEffect(std::shared_ptr<engine::e2d::PositionComponent> target,
                       engine::gfx::Color bloomColor = engine::gfx::Color(0xFF5ADC78),
                       const GlowPalette& glowPalette = GlowPalette::heal(),
                       engine::gfx::Color sparkColor = engine::gfx::Color(0xFF78FF96));
  static std::shared_ptr<ExuraEffect> summon(std::shared_ptr<engine::e2d::PositionComponent> target);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  const std::vector<Spark>& sparks() const { return _sparks; }
  engine::gfx::Color bloomColor() const { return _bloomColor; }
  engine::gfx::Color sparkColor() const { return _sparkColor; }
  const GlowPalette& glowPalette() const { return *_glowPalette; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  engine::gfx::Color _bloomColor;
  // One of the shared palettes: the bloom's particles point at it and may
  // outlive the effect.
  const GlowPalette* _glowPalette;
  engine::gfx::Color _sparkColor;
  std::vector<Spark> _sparks;
};

}  // namespace vorthune
