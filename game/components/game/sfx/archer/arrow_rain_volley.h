#pragma once
// The canvas side of a rain of arrows, drawn in world space. It always
// draws the growing shadows where arrows will land; without the glow it
// also draws the volley loosed upward, the falling arrows (the arrow
// picture, or a drawn shaft until that loads or when it fails), the arrows
// stuck in the ground and a plain impact ring with dust. It removes itself
// with the plan's end.
#include <memory>
#include <optional>

#include "components/game/sfx/creature_effects.h"
#include "components/game/sfx/archer/arrow_rain_plan.h"
#include "platform/engine2d/sprite.h"

namespace vorthune {

class ArrowRainVolley : public FxComponent {
 public:
  static constexpr int kPriority = 55;
  static constexpr const char* kSpritePath = "weapons/icons/arrow_projectile.png";
  static constexpr uint32_t kShaftColour = 0xFFE8DCC0;

  ArrowRainVolley(bool showArrows, bool showImpacts, std::shared_ptr<const ArrowRainPlan> plan);
  engine::Future<void> onLoad() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  double age() const { return _age; }
  bool showArrows() const { return _showArrows; }
  bool showImpacts() const { return _showImpacts; }
  const ArrowRainPlan& plan() const { return *_plan; }
  void setSprite(std::optional<engine::e2d::Sprite> s) { _sprite = std::move(s); }
  bool hasSprite() const { return _sprite.has_value(); }

 private:
  void drawArrow(engine::gfx::Canvas& canvas, double x, double y, double angle, double alpha) const;
  void drawPlainImpact(engine::gfx::Canvas& canvas, const ArrowRainDrop& arrow, size_t index, double v) const;

  bool _showArrows, _showImpacts;
  std::shared_ptr<const ArrowRainPlan> _plan;
  std::optional<engine::e2d::Sprite> _sprite;
  double _age = 0;
};

}  // namespace vorthune
