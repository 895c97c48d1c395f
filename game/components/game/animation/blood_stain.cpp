/*
 * Scatters one large oval and four drops at random when the stain is built, then changes only its
 * age. Each update adds time and asks for removal once the full and fade spans have passed, while
 * render turns the age into one opacity that all blots share. The shapes are rolled once and kept,
 * so the stain looks the same from frame to frame.
 */
#include "components/game/animation/blood_stain.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/rng.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

BloodStain::BloodStain(engine::e2d::Vector2 tileTopLeft)
    : FxComponent(tileTopLeft, {16, 16}, engine::e2d::Anchor::topLeft(), kPriority) {
  Rng& r = Rng::unseeded();
  auto u = [&] { return r.nextDouble(); };
  constexpr double pi = std::numbers::pi;
  Blot pool;
  pool.cx = 8.0;
  pool.cy = 8.8;
  pool.halfWidth = 3.2 + 1.2 * u();
  pool.halfHeight = 2.2 + 0.8 * u();
  pool.rotation = pi * u();
  _blots.push_back(pool);
  for (int i = 0; i < 4; ++i) {
    Blot d;
    const double a = 2 * pi * u();
    const double dist = 2.5 + 4.5 * u();
    d.cx = 8 + std::cos(a) * dist;
    d.cy = 8.8 + std::sin(a) * dist;
    d.halfWidth = 1 + 1.4 * u();
    d.halfHeight = 0.7 + u();
    d.rotation = pi * u();
    d.kind = u() < 0.5 ? 1 : 2;
    _blots.push_back(d);
  }
}

double BloodStain::opacityAt(double age) {
  if (age < kFullSeconds) return 0.72;
  // Halfway through the fade, at age 55, this gives 0.72 * (1 - 0.5) = 0.36.
  return 0.72 * (1 - std::clamp((age - kFullSeconds) / kFadeSeconds, 0.0, 1.0));
}

Color BloodStain::blotColor(int kind, double opacity) {
  struct Look {
    int r, g, b;
    double factor;
  };
  static constexpr Look looks[] = {{110, 12, 18, 1}, {140, 18, 24, 0.85}, {80, 8, 12, 0.85}};
  const Look& l = looks[std::clamp(kind, 0, 2)];
  // A bright drop at full opacity gets 0.72 * 255 * 0.85 = 156.06, so alpha 156.
  const int a = std::clamp(static_cast<int>(std::lround(opacity * 255 * l.factor)), 0, 255);
  return Color::fromARGB(a, l.r, l.g, l.b);
}

void BloodStain::update(double dt) {
  _age += dt;
  // The isRemoving test keeps a pending removal from being asked for again.
  if (_age >= kFullSeconds + kFadeSeconds && parent() && !isRemoving()) removeFromParent();
}

void BloodStain::render(engine::gfx::Canvas& canvas) {
  const double o = opacityAt(_age);
  if (o <= 0.01) return;
  for (const Blot& b : _blots) {
    canvas.save();
    // Moving before turning makes each oval spin about its own centre.
    canvas.translate(b.cx, b.cy);
    canvas.rotate(b.rotation);
    canvas.drawOval(Rect::fromLTWH(-b.halfWidth, -b.halfHeight, 2 * b.halfWidth, 2 * b.halfHeight),
                    Paint::fill(blotColor(b.kind, o)));
    canvas.restore();
  }
}

}  // namespace vorthune
