#pragma once
// Floating numbers over actors, hit splashes, and the numbers left behind by
// actors that were removed while theirs still showed. Plain shapes and text
// in the element's colour; the animation effects layer may replace the looks
// later, the timing and stacking rules stay here.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/creatures/snapped_raster.h"
#include "imports/item_services.h"
#include "platform/engine2d/vector2.h"
#include "platform/gfx/color.h"

namespace engine::gfx {
class Canvas;
class TextLayout;
}  // namespace engine::gfx

namespace vorthune {

class DamageAnimation {
 public:
  static constexpr double kLifetime = 0.9;
  DamageAnimation(int64_t amount, int64_t stackIndex, DamageElement element = DamageElement::physical,
                  std::optional<engine::gfx::Color> colorOverride = std::nullopt, std::string prefix = "",
                  bool crit = false);
  ~DamageAnimation();
  DamageAnimation(DamageAnimation&&) noexcept;
  DamageAnimation& operator=(DamageAnimation&&) noexcept;

  void animateFrame(double dt) { _age += dt; }
  bool finished() const { return _age >= kLifetime; }
  double age() const { return _age; }
  int64_t amount() const { return _amount; }
  int64_t stackIndex() const { return _stackIndex; }
  DamageElement element() const { return _element; }
  engine::gfx::Color color() const;
  const std::string& prefix() const { return _prefix; }
  bool crit() const { return _crit; }
  // Relative to the current origin (an actor's top-left, lifted).
  void render(engine::gfx::Canvas& canvas) const;

 private:
  int64_t _amount, _stackIndex;
  DamageElement _element;
  std::optional<engine::gfx::Color> _colorOverride;
  std::string _prefix;
  bool _crit;
  double _age = 0;
  // Laid out on first draw and kept: a number's text never changes.
  mutable std::unique_ptr<engine::gfx::TextLayout> _layout;
  mutable SnappedRaster _raster;
};

using DamageAnimations = std::vector<DamageAnimation>;

// Numbers not finished and at most 0.15 s old: the next one stacks above them.
int64_t damageStackIndex(const DamageAnimations& list);
void renderDamageAnimations(engine::gfx::Canvas& canvas, const DamageAnimations& list);
// Advances every number by dt and drops the finished ones.
void tickDamageAnimations(DamageAnimations& list, double dt);

class HitSplashAnimation {
 public:
  static constexpr double kLifetime = 0.25;
  void update(double dt) { _age += dt; }
  bool finished() const { return _age >= kLifetime; }
  void render(engine::gfx::Canvas& canvas) const;

 private:
  double _age = 0;
};

struct DetachedDamageHud {
  engine::e2d::Vector2 origin;
  double lift = 0;
  DamageAnimations numbers;

  // Moves the numbers out of `list` into a new display.
  static DetachedDamageHud takeFrom(engine::e2d::Vector2 origin, DamageAnimations& list, double lift);
  bool done() const { return numbers.empty(); }
  void tick(double dt) { tickDamageAnimations(numbers, dt); }
};

}  // namespace vorthune
