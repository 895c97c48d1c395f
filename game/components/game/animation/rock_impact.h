#pragma once
// Stone striking the ground at a point: a brown dust cloud that spreads and
// fades and rock chips that fly outward, tumbling and slowing. With the
// enhanced lighting on a physical blast glow starts too; the dust is drawn
// in every case, the chips only without the glow.
#include <vector>

#include "components/game/animation/classic_effect.h"

namespace vorthune {

class RockImpactEffect : public ClassicEffect {
 public:
  struct Chip {
    double angle, speed, size, rotation, offsetX, offsetY;
  };

  explicit RockImpactEffect(engine::e2d::Vector2 point, int chipCount = 10, double duration = 0.42, double spread = 1.0);
  // The spread of a ground slam of a radius in pixels: max(1, radius / 18).
  static double slamSpread(double radiusPixels);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  double spread() const { return _spread; }
  bool glowStarted() const { return _glowStarted; }
  const std::vector<Chip>& chips() const { return _chips; }

 private:
  double _duration, _spread;
  std::vector<Chip> _chips;
  bool _glowStarted = false;
};

}  // namespace vorthune
