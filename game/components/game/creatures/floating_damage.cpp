/*
 * Ages, stacks and draws the short-lived marks of combat. A number's age drives both its rise and
 * its removal: tickDamageAnimations advances the list and erases what has run out, while drawing
 * only reads the age. When an actor goes, takeFrom moves its numbers into a display of their own.
 */
#include "components/game/creatures/floating_damage.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::gfx::Color;

DamageAnimation::DamageAnimation(int64_t amount, int64_t stackIndex, DamageElement element,
                                 std::optional<Color> colorOverride, std::string prefix, bool crit)
    : _amount(amount),
      _stackIndex(stackIndex),
      _element(element),
      _colorOverride(colorOverride),
      _prefix(std::move(prefix)),
      _crit(crit) {}
// Defined here because the header only forward-declares TextLayout, and unique_ptr needs the
// complete type to delete it.
DamageAnimation::~DamageAnimation() = default;
DamageAnimation::DamageAnimation(DamageAnimation&&) noexcept = default;
DamageAnimation& DamageAnimation::operator=(DamageAnimation&&) noexcept = default;

Color DamageAnimation::color() const {
  if (_colorOverride) return *_colorOverride;
  switch (_element) {
    case DamageElement::physical: return Color(0xFFFF4A3D);
    case DamageElement::blood: return Color(0xFFB0102A);
    case DamageElement::fire: return Color(0xFFFF9A2E);
    case DamageElement::ice: return Color(0xFF8FD8FF);
    case DamageElement::lightning: return Color(0xFFFFF25C);
    case DamageElement::earth: return Color(0xFF8BC34A);
    case DamageElement::death: return Color(0xFFB58CFF);
  }
  return Color(0xFFFF4A3D);
}

void DamageAnimation::render(engine::gfx::Canvas& canvas) const {
  if (finished()) return;
  if (!_layout) {
    engine::gfx::TextStyle style;
    style.color = color();
    style.fontSize = _crit ? 7.5 : 6;
    style.fontWeight = 700;
    style.shadows = std::vector<engine::gfx::TextShadow>{{Color::black(), {0.5, 0.5}, 0}};
    _layout = std::make_unique<engine::gfx::TextLayout>(_prefix + std::to_string(_amount), style);
    _layout->layout();
  }
  const double t = std::clamp(_age / kLifetime, 0.0, 1.0);
  // Halfway through its life, at 0.45 s, a number with stack index 2 has risen 14 * 0.5 + 2 * 6 =
  // 19, so the bottom of its text sits at y = -25. The text is centred on x = 8.
  const double rise = 14 * t + double(_stackIndex) * 6;
  const double x = 8 - _layout->width() / 2;
  const double y = -6 - rise - _layout->height();
  // The shadow sits 0.5 below and right; glyphs may overhang the box.
  const auto bounds = engine::gfx::Rect::fromLTRB(-2, -2, _layout->width() + 2.5, _layout->height() + 2.5);
  _raster.paint(canvas, {x, y}, bounds,
                [this](engine::gfx::Canvas& c, engine::gfx::Offset at) { c.drawText(*_layout, at); });
}

// Ages of 0.05, 0.15 and 0.3 s give 2, so the next number starts 12 units higher. Older numbers
// have already risen and no longer count.
int64_t damageStackIndex(const DamageAnimations& list) {
  int64_t n = 0;
  for (const auto& a : list)
    if (!a.finished() && a.age() <= 0.15) ++n;
  return n;
}

void renderDamageAnimations(engine::gfx::Canvas& canvas, const DamageAnimations& list) {
  for (const auto& a : list) a.render(canvas);
}

void tickDamageAnimations(DamageAnimations& list, double dt) {
  // Ageing comes before erasing, so no finished number is left in the list after a tick.
  for (auto& a : list) a.animateFrame(dt);
  std::erase_if(list, [](const DamageAnimation& a) { return a.finished(); });
}

void HitSplashAnimation::render(engine::gfx::Canvas& canvas) const {
  if (finished()) return;
  // The test above keeps t below 1, so the opacity stays above 0. At 0.125 s the circle has radius
  // 5.5 and half its opacity.
  const double t = _age / kLifetime;
  engine::gfx::Paint p = engine::gfx::Paint::stroke(Color(0xFFFFE0C0).withOpacity(1 - t), 1);
  canvas.drawCircle({8, 8}, 3 + 5 * t, p);
}

DetachedDamageHud DetachedDamageHud::takeFrom(engine::e2d::Vector2 origin, DamageAnimations& list, double lift) {
  DetachedDamageHud hud;
  hud.origin = origin;
  hud.lift = lift;
  hud.numbers = std::move(list);
  // The standard does not promise that a moved-from vector is empty, so it is cleared to keep the
  // creature from showing the numbers twice.
  list.clear();
  return hud;
}

}  // namespace vorthune
