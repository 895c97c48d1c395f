#pragma once
// The dark red pool left where a creature died: one oval and four drops
// around it, under the creatures, full for 50 s and fading out over 10 s.
#include <vector>

#include "components/game/sfx/creature_effects.h"

namespace vorthune {

class BloodStain : public FxComponent {
 public:
  static constexpr int kPriority = -5;
  static constexpr double kFullSeconds = 50, kFadeSeconds = 10;

  struct Blot {
    double cx = 0, cy = 0;  // relative to the stain's top-left corner
    double halfWidth = 0, halfHeight = 0;
    double rotation = 0;
    int kind = 0;  // 0 the pool, 1 a bright drop, 2 a dark drop
  };

  explicit BloodStain(engine::e2d::Vector2 tileTopLeft);
  bool isGroundMark() const override { return true; }
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  double age() const { return _age; }
  const std::vector<Blot>& blots() const { return _blots; }
  static double opacityAt(double age);
  // The fill of a blot kind at an opacity (alpha rounded and clamped).
  static engine::gfx::Color blotColor(int kind, double opacity);

 private:
  std::vector<Blot> _blots;
  double _age = 0;
};

}  // namespace vorthune
