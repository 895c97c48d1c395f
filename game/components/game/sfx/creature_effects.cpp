/*
 * Ages a small canvas effect, draws it by kind and takes it off its parent when it is over.
 */
#include "components/game/sfx/creature_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

CreatureFx::CreatureFx(CreatureFxKind kind, Rect area, double lifetime, Color color)
    : FxComponent({area.left, area.top}, {area.width(), area.height()}), _kind(kind), _lifetime(lifetime), _color(color) {}

void CreatureFx::update(double dt) {
  _age += dt;
  // A set alive callback replaces the lifetime altogether: the effect lasts until it returns
  // false, however old it is.
  const bool over = alive ? !alive() : _age >= _lifetime;
  if (over && !isRemoving() && parent()) removeFromParent();
}

void CreatureFx::render(engine::gfx::Canvas& canvas) {
  const double w = size.x, h = size.y;
  // A lifetime of 0 or less holds t at 0, so the opening look stays.
  const double t = _lifetime > 0 ? std::clamp(_age / _lifetime, 0.0, 1.0) : 0;
  switch (_kind) {
    case CreatureFxKind::iceShatter:
      for (int i = 0; i < 6; ++i) {
        // Steps of 60 degrees. In a 32 px box the shards fly from radius 3.2 to 11.2 as they fade.
        const double a = i * 1.0471975512;
        const double r = (0.2 + 0.5 * t) * std::max(w, h) * 0.5;
        canvas.drawRect(Rect::fromLTWH(w / 2 + r * std::cos(a) - 1, h / 2 + r * std::sin(a) - 1, 2, 2),
                        Paint::fill(_color.withOpacity(1 - t)));
      }
      break;
    case CreatureFxKind::heal:
      canvas.drawCircle({w / 2, h / 2 - 4 * t}, 2 + 4 * t, Paint::stroke(_color.withOpacity(1 - t), 0.8));
      break;
    // These two ignore t and look the same for as long as they last.
    case CreatureFxKind::statusMark:
    case CreatureFxKind::bleedingAura:
      canvas.drawCircle({w / 2, h / 2}, w * 0.45, Paint::stroke(_color.withOpacity(0.6), 0.6));
      break;
  }
}

}  // namespace vorthune
